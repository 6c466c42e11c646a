# Helpers for tests, benchmarks and fuzz targets.

find_package(GTest REQUIRED)
include(GoogleTest)

# Test executables labelled "tsan" (thread stress tests) are gathered under the target
# `tsan_tests`, so that a ThreadSanitizer build (FLUXGRID_TSAN) builds and runs just those.
add_custom_target(tsan_tests)

# GCC 12 at -O3 reports an overlapping copy inside libstdc++'s string concatenation that cannot
# happen (GCC bug 105651); tests build their texts that way freely, so it is off for them.
function(fluxgrid_test_warnings target)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
endfunction()

# With FLUXGRID_MEMCHECK, the editor's and the preset library's test programs run once more under
# valgrind's memcheck, in SHARDS parts (GoogleTest's sharding: part k runs every SHARDS-th test
# from the k-th, all of them in one process): the CTest tests NAME.memcheck.K (label "memcheck"),
# which fail on any error memcheck reports, above all an uninitialised value that decides a branch,
# which the sanitizers do not see. Leaks are left to LeakSanitizer. Meant for the Release build.
if(FLUXGRID_MEMCHECK)
    find_program(FLUXGRID_VALGRIND valgrind REQUIRED)
endif()
function(fluxgrid_add_memcheck name shards)
    math(EXPR last "${shards} - 1")
    foreach(shard RANGE ${last})
        add_test(NAME ${name}.memcheck.${shard}
            COMMAND ${FLUXGRID_VALGRIND} --tool=memcheck --error-exitcode=99 --leak-check=no --num-callers=40
                    $<TARGET_FILE:${name}>)
        # COST: ctest starts them before the others (a fresh build has no record of the tests'
        # times): each is a part of a program under valgrind, the longest tests of the run, and
        # one started last would run on alone after the others.
        set_tests_properties(${name}.memcheck.${shard} PROPERTIES
            LABELS memcheck
            COST 1000
            ENVIRONMENT "FLUXGRID_BUILD_DIR=${PROJECT_BINARY_DIR};FLUXGRID_SOURCE_DIR=${PROJECT_SOURCE_DIR};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}"
            TIMEOUT 1800)
    endforeach()
endfunction()

# The sources of a test program are compiled together, a few at a time (CMake's unity build, in
# batches of FLUXGRID_TEST_BATCH): the headers every test includes (GoogleTest, JUCE, the kit) are
# read, and the inline code they bring compiled, once a batch instead of once a file. A file's
# names of its own (its anonymous namespace) must therefore differ from those of the files of its
# program.
option(FLUXGRID_TEST_BATCHES "Compile each test program's sources in batches (unity build)" ON)
set(FLUXGRID_TEST_BATCH 4 CACHE STRING "Sources of a test program compiled as one (FLUXGRID_TEST_BATCHES)")

# Settings of every test program, fuzz replay driver and benchmark.
#   - Under the address sanitizer, a program that is not position-independent starts in two
#     thirds of the time: a position-independent one relocates its instrumented globals (over a
#     million relocations) at every start, and CTest starts a program for every test.
#   - In the shipped build (Release), the tests' own code is compiled without debugging
#     information, which takes two thirds longer to compile; the product's code they test keeps
#     its information.
function(fluxgrid_test_program target)
    fluxgrid_target_defaults(${target})
    fluxgrid_test_warnings(${target})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    if(FLUXGRID_SANITIZE)
        target_link_options(${target} PRIVATE -no-pie)
    endif()
    if(CMAKE_BUILD_TYPE STREQUAL "Release")
        target_compile_options(${target} PRIVATE -g0)
    endif()
endfunction()

# The code of a test program's own sources is compiled with little optimisation: it drives the
# product's code and compares what comes out, and its time goes into the product's code and the
# test libraries (the audio analysis), which keep their level (-O3 in the shipped build, -O1
# under the address sanitizer). Under the address sanitizer it is not optimised (half the compile
# time of -O1, and every access of its own is checked); in the shipped build it is at -O1 (two
# thirds of the compile time of -O3). The thread sanitizer's stress tests keep their level.
function(fluxgrid_test_code_level target)
    if(FLUXGRID_SANITIZE AND NOT FLUXGRID_FUZZ)
        target_compile_options(${target} PRIVATE -O0)
    elseif(CMAKE_BUILD_TYPE STREQUAL "Release")
        target_compile_options(${target} PRIVATE -O1)
    endif()
endfunction()

# fluxgrid_add_test(name SOURCES a.cpp b.cpp LIBS engine ... [LABELS tsan ...] [TIMEOUT seconds]
#                   [MEMCHECK_SHARDS n])
# One GoogleTest executable; each of its tests becomes a CTest test (TIMEOUT: each one's limit,
# instead of ctest's --timeout). MEMCHECK_SHARDS: the parts of its memcheck run (default 1).
function(fluxgrid_add_test name)
    cmake_parse_arguments(T "" "TIMEOUT;MEMCHECK_SHARDS" "SOURCES;LIBS;LABELS" ${ARGN})
    list(LENGTH T_LABELS labelCount)
    if(labelCount GREATER 1)
        message(FATAL_ERROR "fluxgrid_add_test(${name}): one label at most (gtest_discover_tests would split a list)")
    endif()
    add_executable(${name} ${T_SOURCES})
    if("tsan" IN_LIST T_LABELS)
        add_dependencies(tsan_tests ${name})
    endif()
    fluxgrid_test_program(${name})
    fluxgrid_test_code_level(${name})
    if(FLUXGRID_TEST_BATCHES)
        set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${FLUXGRID_TEST_BATCH})
    endif()
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    set(limite "")
    if(T_TIMEOUT)
        set(limite TIMEOUT ${T_TIMEOUT})
    endif()
    # Not those under a virtual X server: their waits for the server's events have deadlines that
    # memcheck's pace overruns.
    if(FLUXGRID_MEMCHECK AND CMAKE_CURRENT_SOURCE_DIR MATCHES "/tests/(editor|presets)$"
       AND NOT "xvfb" IN_LIST T_LABELS)
        if(NOT T_MEMCHECK_SHARDS)
            set(T_MEMCHECK_SHARDS 1)
        endif()
        fluxgrid_add_memcheck(${name} ${T_MEMCHECK_SHARDS})
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        # One value per property: gtest_discover_tests splits a list value into separate
        # arguments, which would shift the properties after it (the labels were lost that way).
        PROPERTIES ENVIRONMENT "FLUXGRID_BUILD_DIR=${PROJECT_BINARY_DIR}"
                   ENVIRONMENT_MODIFICATION "FLUXGRID_SOURCE_DIR=set:${PROJECT_SOURCE_DIR}"
                   ${limite}
                   # Last: without labels its value is empty, and dropped.
                   LABELS "${T_LABELS}")
endfunction()

# fluxgrid_add_benchmark(name SOURCES ... LIBS ...)
function(fluxgrid_add_benchmark name)
    if(NOT FLUXGRID_BENCHMARKS)
        return()
    endif()
    cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
    find_package(benchmark REQUIRED)
    add_executable(${name} ${B_SOURCES})
    fluxgrid_test_program(${name})
    target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# Every fuzz target is gathered under the target `fuzz_targets`, so that a FLUXGRID_FUZZ build
# builds just those.
add_custom_target(fuzz_targets)

# fluxgrid_add_fuzzer(name SOURCE file.cpp LIBS ... CORPUS dir)
# The source defines LLVMFuzzerTestOneInput. With FLUXGRID_FUZZ it links libFuzzer; otherwise a
# small replay driver feeds it every file of the corpus folder (its seeds and past crashers),
# which runs as a CTest test under the sanitizers of the build.
function(fluxgrid_add_fuzzer name)
    cmake_parse_arguments(F "" "SOURCE;CORPUS" "LIBS" ${ARGN})
    if(FLUXGRID_FUZZ)
        add_executable(${name} ${F_SOURCE})
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        add_dependencies(fuzz_targets ${name})
        # A short run from the corpus (label "fuzz"): the inputs it finds go into a folder of the
        # build, an input that fails into the build's fuzz-artifacts/ folder.
        set(found ${CMAKE_CURRENT_BINARY_DIR}/${name}.found)
        set(artifacts ${PROJECT_BINARY_DIR}/fuzz-artifacts)
        file(MAKE_DIRECTORY ${found} ${artifacts})
        add_test(NAME ${name}.fuzz
            COMMAND ${name} -max_total_time=${FLUXGRID_FUZZ_SECONDS} -timeout=60 -print_final_stats=1
                    -artifact_prefix=${artifacts}/${name}- ${found} ${F_CORPUS})
        set_tests_properties(${name}.fuzz PROPERTIES LABELS fuzz)
    else()
        add_executable(${name} ${F_SOURCE} ${PROJECT_SOURCE_DIR}/tests/support/FuzzReplayMain.cpp)
        target_compile_definitions(${name} PRIVATE FLUXGRID_FUZZ_REPLAY)
    endif()
    fluxgrid_test_program(${name})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    if(NOT FLUXGRID_FUZZ)
        add_test(NAME ${name}.corpus COMMAND ${name} ${F_CORPUS})
        set_tests_properties(${name}.corpus PROPERTIES LABELS fuzz-replay)
    endif()
endfunction()

# In the fuzz build, the engine's delay lines are cleared without coverage instrumentation: a
# callback on every sample's loop test made the plug-in targets spend two thirds of each input
# clearing them, and a clearing loop has no branch worth covering.
if(FLUXGRID_FUZZ)
    set_source_files_properties(${PROJECT_SOURCE_DIR}/engine/CGestionFifo.cpp
        DIRECTORY ${PROJECT_SOURCE_DIR}/engine
        PROPERTIES COMPILE_OPTIONS -fno-sanitize=fuzzer-no-link)
endif()
