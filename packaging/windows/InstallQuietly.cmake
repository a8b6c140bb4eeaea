# Installs the program component of the build tree BUILD into PREFIX, and says nothing unless it
# fails: a build step that lists every file of the page would bury the build's own output.
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --component program --prefix ${PREFIX}
                OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Installing into ${PREFIX} failed:\n${output}")
endif()
