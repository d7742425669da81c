# Builds one probe target of the layering tests and checks the outcome:
#   cmake -DBIN=<build dir> -DTARGET=<probe> -DEXPECT=pass|fail [-DMATCH=<text in the error>] -P BuildProbe.cmake
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BIN} --target ${TARGET}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(EXPECT STREQUAL "fail")
  if(rc EQUAL 0)
    message(FATAL_ERROR "${TARGET} compiled, but it includes what its layer may not see")
  endif()
  if(NOT out MATCHES "${MATCH}")
    message(FATAL_ERROR "${TARGET} failed for another reason than '${MATCH}':\n${out}")
  endif()
  message(STATUS "${TARGET} is refused as it should be ('${MATCH}')")
else()
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${TARGET} should compile:\n${out}")
  endif()
endif()
