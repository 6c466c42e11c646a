# fluxgrid_vst2_bundle(target NAME <bundle name> SOURCES ... [LIBS ...] [RESOURCES files...]
#                      [OUTPUT_DIRECTORY dir] [VERSION_SCRIPT file])
#
# Builds a VST 2.4 plug-in as the bundle folder Linux hosts scan:
#     <OUTPUT_DIRECTORY>/<NAME>.vst/<NAME>.so
#     <OUTPUT_DIRECTORY>/<NAME>.vst/Resources/   (the RESOURCES files, copied after each build)
# The library links `vst2` and the entry `vst2_entry`, has hidden visibility and exports only
# VSTPluginMain and main_macho (platform/vst2/vst2-plugin.version, or VERSION_SCRIPT for a test
# plug-in that exports more). NAME may hold spaces.
# OUTPUT_DIRECTORY defaults to the current binary folder. The bundle folder is kept in the
# target's property FLUXGRID_BUNDLE_DIR, its Resources folder in FLUXGRID_RESOURCES_DIR.
function(fluxgrid_vst2_bundle target)
    cmake_parse_arguments(B "" "NAME;OUTPUT_DIRECTORY;VERSION_SCRIPT" "SOURCES;LIBS;RESOURCES" ${ARGN})
    if(NOT B_NAME)
        set(B_NAME ${target})
    endif()
    if(NOT B_VERSION_SCRIPT)
        set(B_VERSION_SCRIPT ${FLUXGRID_VST2_VERSION_SCRIPT})
    endif()
    if(NOT B_OUTPUT_DIRECTORY)
        set(B_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    endif()
    set(bundle "${B_OUTPUT_DIRECTORY}/${B_NAME}.vst")
    set(resources "${bundle}/Resources")

    add_library(${target} MODULE ${B_SOURCES})
    target_link_libraries(${target} PRIVATE vst2_entry vst2 ${B_LIBS})
    fluxgrid_plugin_library(${target} ${B_VERSION_SCRIPT})
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME "${B_NAME}"
        LIBRARY_OUTPUT_DIRECTORY "${bundle}"
        FLUXGRID_BUNDLE_DIR "${bundle}"
        FLUXGRID_RESOURCES_DIR "${resources}")

    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E make_directory "${resources}"
        VERBATIM)
    if(B_RESOURCES)
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E copy_if_different ${B_RESOURCES} "${resources}/"
            VERBATIM)
    endif()
endfunction()
