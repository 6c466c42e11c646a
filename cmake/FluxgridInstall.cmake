# What `cmake --install BUILD [--prefix P]` puts on the machine, and nothing else of the build:
#     P/lib/vst/ZalkFluxgrid2.vst/     the instrument, with its Resources/ (bitmaps, autoload/)
#     P/lib/vst/Fluxgrid Efx.vst/      its effect edition, the same way
#     P/bin/fluxgrid-host              the command-line host (tools/host)
# The default prefix /usr/local gives /usr/local/lib/vst, a folder Linux VST hosts scan without
# being told. The installed libraries and the host are stripped of their debugging information.
# Included at the end of the top folder's list, once every target exists.
set(FLUXGRID_VST_DESTINATION lib/vst)

set(fluxgrid_installed_binaries)
foreach(bundle_target IN ITEMS ZalkFluxgrid2 fluxgrid_efx)
    get_target_property(bundle_dir ${bundle_target} FLUXGRID_BUNDLE_DIR)
    get_filename_component(bundle_name "${bundle_dir}" NAME)
    install(TARGETS ${bundle_target} LIBRARY DESTINATION "${FLUXGRID_VST_DESTINATION}/${bundle_name}")
    install(DIRECTORY "${bundle_dir}/Resources" DESTINATION "${FLUXGRID_VST_DESTINATION}/${bundle_name}")
    list(APPEND fluxgrid_installed_binaries
        "${FLUXGRID_VST_DESTINATION}/${bundle_name}/$<TARGET_FILE_NAME:${bundle_target}>")
endforeach()
list(APPEND fluxgrid_installed_binaries "bin/$<TARGET_FILE_NAME:fluxgrid-host>")

# Stripping after the copies: the debugging sections and the symbols no one links against go, the
# exported entry points stay.
if(NOT CMAKE_STRIP)
    message(FATAL_ERROR "No strip program found: the installed plug-ins could not be stripped")
endif()
foreach(binary IN LISTS fluxgrid_installed_binaries)
    install(CODE "
        set(file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${binary}\")
        execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${file}\" RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR \"Could not strip \${file}\")
        endif()")
endforeach()
