# The editor's bitmaps: the list of PNGs the artwork generator writes, and the function that puts
# them into a plug-in bundle. Include this file (it may be included more than once) from any folder; it sets the
# variables in the including folder's scope:
#
#   include(${PROJECT_SOURCE_DIR}/artwork/FluxgridArtwork.cmake)
#   fluxgrid_bundle_resources(ZalkFluxgrid2 "${bundle_dir}")   # bundle_dir = .../ZalkFluxgrid2.vst
#
# The target `artwork` (artwork/CMakeLists.txt) draws every bitmap of artwork/bitmaps.tsv into
# FLUXGRID_ARTWORK_DIR as "bmpNNNNN.png"; fluxgrid_bundle_resources copies them into
# <bundle_dir>/Resources/ before the target is built, and again whenever one of them changes.

set(FLUXGRID_BITMAP_TABLE ${CMAKE_CURRENT_LIST_DIR}/bitmaps.tsv)
set(FLUXGRID_ARTWORK_DIR ${PROJECT_BINARY_DIR}/artwork/Resources)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${FLUXGRID_BITMAP_TABLE})

# One PNG per row of the table: rows start with the id, then a tab.
file(STRINGS ${FLUXGRID_BITMAP_TABLE} _fluxgrid_bitmap_rows REGEX "^[0-9]+\t")
set(FLUXGRID_ARTWORK_PNGS)
foreach(_row IN LISTS _fluxgrid_bitmap_rows)
    string(REGEX MATCH "^[0-9]+" _id "${_row}")
    string(LENGTH "${_id}" _length)
    math(EXPR _pad "5 - ${_length}")
    set(_zeros "")
    if(_pad GREATER 0)
        string(REPEAT "0" ${_pad} _zeros)
    endif()
    list(APPEND FLUXGRID_ARTWORK_PNGS ${FLUXGRID_ARTWORK_DIR}/bmp${_zeros}${_id}.png)
endforeach()

# fluxgrid_bundle_resources(target bundle_dir)
# Copies every bitmap into <bundle_dir>/Resources/, and the factory bank into
# <bundle_dir>/Resources/autoload/ (cmake/FluxgridFactoryBank.cmake), and makes `target` depend on
# the copies.
function(fluxgrid_bundle_resources target bundle_dir)
    fluxgrid_bundle_factory_bank(${target} "${bundle_dir}")
    set(copies)
    foreach(png IN LISTS FLUXGRID_ARTWORK_PNGS)
        get_filename_component(name ${png} NAME)
        list(APPEND copies ${bundle_dir}/Resources/${name})
    endforeach()
    add_custom_command(OUTPUT ${copies}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${bundle_dir}/Resources
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${FLUXGRID_ARTWORK_PNGS} ${bundle_dir}/Resources/
        DEPENDS ${FLUXGRID_ARTWORK_PNGS}
        COMMENT "Copying the bitmaps into ${bundle_dir}/Resources"
        VERBATIM)
    add_custom_target(${target}_resources DEPENDS ${copies})
    add_dependencies(${target}_resources artwork)
    add_dependencies(${target} ${target}_resources)
endfunction()
