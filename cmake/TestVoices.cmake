# Tiny synthetic voice models for the tests, written by a script into the build
# tree (testing_support::TestVoicesDir()) and rewritten whenever it changes.
#
# The script needs a Python 3 with the onnx and numpy modules (on Debian the
# system interpreter with python3-onnx and python3-numpy). It is found the
# usual way; scripts/build.sh passes -DPython3_EXECUTABLE=/usr/bin/python3
# because another python3 may come first on PATH.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
execute_process(
  COMMAND "${Python3_EXECUTABLE}" -c "import onnx, numpy"
  RESULT_VARIABLE parlix_python_modules
  OUTPUT_QUIET ERROR_QUIET)
if(NOT parlix_python_modules EQUAL 0)
  message(FATAL_ERROR
    "The test voices need Python 3 with the onnx and numpy modules, which "
    "${Python3_EXECUTABLE} lacks. Choose another with -DPython3_EXECUTABLE=... "
    "(on Debian: /usr/bin/python3 with python3-onnx and python3-numpy).")
endif()

set(PARLIX_TEST_VOICES "${CMAKE_BINARY_DIR}/test-voices")
set(PARLIX_TEST_VOICES_SCRIPT "${CMAKE_SOURCE_DIR}/scripts/make_test_voices.py")
add_custom_command(
  OUTPUT "${PARLIX_TEST_VOICES}/.generated"
  COMMAND "${Python3_EXECUTABLE}" "${PARLIX_TEST_VOICES_SCRIPT}" "${PARLIX_TEST_VOICES}"
  COMMAND "${CMAKE_COMMAND}" -E touch "${PARLIX_TEST_VOICES}/.generated"
  DEPENDS "${PARLIX_TEST_VOICES_SCRIPT}"
  COMMENT "Generating the test voices")
add_custom_target(parlix_test_voices DEPENDS "${PARLIX_TEST_VOICES}/.generated")
