# Installs the build at BUILD_DIR into the scratch prefix PREFIX, checks that
# the install holds the program alone, in PREFIX/BINDIR, and starts it by name
# with that folder on PATH. A build without the install rule fails here.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${output}")
endif()

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${PREFIX}" "${PREFIX}/*")
if(NOT installed STREQUAL "${BINDIR}/patmap")
  message(FATAL_ERROR "the install should hold ${BINDIR}/patmap alone, it holds: ${installed}")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" -E env "PATH=${PREFIX}/${BINDIR}:$ENV{PATH}" patmap --help
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT output MATCHES "^usage: patmap\n")
  message(FATAL_ERROR "patmap --help from PATH gave status ${status}:\n${output}${errors}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
