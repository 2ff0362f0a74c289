# Shared services of the app shell: analytics, device identifier, ads and consent, the decision
# history, share cards and sound effects. Qt Core/Gui only (no widgets): callers in the UI hand
# in what a service needs of the screen.
add_library(vaylo_services STATIC
  ${CMAKE_CURRENT_LIST_DIR}/../services/ad_service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../services/analytics_service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../services/audio_service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../services/channel_audio_player.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../services/consent_service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../services/device_id_service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../services/history_service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../services/iso_date_time.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../services/share_card_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../services/share_card_renderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../services/share_card_service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../services/share_sheet.cpp
  # Headers with Q_OBJECT, listed so that AUTOMOC finds them.
  ${CMAKE_CURRENT_LIST_DIR}/../services/history_service.h
)
target_link_libraries(vaylo_services PUBLIC vaylo_toolkit_base vaylo_toolkit_core Qt6::Core Qt6::Gui QCoro6::Core)
vaylo_app_component(vaylo_services)
