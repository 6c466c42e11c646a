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
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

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
endfunction()
