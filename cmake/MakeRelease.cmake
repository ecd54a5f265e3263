# Makes the release in <build>/release with CPack and the build's own
# configuration. What an earlier run left there goes first, so that a zip of
# another version never lies beside the new ones unlisted in SHA256SUMS.
# With UNPACK_DIR set, both zips are also unpacked there, as the tests look at
# the shipped files.
#
#   cmake -DBUILD_DIR=<build> [-DUNPACK_DIR=<dir>] -P cmake/MakeRelease.cmake
if(NOT BUILD_DIR OR NOT EXISTS "${BUILD_DIR}/CPackConfig.cmake")
  message(FATAL_ERROR "BUILD_DIR must name a configured build (no CPackConfig.cmake in \"${BUILD_DIR}\")")
endif()
include("${BUILD_DIR}/CPackConfig.cmake")  # CPACK_PACKAGE_DIRECTORY
set(release_dir "${CPACK_PACKAGE_DIRECTORY}")

file(GLOB old "${release_dir}/*.zip")
file(REMOVE ${old} "${release_dir}/SHA256SUMS")
get_filename_component(cmake_bin "${CMAKE_COMMAND}" DIRECTORY)
execute_process(
  COMMAND "${cmake_bin}/cpack" --config "${BUILD_DIR}/CPackConfig.cmake"
  WORKING_DIRECTORY "${BUILD_DIR}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "CPack failed (${status})")
endif()

if(UNPACK_DIR)
  file(REMOVE_RECURSE "${UNPACK_DIR}")
  file(GLOB zips "${release_dir}/*.zip")
  foreach(zip IN LISTS zips)
    file(ARCHIVE_EXTRACT INPUT "${zip}" DESTINATION "${UNPACK_DIR}")
  endforeach()
endif()
