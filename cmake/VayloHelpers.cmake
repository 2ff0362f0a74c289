# Shared CMake helpers for the Vaylo tree.

# add_subdirectory for each listed folder that has a CMakeLists.txt.
function(vaylo_add_subdirectories_if_present)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# add_subdirectory for every direct child folder that has a CMakeLists.txt (tests/, bench/,
# plugins/): each module owns its own folder and nobody edits a shared list.
function(vaylo_add_all_subdirectories)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT children)
  foreach(child IN LISTS children)
    get_filename_component(dir ${child} DIRECTORY)
    add_subdirectory(${dir})
  endforeach()
endfunction()

# Registers a static library as part of the application library (data/app.so).
function(vaylo_app_component target)
  set_property(GLOBAL APPEND PROPERTY VAYLO_APP_COMPONENTS ${target})
endfunction()

# vaylo_add_test(NAME name LABELS unit|widget|gl|integration|runner SOURCES ... LIBS ...
#                [ENV VAR=VALUE ...] [XVFB] [CUSTOM_MAIN] [TIMEOUT seconds])
# One GoogleTest executable per module, registered with ctest as a single test so that a suite
# runs in one process. Widget tests get the offscreen platform; XVFB wraps the run in xvfb-run.
# CUSTOM_MAIN leaves out gtest_main for suites that need their own main (an event loop).
function(vaylo_add_test)
  cmake_parse_arguments(T "XVFB;CUSTOM_MAIN" "NAME;TIMEOUT" "LABELS;SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  if(NOT T_CUSTOM_MAIN)
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main)
  endif()
  if(T_XVFB)
    add_test(NAME ${T_NAME}
             COMMAND ${CMAKE_SOURCE_DIR}/scripts/xvfb-exec.sh $<TARGET_FILE:${T_NAME}>)
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set(env QT_QPA_PLATFORM=offscreen ${T_ENV})
  if(T_XVFB)
    list(REMOVE_ITEM env QT_QPA_PLATFORM=offscreen)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT}
                       ENVIRONMENT "${env}")
endfunction()

# vaylo_add_bench(NAME name SOURCES ... LIBS ...): a Google Benchmark program, not run by ctest.
function(vaylo_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# vaylo_folder_library(NAME target [NO_MOC] LIBS ...): the static library of one folder of the
# application library, built from every .cpp and .h directly in that folder (a file's folder tells
# its library), and registered as part of data/app.so. Child folders with a CMakeLists.txt are
# added after it: each is a library of its own.
function(vaylo_folder_library)
  cmake_parse_arguments(L "NO_MOC" "NAME" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(SORT sources)
  add_library(${L_NAME} STATIC ${sources})
  if(L_NO_MOC)
    set_target_properties(${L_NAME} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  endif()
  target_link_libraries(${L_NAME} PUBLIC ${L_LIBS})
  vaylo_app_component(${L_NAME})
  vaylo_add_all_subdirectories()
endfunction()
