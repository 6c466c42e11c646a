# The factory bank: the bank exchange file that tools/factory makes from presets/factory/*.txt at
# build time, named after its bank, and the function that puts it into a plug-in bundle's
# Resources/autoload/, whence a new user's first instance imports it.
set(FLUXGRID_FACTORY_BANK_NAME Factory)
set(FLUXGRID_FACTORY_SUB_BANK_NAME Fluxgrid)
set(FLUXGRID_FACTORY_BANK ${PROJECT_BINARY_DIR}/factory/${FLUXGRID_FACTORY_BANK_NAME}.xqb)

# fluxgrid_bundle_factory_bank(target bundle_dir)
# Copies the factory bank into <bundle_dir>/Resources/autoload/ and makes `target` depend on the copy.
function(fluxgrid_bundle_factory_bank target bundle_dir)
    set(copy ${bundle_dir}/Resources/autoload/${FLUXGRID_FACTORY_BANK_NAME}.xqb)
    add_custom_command(OUTPUT ${copy}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${bundle_dir}/Resources/autoload
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${FLUXGRID_FACTORY_BANK} ${copy}
        DEPENDS ${FLUXGRID_FACTORY_BANK}
        COMMENT "Copying the factory bank into ${bundle_dir}/Resources/autoload"
        VERBATIM)
    add_custom_target(${target}_factory_bank DEPENDS ${copy})
    add_dependencies(${target}_factory_bank factory_bank)
    add_dependencies(${target} ${target}_factory_bank)
endfunction()
