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

# Precompiled headers. A file that includes the Qt Widgets headers spends several seconds parsing
# them, and a test file as much again on GoogleTest and GoogleMock; a library or test module with
# a few files parses them once instead. Only targets that already see those headers get them, so
# a pure C++ library never parses Qt.
option(VAYLO_PCH "Precompile the headers most files of a library include" ON)
set(VAYLO_PCH_MIN_SOURCES 8 CACHE STRING "Smallest number of .cpp files that earns a target a precompiled header")
set(VAYLO_PCH_STD <algorithm> <cmath> <functional> <memory> <optional> <string> <vector>)
set(VAYLO_PCH_QT
    <QColor> <QDateTime> <QHBoxLayout> <QKeyEvent> <QLabel> <QMouseEvent> <QPainter>
    <QPainterPath> <QPointer> <QPushButton> <QString> <QTimer> <QToolButton> <QUrl>
    <QVBoxLayout> <QWidget>)
set(VAYLO_PCH_TEST <gmock/gmock.h> <gtest/gtest.h>)

# Sets ${out} to TRUE when any of the given link items reaches Qt6::Widgets, directly or through
# the link interfaces of targets already defined.
function(_vaylo_reaches_qt_widgets out)
  set(pending ${ARGN})
  set(seen)
  while(pending)
    list(POP_FRONT pending item)
    if(item STREQUAL "Qt6::Widgets" OR item STREQUAL "Qt::Widgets")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    if(item IN_LIST seen OR item MATCHES "^\\$<" OR NOT TARGET ${item})
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(type ${item} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${item} LINK_LIBRARIES)
      if(direct)
        list(APPEND pending ${direct})
      endif()
    endif()
    get_target_property(interface ${item} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND pending ${interface})
    endif()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# vaylo_precompile_headers(target [SOURCES ...] [LIBS ...] [TEST]): the standard headers, the Qt
# Widgets headers when the target reaches Qt Widgets, and GoogleTest/GoogleMock for a test.
# SOURCES and LIBS default to the target's own, so call it after target_link_libraries.
function(vaylo_precompile_headers target)
  cmake_parse_arguments(P "TEST" "" "SOURCES;LIBS" ${ARGN})
  if(NOT P_SOURCES)
    get_target_property(P_SOURCES ${target} SOURCES)
  endif()
  if(NOT P_LIBS)
    get_target_property(P_LIBS ${target} LINK_LIBRARIES)
  endif()
  list(FILTER P_SOURCES INCLUDE REGEX "\\.cpp$")
  list(LENGTH P_SOURCES count)
  if(NOT VAYLO_PCH OR count LESS VAYLO_PCH_MIN_SOURCES)
    return()
  endif()
  _vaylo_reaches_qt_widgets(uses_qt ${P_LIBS})
  if(NOT uses_qt AND NOT P_TEST)
    return()
  endif()
  set(headers ${VAYLO_PCH_STD})
  if(uses_qt)
    list(APPEND headers ${VAYLO_PCH_QT})
  endif()
  if(P_TEST)
    list(APPEND headers ${VAYLO_PCH_TEST})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# vaylo_add_test(NAME name LABELS unit|widget|gl|integration|runner SOURCES ... LIBS ...
#                [ENV VAR=VALUE ...] [XVFB] [CUSTOM_MAIN] [TIMEOUT seconds]
#                [SANITIZER_SHARDS n])
# One GoogleTest executable per module, registered with ctest as a single test so that a suite
# runs in one process. Widget tests get the offscreen platform; XVFB runs the suite on a private
# Xvfb of a known size (scripts/xvfb-exec.sh), never on the desktop of whoever runs the tests.
# CUSTOM_MAIN leaves out gtest_main for suites that need their own main (an event loop).
# SANITIZER_SHARDS: in the sanitizer build, where every case runs several times slower, the suite
# is registered as n ctest tests (name_shard_1_of_n ...), each running its share of the cases
# (GoogleTest's sharding), so that ctest -j runs them side by side and each stays well inside
# its timeout on a busy machine. The other builds run it whole.
# In the sanitizer build every suite runs through scripts/sanitizer-exec.sh, which runs it again
# only when LeakSanitizer's own tracer crashed at exit after every case had passed.
# TIMEOUT (default half an hour) only ends a suite that hangs: each wait inside a test already
# gives up after five minutes (tests/support/hang.h). It is far above what any suite takes on a
# busy machine, so a slow machine never turns a suite red.
function(vaylo_add_test)
  cmake_parse_arguments(T "XVFB;CUSTOM_MAIN" "NAME;TIMEOUT;SANITIZER_SHARDS" "LABELS;SOURCES;LIBS;ENV"
                        ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  if(NOT T_CUSTOM_MAIN)
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main)
  endif()
  vaylo_precompile_headers(${T_NAME} TEST SOURCES ${T_SOURCES} LIBS ${T_LIBS})
  # Without the OpenGL suites the target stays defined (callers may still set its properties)
  # but is neither built by default nor registered with ctest.
  if("gl" IN_LIST T_LABELS AND NOT VAYLO_BUILD_GL_TESTS)
    set_target_properties(${T_NAME} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
  set(command $<TARGET_FILE:${T_NAME}>)
  if(T_XVFB)
    list(PREPEND command ${CMAKE_SOURCE_DIR}/scripts/xvfb-exec.sh)
  endif()
  if(VAYLO_SANITIZE)
    list(PREPEND command ${CMAKE_SOURCE_DIR}/scripts/sanitizer-exec.sh)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 1800)
  endif()
  set(shards 1)
  if(VAYLO_SANITIZE AND T_SANITIZER_SHARDS)
    set(shards ${T_SANITIZER_SHARDS})
  endif()
  foreach(index RANGE 1 ${shards})
    set(name ${T_NAME})
    set(shard_env)
    if(shards GREATER 1)
      set(name ${T_NAME}_shard_${index}_of_${shards})
      math(EXPR shard_index "${index} - 1")
      set(shard_env GTEST_TOTAL_SHARDS=${shards} GTEST_SHARD_INDEX=${shard_index})
    endif()
    add_test(NAME ${name} COMMAND ${command})
    # Each suite leaves a GoogleTest XML report in test-results/, where scripts/check-skips.py
    # finds the cases that skipped (ctest counts a suite whose cases all skipped as passed).
    set(env QT_QPA_PLATFORM=offscreen GTEST_OUTPUT=xml:${CMAKE_BINARY_DIR}/test-results/${name}.xml
        ${shard_env} ${T_ENV})
    if(T_XVFB)
      list(REMOVE_ITEM env QT_QPA_PLATFORM=offscreen)
    endif()
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT}
                         ENVIRONMENT "${env}")
  endforeach()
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
  vaylo_precompile_headers(${L_NAME} SOURCES ${sources} LIBS ${L_LIBS})
  vaylo_app_component(${L_NAME})
  vaylo_add_all_subdirectories()
endfunction()
