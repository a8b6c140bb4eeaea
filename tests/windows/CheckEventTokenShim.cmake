# Compiles a use of EventRegistrationToken through the SDK's spelling, EventToken.h, with the shim's
# folder answering to both spellings, as one folder does on a file system that ignores letter case.
# A shim that includes <eventtoken.h> by name finds itself there and never reaches mingw-w64's.
#
# Variables: COMPILER (the cross C++ compiler), SHIM (the generated EventToken.h), WORK (a scratch folder).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/any-case)
file(COPY_FILE ${SHIM} ${WORK}/any-case/EventToken.h)
file(COPY_FILE ${SHIM} ${WORK}/any-case/eventtoken.h)
file(WRITE ${WORK}/use.cpp "#include <windows.h>\n#include \"EventToken.h\"\nEventRegistrationToken token{};\n")
execute_process(COMMAND ${COMPILER} -fsyntax-only -isystem ${WORK}/any-case ${WORK}/use.cpp
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT 50)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The EventToken.h shim does not reach mingw-w64's eventtoken.h:\n${output}")
endif()
message(STATUS "EventToken.h reaches mingw-w64's eventtoken.h with either spelling")
