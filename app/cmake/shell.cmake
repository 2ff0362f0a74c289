# The app shell: start-up, root view, lifecycle observer, themes, home hub, the account-runtime
# seam and the UI fonts.
add_library(vaylo_shell STATIC
  ${CMAKE_CURRENT_LIST_DIR}/../app_assets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../app_lifecycle_observer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../app_startup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../app_theme.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../live_startup_environment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../app_fonts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../vaylo_app.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../platform/app_platform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../screens/home_card.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../screens/home_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../screens/home_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../services/cosmetic_service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../services/cosmetic_theme.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../services/shell_service_hooks.cpp
  # Headers with Q_OBJECT, listed so that AUTOMOC finds them.
  ${CMAKE_CURRENT_LIST_DIR}/../vaylo_app.h
  ${CMAKE_CURRENT_LIST_DIR}/../screens/home_card.h
  ${CMAKE_CURRENT_LIST_DIR}/../screens/home_screen.h
  ${CMAKE_CURRENT_LIST_DIR}/../services/cosmetic_service.h
)
target_link_libraries(vaylo_shell PUBLIC vaylo_toolkit_ui vaylo_toolkit_base vaylo_toolkit_core Qt6::Widgets QCoro6::Core)
vaylo_app_component(vaylo_shell)
