# Tactile throws without 3D: outcome tickets, gestures, the fixed-step driver and run controller,
# dice sets and faces, launch plans, the dice and coin throw planners on the physics engine, and
# the dice game rules (craps, cee-lo). Qt Core and Concurrent (the secure generator, change
# notifiers and the planning worker); no widgets.
set(tactile_dir ${CMAKE_CURRENT_LIST_DIR}/..)
add_library(vaylo_tactile STATIC
  ${tactile_dir}/tactile/tactile_errors.h
  ${tactile_dir}/tactile/tactile_math.h
  ${tactile_dir}/tactile/tactile_math.cpp
  ${tactile_dir}/tactile/outcome_ticket.h
  ${tactile_dir}/tactile/random_outcome_entropy.h
  ${tactile_dir}/tactile/random_outcome_entropy.cpp
  ${tactile_dir}/tactile/gesture.h
  ${tactile_dir}/tactile/gesture.cpp
  ${tactile_dir}/tactile/fixed_step_driver.h
  ${tactile_dir}/tactile/fixed_step_driver.cpp
  ${tactile_dir}/tactile/tactile_run_controller.h
  ${tactile_dir}/tactile/tactile_run_controller.cpp
  ${tactile_dir}/tactile/die_kind.h
  ${tactile_dir}/tactile/die_kind.cpp
  ${tactile_dir}/tactile/dice_roll_outcome.h
  ${tactile_dir}/tactile/dice_roll_outcome.cpp
  ${tactile_dir}/tactile/dice_spec.h
  ${tactile_dir}/tactile/dice_spec.cpp
  ${tactile_dir}/tactile/plans/dice_table_view.h
  ${tactile_dir}/tactile/plans/dice_table_view.cpp
  ${tactile_dir}/tactile/plans/dice_launch_plan.h
  ${tactile_dir}/tactile/plans/dice_launch_plan.cpp
  ${tactile_dir}/tactile/plans/dice_sizing.h
  ${tactile_dir}/tactile/plans/dice_sizing.cpp
  ${tactile_dir}/tactile/plans/die_shape_data.h
  ${tactile_dir}/tactile/plans/die_shape_data.cpp
  ${tactile_dir}/tactile/plans/dice_roll_trajectory.h
  ${tactile_dir}/tactile/plans/dice_roll_support.h
  ${tactile_dir}/tactile/plans/dice_roll_support.cpp
  ${tactile_dir}/tactile/plans/dice_run_kicks.h
  ${tactile_dir}/tactile/plans/dice_run_kicks.cpp
  ${tactile_dir}/tactile/plans/plan_cancel_token.h
  ${tactile_dir}/tactile/plans/planning_worker.h
  ${tactile_dir}/tactile/plans/interactive_dice_plan.h
  ${tactile_dir}/tactile/plans/interactive_dice_plan.cpp
  ${tactile_dir}/tactile/plans/throw_search.h
  ${tactile_dir}/tactile/plans/throw_search.cpp
  ${tactile_dir}/tactile/plans/coin_flip_plan.h
  ${tactile_dir}/tactile/plans/coin_flip_plan.cpp
  ${tactile_dir}/tactile/plans/dice_world.h
  ${tactile_dir}/tactile/plans/dice_world.cpp
  ${tactile_dir}/tactile/plans/dice_roll_planner.h
  ${tactile_dir}/tactile/plans/dice_roll_planner.cpp
  ${tactile_dir}/tactile/plans/coin_world.h
  ${tactile_dir}/tactile/plans/coin_world.cpp
  ${tactile_dir}/tactile/plans/coin_flip_planner.h
  ${tactile_dir}/tactile/plans/coin_flip_planner.cpp
  ${tactile_dir}/game/dice_game_mode.h
  ${tactile_dir}/game/craps_game_state.h
  ${tactile_dir}/game/craps_game_state.cpp
  ${tactile_dir}/game/dice_finish.h
  ${tactile_dir}/game/dice_environment.h
  ${tactile_dir}/game/dice_environment.cpp
  ${tactile_dir}/services/cee_lo_roll.h
  ${tactile_dir}/services/cee_lo_roll.cpp
)
# The planners run on the physics engine.
target_link_libraries(vaylo_tactile PUBLIC vaylo_physics
                      vaylo_toolkit_core vaylo_toolkit_base Qt6::Core Qt6::Concurrent QCoro6::Core)
vaylo_app_component(vaylo_tactile)
