# Compiler settings shared by every target of the project.

# Sanitizers apply to the whole build (JUCE included) so that one build type covers everything.
if(FLUXGRID_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
if(FLUXGRID_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()
if(FLUXGRID_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "FLUXGRID_FUZZ needs clang (CXX=clang++)")
    endif()
    # As in the sanitizer build, undefined behaviour stops the run, so that libFuzzer saves the input.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# Programs and libraries are linked with LLVM's linker when it is installed: it links the test
# programs, each holding the whole instrument and JUCE, in about half the time of GNU ld.
find_program(FLUXGRID_LLD ld.lld)
if(FLUXGRID_LLD)
    add_link_options(-fuse-ld=lld)
endif()

# The shipped build is Release: -O3, compiled with debugging information that each shipped binary
# (plug-ins, Audio Unit, fluxgrid-host) leaves in a file of its own beside it, NAME.debug, found
# by debuggers through the binary's debug link (fluxgrid_split_debug). The tests' builds
# (RelWithDebInfo, with sanitizers) keep their information in the binaries.
if(CMAKE_BUILD_TYPE STREQUAL "Release")
    string(APPEND CMAKE_C_FLAGS_RELEASE " -g")
    string(APPEND CMAKE_CXX_FLAGS_RELEASE " -g")
endif()

function(fluxgrid_split_debug target)
    if(NOT CMAKE_BUILD_TYPE STREQUAL "Release")
        return()
    endif()
    if(NOT CMAKE_OBJCOPY)
        message(FATAL_ERROR "No objcopy found: the debugging information could not be split off")
    endif()
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
        COMMAND ${CMAKE_OBJCOPY} --strip-debug --add-gnu-debuglink=$<TARGET_FILE:${target}>.debug
                $<TARGET_FILE:${target}>
        VERBATIM)
endfunction()

# Warnings for our own code. Third-party code (JUCE) gets its own, quieter flags.
set(FLUXGRID_WARNINGS -Wall -Wextra -Werror)

# fluxgrid_library(name SOURCES... [DEPENDS ...])
# One static library per source folder; headers are included as "folder/File.h" from the top.
function(fluxgrid_target_defaults target)
    target_compile_options(${target} PRIVATE ${FLUXGRID_WARNINGS})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# Shared libraries export only their entry points.
function(fluxgrid_plugin_library target version_script)
    fluxgrid_target_defaults(${target})
    target_link_options(${target} PRIVATE
        -Wl,--exclude-libs,ALL
        -Wl,--version-script=${version_script})
    if(NOT FLUXGRID_SANITIZE AND NOT FLUXGRID_TSAN AND NOT FLUXGRID_FUZZ)
        target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
    set_target_properties(${target} PROPERTIES PREFIX "" LINK_DEPENDS ${version_script})
    fluxgrid_split_debug(${target})
endfunction()
