# Pure rules and models that screens own: the wheel's spin model and records, the activity
# catalogue, the Gridlet generator and the Dazod Avuzod and Rizoz Azaz game rules. Qt-free.
add_library(vaylo_rules STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/widgets/wheel3d/wheel3d_records.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/widgets/wheel3d/wheel3d_physics.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/data/adventure_catalog.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/game/gridlet_generator.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/game/dazod_avuzod_rules.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/game/rizoz_azaz_rules.cpp
)
set_target_properties(vaylo_rules PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
target_link_libraries(vaylo_rules PUBLIC vaylo_toolkit_core)
vaylo_app_component(vaylo_rules)
