# Shared view components of the screens: the animated feedback pieces (titles, buttons, result
# texts, pulses, bursts, confetti), small text components, legal links and share buttons.
set(VAYLO_WIDGETS_DIR ${CMAKE_CURRENT_LIST_DIR}/../widgets)
add_library(vaylo_widgets STATIC
  ${VAYLO_WIDGETS_DIR}/animated_value.cpp ${VAYLO_WIDGETS_DIR}/animated_value.h
  ${VAYLO_WIDGETS_DIR}/busy_spinner.cpp ${VAYLO_WIDGETS_DIR}/busy_spinner.h
  ${VAYLO_WIDGETS_DIR}/confetti_emitter.cpp ${VAYLO_WIDGETS_DIR}/confetti_emitter.h
  ${VAYLO_WIDGETS_DIR}/confetti_simulation.cpp ${VAYLO_WIDGETS_DIR}/confetti_simulation.h
  ${VAYLO_WIDGETS_DIR}/decorative_overlay.cpp ${VAYLO_WIDGETS_DIR}/decorative_overlay.h
  ${VAYLO_WIDGETS_DIR}/emoji_text.cpp ${VAYLO_WIDGETS_DIR}/emoji_text.h
  ${VAYLO_WIDGETS_DIR}/external_link.cpp ${VAYLO_WIDGETS_DIR}/external_link.h
  ${VAYLO_WIDGETS_DIR}/haptic_feedback.cpp ${VAYLO_WIDGETS_DIR}/haptic_feedback.h
  ${VAYLO_WIDGETS_DIR}/impact_burst.cpp ${VAYLO_WIDGETS_DIR}/impact_burst.h
  ${VAYLO_WIDGETS_DIR}/juice_button.cpp ${VAYLO_WIDGETS_DIR}/juice_button.h
  ${VAYLO_WIDGETS_DIR}/juice_confetti.cpp ${VAYLO_WIDGETS_DIR}/juice_confetti.h
  ${VAYLO_WIDGETS_DIR}/juice_title.cpp ${VAYLO_WIDGETS_DIR}/juice_title.h
  ${VAYLO_WIDGETS_DIR}/juicy_result_text.cpp ${VAYLO_WIDGETS_DIR}/juicy_result_text.h
  ${VAYLO_WIDGETS_DIR}/legal_links.cpp ${VAYLO_WIDGETS_DIR}/legal_links.h
  ${VAYLO_WIDGETS_DIR}/pulse_glow.cpp ${VAYLO_WIDGETS_DIR}/pulse_glow.h
  ${VAYLO_WIDGETS_DIR}/roll_result_toast.cpp ${VAYLO_WIDGETS_DIR}/roll_result_toast.h
  ${VAYLO_WIDGETS_DIR}/share_fab.cpp ${VAYLO_WIDGETS_DIR}/share_fab.h
  ${VAYLO_WIDGETS_DIR}/share_request.cpp ${VAYLO_WIDGETS_DIR}/share_request.h
  ${VAYLO_WIDGETS_DIR}/share_result_button.cpp ${VAYLO_WIDGETS_DIR}/share_result_button.h
  ${VAYLO_WIDGETS_DIR}/soft_shadow.cpp ${VAYLO_WIDGETS_DIR}/soft_shadow.h
)
target_link_libraries(vaylo_widgets PUBLIC vaylo_shell vaylo_services
  vaylo_toolkit_ui vaylo_toolkit_base vaylo_toolkit_core Qt6::Widgets QCoro6::Core)
vaylo_app_component(vaylo_widgets)
