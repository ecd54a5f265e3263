# The version and the release.
#
# The version is set once, in project(VERSION ...). ParlixVersion.h carries it
# to the DLL's version resource, the plug-in information and the About box.
#
# The release is CPack's ZIP generator with two components:
#   runtime -> Parlix-<version>-win32.zip: unzipped into the softphone's
#              folder it is the whole installation (stripped Parlix.dll, the
#              sherpa-onnx DLLs it loads, user guide, licence, notices);
#   debug   -> Parlix-<version>-win32.debug.zip: the DLL's debug information,
#              which the stripped DLL names through its .gnu_debuglink.
# Both land in <build>/release/ with SHA256SUMS beside them
# (cmake/ReleaseChecksums.cmake). `cmake --build <build> --target package`
# makes them, as does scripts/release.sh, which builds only what they need.

foreach(part MAJOR MINOR PATCH TWEAK)
  set(PARLIX_VERSION_${part} "${PROJECT_VERSION_${part}}")
  if(PARLIX_VERSION_${part} STREQUAL "")
    set(PARLIX_VERSION_${part} 0)
  endif()
endforeach()
set(PARLIX_VERSION_DIR "${PROJECT_BINARY_DIR}/version")
configure_file("${PROJECT_SOURCE_DIR}/cmake/ParlixVersion.h.in"
               "${PARLIX_VERSION_DIR}/ParlixVersion.h" @ONLY)
add_library(parlix_version INTERFACE)
target_include_directories(parlix_version INTERFACE "${PARLIX_VERSION_DIR}")
# parlix_core carries it to the DLL (and its resources) and to the unit tests.
target_link_libraries(parlix_core PUBLIC parlix_version)
# The resource compiler reports no included headers to the build, so a new
# version would leave the DLL's version resource as it was.
set_property(SOURCE "${PROJECT_SOURCE_DIR}/src/resources/Parlix.rc"
             DIRECTORY "${PROJECT_SOURCE_DIR}/src"
             APPEND PROPERTY OBJECT_DEPENDS "${PARLIX_VERSION_DIR}/ParlixVersion.h")

if(NOT MINGW)
  # The release is made by the mingw-w64 build: stripping with a debug link
  # is binutils' way; MSVC builds keep their PDB files.
  return()
endif()

# ---- The shipped DLL and its debug information ------------------------------
# Stripping the built DLL takes the debug information (some 13 MB) out of it;
# the debug link (file name and CRC of Parlix.debug) lets a debugger or
# addr2line find it again when both files lie in one folder.
set(PARLIX_SHIP_DIR "${PROJECT_BINARY_DIR}/release-files")
set(PARLIX_SHIPPED_DLL "${PARLIX_SHIP_DIR}/Parlix.dll")
set(PARLIX_DEBUG_FILE "${PARLIX_SHIP_DIR}/Parlix.debug")
add_custom_command(
  OUTPUT "${PARLIX_SHIPPED_DLL}" "${PARLIX_DEBUG_FILE}"
  COMMAND "${CMAKE_OBJCOPY}" --only-keep-debug "$<TARGET_FILE:Parlix>" "${PARLIX_DEBUG_FILE}"
  COMMAND "${CMAKE_STRIP}" --strip-all -o "${PARLIX_SHIPPED_DLL}" "$<TARGET_FILE:Parlix>"
  COMMAND "${CMAKE_OBJCOPY}" "--add-gnu-debuglink=${PARLIX_DEBUG_FILE}" "${PARLIX_SHIPPED_DLL}"
  DEPENDS Parlix "$<TARGET_FILE:Parlix>"
  COMMENT "Stripping Parlix.dll for the release"
  VERBATIM)

# The link map names every library whose code the DLL carries; the release
# tests hold it against THIRD-PARTY-NOTICES.txt.
target_link_options(Parlix PRIVATE "LINKER:-Map=$<TARGET_FILE_DIR:Parlix>/Parlix.map")

# ---- Texts for the zip ----------------------------------------------------------
# Windows line ends, so that every editor shows them as they are meant; the
# user guide as plain text, its pictures named by what they show.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(PARLIX_TEXT_TOOL "${PROJECT_SOURCE_DIR}/scripts/release_text.py")
set(PARLIX_RELEASE_TEXTS)
function(parlix_release_text source name)
  set(output "${PARLIX_SHIP_DIR}/${name}")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${Python3_EXECUTABLE}" "${PARLIX_TEXT_TOOL}" ${ARGN} "${source}" "${output}"
    DEPENDS "${source}" "${PARLIX_TEXT_TOOL}"
    COMMENT "Writing ${name}"
    VERBATIM)
  set(PARLIX_RELEASE_TEXTS ${PARLIX_RELEASE_TEXTS} "${output}" PARENT_SCOPE)
endfunction()
parlix_release_text("${PROJECT_SOURCE_DIR}/docs/user-guide.md" Parlix-README.txt --markdown)
parlix_release_text("${PROJECT_SOURCE_DIR}/LICENSE" LICENSE.txt)
parlix_release_text("${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES.txt" THIRD-PARTY-NOTICES.txt)

# Part of every build, so that the tests find them; cheap after the first time.
add_custom_target(parlix_release_files ALL
  DEPENDS "${PARLIX_SHIPPED_DLL}" "${PARLIX_DEBUG_FILE}" ${PARLIX_RELEASE_TEXTS})

# ---- What goes where --------------------------------------------------------
# The plug-in loads these two from its data directory, plugins/Parlix/.
# onnxruntime_providers_shared.dll, also in the npm package, stays out:
# onnxruntime loads it by name only for a shared-library execution provider
# (CUDA, TensorRT, OpenVINO and the like), sherpa-onnx runs on the CPU, and
# neither DLL imports it.
set(PARLIX_SHERPA_DIR "${PARLIX_CACHE_DIR}/npm/sherpa-onnx-win-ia32-1.13.8/package")
set(PARLIX_SHERPA_DLLS
  "${PARLIX_SHERPA_DIR}/sherpa-onnx-c-api.dll"
  "${PARLIX_SHERPA_DIR}/onnxruntime.dll")

install(FILES "${PARLIX_SHIPPED_DLL}" DESTINATION plugins COMPONENT runtime)
install(FILES ${PARLIX_SHERPA_DLLS} DESTINATION plugins/Parlix COMPONENT runtime)
# The start word list for English voices, read from the data directory.
install(FILES "${PROJECT_SOURCE_DIR}/data/start-words-en.txt" DESTINATION plugins/Parlix
  COMPONENT runtime)
install(FILES ${PARLIX_RELEASE_TEXTS} DESTINATION . COMPONENT runtime)
install(FILES "${PARLIX_DEBUG_FILE}" DESTINATION plugins COMPONENT debug)

# ---- The zips -----------------------------------------------------------------
set(PARLIX_RELEASE_NAME "Parlix-${PROJECT_VERSION}-win32")
set(PARLIX_RELEASE_DIR "${PROJECT_BINARY_DIR}/release")
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Parlix)
set(CPACK_PACKAGE_VENDOR Parlix)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_FILE_NAME "${PARLIX_RELEASE_NAME}")
set(CPACK_PACKAGE_DIRECTORY "${PARLIX_RELEASE_DIR}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime debug)
set(CPACK_ARCHIVE_RUNTIME_FILE_NAME "${PARLIX_RELEASE_NAME}")
set(CPACK_ARCHIVE_DEBUG_FILE_NAME "${PARLIX_RELEASE_NAME}.debug")
set(CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/ReleaseChecksums.cmake")
include(CPack)
