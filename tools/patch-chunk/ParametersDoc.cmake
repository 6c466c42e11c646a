# docs/parameters.md is the output of `fluxgrid-patch-chunk --list`, the parameter table as Markdown.
#   cmake -DTOOL=<fluxgrid-patch-chunk> -DDOC=<docs/parameters.md> -DMODE=write|check -P ParametersDoc.cmake
# write: writes the file; check: fails when the file differs from the table (build the target
# fluxgrid-parameters-doc to write it again).
execute_process(COMMAND "${TOOL}" --list OUTPUT_VARIABLE liste RESULT_VARIABLE resultat)
if(NOT resultat EQUAL 0)
    message(FATAL_ERROR "${TOOL} --list failed: ${resultat}")
endif()
if(MODE STREQUAL "write")
    file(WRITE "${DOC}" "${liste}")
elseif(MODE STREQUAL "check")
    file(READ "${DOC}" document)
    if(NOT document STREQUAL liste)
        message(FATAL_ERROR "${DOC} is not what `fluxgrid-patch-chunk --list` prints: build the target "
                            "fluxgrid-parameters-doc and commit the file")
    endif()
else()
    message(FATAL_ERROR "MODE must be write or check")
endif()
