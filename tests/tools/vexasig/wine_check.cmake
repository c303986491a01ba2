# vexasig.exe under Wine: it builds the default library to the same bytes as
# the build machine's vexasig did, and reads it back.
# cmake -DEMULATOR=... -DVEXASIG=... -DSOURCE=... -DLIBRARY=... -DSCRATCH=... -P wine_check.cmake
file(MAKE_DIRECTORY ${SCRATCH})
set(rebuilt ${SCRATCH}/trojan.lib)
file(REMOVE ${rebuilt})

execute_process(COMMAND ${EMULATOR} ${VEXASIG} build ${SOURCE} -o ${rebuilt}
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "vexasig.exe build failed (${rc}): ${err}")
endif()
file(SHA256 ${rebuilt} rebuilt_hash)
file(SHA256 ${LIBRARY} library_hash)
if(NOT rebuilt_hash STREQUAL library_hash)
  message(FATAL_ERROR "vexasig.exe built ${rebuilt}, which differs from ${LIBRARY}")
endif()

execute_process(COMMAND ${EMULATOR} ${VEXASIG} info ${LIBRARY}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "byte runs +1 +1\r?\nTotal: 1\r?\nload: succeeds")
  message(FATAL_ERROR "vexasig.exe info gave (${rc}):\n${out}${err}")
endif()

execute_process(COMMAND ${EMULATOR} ${VEXASIG} build ${SCRATCH}/missing.vsig -o ${rebuilt}
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "cannot open")
  message(FATAL_ERROR "vexasig.exe build of a missing source gave (${rc}): ${err}")
endif()
message(STATUS "vexasig.exe builds and reads trojan.lib")
