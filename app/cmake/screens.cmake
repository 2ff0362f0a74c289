# Screens and sheets opened from the home hub: the history page, the themes sheet, the about
# sheet, and the live wiring of the hub's entries and of start-up's service hooks.
add_library(vaylo_screens STATIC
  ${CMAKE_CURRENT_LIST_DIR}/../screens/history_grouping.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../screens/history_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../screens/live_home_actions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../widgets/about_sheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../widgets/themes_sheet.cpp
  # Headers with Q_OBJECT, listed so that AUTOMOC finds them.
  ${CMAKE_CURRENT_LIST_DIR}/../screens/history_screen.h
  ${CMAKE_CURRENT_LIST_DIR}/../widgets/about_sheet.h
  ${CMAKE_CURRENT_LIST_DIR}/../widgets/themes_sheet.h
)
# Areas defined by files included after this one are fine here: CMake resolves link names when
# it generates the build.
target_link_libraries(vaylo_screens PUBLIC vaylo_shell vaylo_services vaylo_widgets
  vaylo_toolkit_ui vaylo_toolkit_base vaylo_toolkit_core Qt6::Widgets QCoro6::Core
  nlohmann_json::nlohmann_json)
vaylo_app_component(vaylo_screens)
