# Helpers shared by every module folder.

# ovik_application_part(<target>...)
# Targets that Main loads or that scripts/run starts, beside what Main links. The device and
# feature plug-ins and named modules register themselves.
function(ovik_application_part)
  set_property(GLOBAL APPEND PROPERTY OVIK_APPLICATION_PARTS ${ARGN})
endfunction()

# ovik_add_application_target()
# The target ovik_app: Main and every application part whose output lies in bin/ (tests
# place their own plug-ins and modules beside them), which scripts/run builds in place of
# the whole tree. Called once, after every module folder.
function(ovik_add_application_target)
  add_custom_target(ovik_app)
  add_dependencies(ovik_app Main)
  get_property(parts GLOBAL PROPERTY OVIK_APPLICATION_PARTS)
  foreach(part IN LISTS parts)
    get_target_property(type ${part} TYPE)
    if(type STREQUAL "EXECUTABLE")
      get_target_property(folder ${part} RUNTIME_OUTPUT_DIRECTORY)
    else()
      get_target_property(folder ${part} LIBRARY_OUTPUT_DIRECTORY)
    endif()
    string(FIND "${folder}/" "${OVIK_BIN_DIR}/" at)
    if(at EQUAL 0)
      add_dependencies(ovik_app ${part})
    endif()
  endforeach()
endfunction()

# ovik_unity_separate(<target> <source>...)
# Sources of <target> that compile one by one rather than in its unity batches, because they
# give a file-local name that another source of the target gives too.
function(ovik_unity_separate target)
  set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target}
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# ovik_add_gtest(<name> SOURCES ... [SEPARATE ...] [LIBS ...] [QT] [SHARDS <n>]
#                [OWN_ENTRIES <entry> <filter> ...] [STATE_IN_MEMORY])
# A GoogleTest executable registered with CTest as SHARDS processes (default 1), each
# running its share of the program's tests one after another (GoogleTest's sharding), named
# <name> or <name>/<shard>, labelled <name>; the sharded programs, the longest, start first
# in a tree that has no test times yet. A process per test would start the sanitizer
# runtime, the shared libraries and the leak check once per test, which costs more than
# most tests. Each process writes GoogleTest's XML report to <build>/test-reports/.
# OWN_ENTRIES gives the tests that a GoogleTest filter names a process of their own,
# <name>/<entry>, left out of the shards and started before them: tests long enough to
# crowd a shard towards its time-out.
# QT links the test main that creates a QApplication on the offscreen platform; otherwise
# the plain main. Every test runs in a fresh state root (see testing/), in memory with
# STATE_IN_MEMORY where the machine has a memory-backed folder with room.
# Qt tests are left out of ThreadSanitizer builds.
# SOURCES compile in unity batches, SEPARATE sources (which give a file-local name another
# source of the program gives too) one by one; all over the precompiled test headers of
# testing/, so GoogleTest, Qt and OpenCV are parsed once per build tree rather than once per
# batch. The test sources compile with OVIK_TEST_SOURCE_OPTIONS.
function(ovik_add_gtest name)
  cmake_parse_arguments(ARG "QT;STATE_IN_MEMORY" "SHARDS" "SOURCES;SEPARATE;LIBS;OWN_ENTRIES" ${ARGN})
  if(ARG_QT AND OVIK_THREAD_SANITIZE)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES} ${ARG_SEPARATE})
  if(ARG_SEPARATE)
    ovik_unity_separate(${name} ${ARG_SEPARATE})
  endif()
  set_property(GLOBAL APPEND PROPERTY OVIK_TEST_TARGETS ${name})
  if(ARG_QT)
    target_link_libraries(${name} PRIVATE ovik_test_main_qt)
    target_precompile_headers(${name} REUSE_FROM ovik_widget_test_headers)
  else()
    target_link_libraries(${name} PRIVATE ovik_test_main)
    target_precompile_headers(${name} REUSE_FROM ovik_test_headers)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  # Position-independent code, as the precompiled headers are (-fPIE would not take them).
  target_compile_options(${name} PRIVATE -fPIC ${OVIK_TEST_SOURCE_OPTIONS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  set(environment "QT_QPA_PLATFORM=offscreen")
  if(ARG_STATE_IN_MEMORY)
    list(APPEND environment "OVIK_TEST_STATE_IN_MEMORY=1")
  endif()
  # The shards run what no entry of its own runs.
  set(own_filters "")
  set(entries ${ARG_OWN_ENTRIES})
  while(entries)
    list(POP_FRONT entries entry filter)
    if(NOT filter)
      message(FATAL_ERROR "ovik_add_gtest(${name}): OWN_ENTRIES entry ${entry} has no filter")
    endif()
    list(APPEND own_filters ${filter})
    math(EXPR own_cost "${ARG_SHARDS} + 1")
    ovik_register_gtest_process(${name} ${name}/${entry} ${name}.${entry} ${own_cost} "${environment}"
      --gtest_filter=${filter})
  endwhile()
  set(shard_filter "")
  if(own_filters)
    list(JOIN own_filters ":" excluded)
    set(shard_filter --gtest_filter=-${excluded})
  endif()
  math(EXPR last_shard "${ARG_SHARDS} - 1")
  foreach(shard RANGE ${last_shard})
    if(ARG_SHARDS EQUAL 1)
      set(test ${name})
      set(report ${name})
    else()
      set(test ${name}/${shard})
      set(report ${name}.${shard})
    endif()
    ovik_register_gtest_process(${name} ${test} ${report} ${ARG_SHARDS}
      "${environment};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}" ${shard_filter})
  endforeach()
endfunction()

# ovik_register_gtest_process(<program> <test> <report> <cost> <environment> [<argument>...])
# One CTest entry of a GoogleTest program (ovik_add_gtest): the program with the arguments,
# writing its XML report <report>.xml.
function(ovik_register_gtest_process program test report cost environment)
  add_test(NAME ${test}
    COMMAND ${program} --gtest_output=xml:${CMAKE_BINARY_DIR}/test-reports/${report}.xml ${ARGN})
  # Ten times and more the longest entry under the sanitizers on two loaded cores (about three
  # minutes): the limit ends a process that hangs, never one that is slow.
  set_tests_properties(${test} PROPERTIES
    TIMEOUT 2400
    COST ${cost}
    LABELS ${program}
    ENVIRONMENT "${environment}")
endfunction()

# ovik_add_benchmark(<name> SOURCES ... [LIBS ...])
# A Google Benchmark executable in bench/, built in every tree but the ThreadSanitizer one
# (OVIK_BENCHMARKS): scripts/bench runs them from a Release tree, CI compiles them in its
# sanitizer tree.
function(ovik_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT OVIK_BENCHMARKS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# ovik_device_plugin(<target> SOURCES ... [LIBS ...])
# A host device plug-in: a Qt plug-in named "<target>.dev" in bin/Device/.
function(ovik_device_plugin target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${target} MODULE ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX ".dev"
    AUTOMOC ON
    LIBRARY_OUTPUT_DIRECTORY ${OVIK_DEVICE_DIR})
  ovik_application_part(${target})
endfunction()

# ovik_feature_plugin(<target> SOURCES ... [LIBS ...])
# A host feature plug-in: a plain shared library "<target>.feature" beside Main in bin/.
function(ovik_feature_plugin target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${target} MODULE ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX ".feature"
    AUTOMOC ON
    LIBRARY_OUTPUT_DIRECTORY ${OVIK_BIN_DIR})
  ovik_application_part(${target})
endfunction()

# ovik_named_module(<target> <file name> <output folder> SOURCES ... [LIBS ...])
# A shared object loaded by file name at run time ("FerrioDeviceSDK.dll", "Procimo.dll", ...).
# -Bsymbolic binds the module's calls to its own exports inside itself, so that several
# builds exporting the same names can be loaded side by side.
function(ovik_named_module target file_name output_dir)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${target} MODULE ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic)
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME "${file_name}" SUFFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${output_dir})
  ovik_application_part(${target})
endfunction()
