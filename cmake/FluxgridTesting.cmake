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

# With FLUXGRID_MEMCHECK, the editor's and the preset library's test programs run once more, each
# as a whole in one process, under valgrind's memcheck: the CTest test NAME.memcheck (label
# "memcheck"), which fails on any error memcheck reports, above all an uninitialised value that
# decides a branch, which the sanitizers do not see. Leaks are left to LeakSanitizer. Meant for
# the Release build.
if(FLUXGRID_MEMCHECK)
    find_program(FLUXGRID_VALGRIND valgrind REQUIRED)
endif()
function(fluxgrid_add_memcheck name)
    add_test(NAME ${name}.memcheck
        COMMAND ${FLUXGRID_VALGRIND} --tool=memcheck --error-exitcode=99 --leak-check=no --num-callers=40
                $<TARGET_FILE:${name}>)
    # COST: ctest starts them before the others (a fresh build has no record of the tests' times):
    # each is a whole program under valgrind, the longest tests of the run, and one started last
    # would run on alone after the others.
    set_tests_properties(${name}.memcheck PROPERTIES
        LABELS memcheck
        COST 1000
        ENVIRONMENT "FLUXGRID_BUILD_DIR=${PROJECT_BINARY_DIR};FLUXGRID_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
        TIMEOUT 1800)
endfunction()

# fluxgrid_add_test(name SOURCES a.cpp b.cpp LIBS engine ... [LABELS tsan ...] [TIMEOUT seconds])
# One GoogleTest executable; each of its tests becomes a CTest test (TIMEOUT: each one's limit,
# instead of ctest's --timeout).
function(fluxgrid_add_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    list(LENGTH T_LABELS labelCount)
    if(labelCount GREATER 1)
        message(FATAL_ERROR "fluxgrid_add_test(${name}): one label at most (gtest_discover_tests would split a list)")
    endif()
    add_executable(${name} ${T_SOURCES})
    if("tsan" IN_LIST T_LABELS)
        add_dependencies(tsan_tests ${name})
    endif()
    fluxgrid_target_defaults(${name})
    fluxgrid_test_warnings(${name})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    set(limite "")
    if(T_TIMEOUT)
        set(limite TIMEOUT ${T_TIMEOUT})
    endif()
    # Not those under a virtual X server: their waits for the server's events have deadlines that
    # memcheck's pace overruns.
    if(FLUXGRID_MEMCHECK AND CMAKE_CURRENT_SOURCE_DIR MATCHES "/tests/(editor|presets)$"
       AND NOT "xvfb" IN_LIST T_LABELS)
        fluxgrid_add_memcheck(${name})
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
    fluxgrid_target_defaults(${name})
    fluxgrid_test_warnings(${name})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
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
    fluxgrid_target_defaults(${name})
    fluxgrid_test_warnings(${name})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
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
