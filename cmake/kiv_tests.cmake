# How the test programs become CTest entries, and the link check of the
# engine's folders.
#
# A GoogleTest program runs as a few CTest entries, each one process that runs
# a share of the program's cases (GoogleTest's own sharding: every case falls
# into exactly one share, in the program's order), instead of one process per
# case: under the sanitizers a process start costs about half a second, which
# over some 2000 cases took most of the test phase. Cases added later, the
# end-to-end projects and the examples that the programs find at run time
# among them, join a share without a new configure. A failing case is named in
# the entry's output, as GoogleTest prints it ("[  FAILED  ] Suite.Case").
include_guard(GLOBAL)

# kiv_add_gtest_shards(TARGET LABEL label [SHARDS n] [COST seconds]
#                      [ENVIRONMENT VAR=value...])
# Adds the entries TARGET.1ofN .. TARGET.NofN (TARGET.all for one share) with
# the label, run in the build tree's top folder. COST is the expected time of
# one entry; CTest starts the dearest first, so a long share does not start
# last on a machine with few cores.
# With KIV_TEST_PER_CASE each case is an entry of its own again (one process
# per case, listed by running the program at build time): slow, but it tells
# a case that fails only after another from one that fails alone.
option(KIV_TEST_PER_CASE "One CTest entry and process per test case" OFF)
function(kiv_add_gtest_shards target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LABEL;SHARDS;COST" "ENVIRONMENT")
  if(NOT arg_LABEL)
    message(FATAL_ERROR "kiv_add_gtest_shards(${target}): LABEL is missing")
  endif()
  if(KIV_TEST_PER_CASE)
    include(GoogleTest)
    set(properties LABELS ${arg_LABEL})
    if(arg_ENVIRONMENT)
      list(APPEND properties ENVIRONMENT "${arg_ENVIRONMENT}")
    endif()
    gtest_discover_tests(${target} WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
                         PROPERTIES ${properties} DISCOVERY_TIMEOUT 120)
    return()
  endif()
  if(NOT arg_SHARDS)
    set(arg_SHARDS 1)
  endif()
  math(EXPR last "${arg_SHARDS} - 1")
  foreach(index RANGE ${last})
    if(arg_SHARDS EQUAL 1)
      set(name ${target}.all)
    else()
      math(EXPR number "${index} + 1")
      set(name ${target}.${number}of${arg_SHARDS})
    endif()
    add_test(NAME ${name} COMMAND ${target} WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES
      LABELS ${arg_LABEL}
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${arg_SHARDS};GTEST_SHARD_INDEX=${index};${arg_ENVIRONMENT}")
    if(arg_COST)
      set_tests_properties(${name} PROPERTIES COST ${arg_COST})
    endif()
  endforeach()
endfunction()

# kiv_unity_test_program(TARGET): TARGET's sources compile in batches when
# KIV_UNITY_TESTS is on. The sources of one program share a batch, so their
# file-local names must differ. GCC takes a batch's included sources for
# headers and would warn of every fixture in an anonymous namespace that a
# test class derives from; in a batch that is as intended.
function(kiv_unity_test_program target)
  if(NOT KIV_UNITY_TESTS)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# The link check (scripts/check_link_layers.py): each engine folder's objects,
# with those of the folders before it only, leave undefined no symbol that
# only a later folder defines. The build writes the folders' object lists;
# the second test plants an upward call and shows that the check refuses it.
function(kiv_add_link_layers_tests)
  set(lines "")
  foreach(folder IN LISTS KIV_ENGINE_FOLDERS)
    if(TARGET kivobj_${folder})
      set(objects $<TARGET_OBJECTS:kivobj_${folder}>)
      if(folder STREQUAL "grammar" AND TARGET kivobj_chainrun)
        set(objects "${objects};$<TARGET_OBJECTS:kivobj_chainrun>")
      endif()
      string(APPEND lines "${folder};${objects}\n")
    endif()
  endforeach()
  set(list_file ${PROJECT_BINARY_DIR}/link_layers_objects.txt)
  file(GENERATE OUTPUT ${list_file} CONTENT "${lines}")
  set(script ${PROJECT_SOURCE_DIR}/scripts/check_link_layers.py)
  add_test(NAME layers.link
           COMMAND Python3::Interpreter ${script} --objects ${list_file} --nm ${CMAKE_NM}
                   --readelf ${CMAKE_READELF} --layers ${PROJECT_SOURCE_DIR}/scripts/layers.txt)
  add_test(NAME layers.link_self_test
           COMMAND Python3::Interpreter ${script} --self-test --nm ${CMAKE_NM}
                   --readelf ${CMAKE_READELF} --cxx ${CMAKE_CXX_COMPILER})
  set_tests_properties(layers.link layers.link_self_test PROPERTIES LABELS layers)
endfunction()

# The state check (scripts/check_process_state.py): every mutable object and
# thread_local that the release libraries and the host keep per process is
# listed with its reason in scripts/process_state.txt, and every listed one
# still exists; the second test plants unlisted ones and shows that the check
# refuses them.
# Link-time optimisation folds objects that nothing writes into constants, so
# a tree that links the products with it (the optimised tree) would see listed
# objects as gone: the list is checked in the trees without it.
function(kiv_add_process_state_tests)
  set(script ${PROJECT_SOURCE_DIR}/scripts/check_process_state.py)
  add_test(NAME layers.process_state_self_test
           COMMAND Python3::Interpreter ${script} --self-test --readelf ${CMAKE_READELF}
                   --cxx ${CMAKE_CXX_COMPILER})
  set_tests_properties(layers.process_state_self_test PROPERTIES LABELS layers)
  if(KIV_IPO_OF_PRODUCTS)
    return()
  endif()
  add_test(NAME layers.process_state
           COMMAND Python3::Interpreter ${script} --readelf ${CMAKE_READELF}
                   --list ${PROJECT_SOURCE_DIR}/scripts/process_state.txt
                   $<TARGET_FILE:kiv_engine> $<TARGET_FILE:kiv_ivalrun>
                   $<TARGET_FILE:kivfilter> $<TARGET_FILE:morvane>)
  set_tests_properties(layers.process_state PROPERTIES LABELS layers)
endfunction()

# The sanitizer options of the test command (scripts/test.sh), for the tests
# that set their own. intercept_tls_get_addr=0: LeakSanitizer reaches loaded
# libraries' thread-local blocks through the C library's tables, not on its
# own (tests/lsan/dynamic_tls_host.cpp tells why).
set(KIV_TEST_ASAN_OPTIONS "detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0")

# In a sanitized tree: the exit-time leak scan of a process whose loaded
# library keeps heap memory in thread-local blocks, with those options
# (label tests).
function(kiv_add_sanitizer_tests)
  find_package(Threads REQUIRED)
  add_library(kiv_lsan_tls_module MODULE ${PROJECT_SOURCE_DIR}/tests/lsan/dynamic_tls_module.cpp)
  add_executable(kiv_lsan_tls_host ${PROJECT_SOURCE_DIR}/tests/lsan/dynamic_tls_host.cpp)
  target_link_libraries(kiv_lsan_tls_host PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)
  add_test(NAME lsan.dynamic_tls
           COMMAND kiv_lsan_tls_host $<TARGET_FILE:kiv_lsan_tls_module>)
  set_tests_properties(lsan.dynamic_tls PROPERTIES LABELS tests
                       ENVIRONMENT "ASAN_OPTIONS=${KIV_TEST_ASAN_OPTIONS}")
endfunction()
