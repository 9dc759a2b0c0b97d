# cmake -DBUILD_DIR=<tree> -DTARGET=<target> -DEXPECTED=<text> [-DALSO_EXPECTED=<text>] -P <this>
# Builds one target that must not build, and passes when the build failed saying each expected
# text (taken literally).
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
    message(FATAL_ERROR "${TARGET} was built: the boundary check let it through")
endif()
foreach(expected IN ITEMS "${EXPECTED}" "${ALSO_EXPECTED}")
    if(expected STREQUAL "")
        continue()
    endif()
    string(FIND "${output}" "${expected}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${TARGET} failed to build, but without saying\n  ${expected}\n"
                            "It said:\n${output}")
    endif()
endforeach()
message(STATUS "${TARGET} failed to build, as it must:\n${output}")
