# Tiny synthetic voice models for the tests, written by a script into the build
# tree (testing_support::TestVoicesDir()) and rewritten whenever it changes.
set(PARLIX_TEST_VOICES "${CMAKE_BINARY_DIR}/test-voices")
set(PARLIX_TEST_VOICES_SCRIPT "${CMAKE_SOURCE_DIR}/scripts/make_test_voices.py")
find_program(PARLIX_PYTHON NAMES python3 REQUIRED HINTS /usr/bin NO_DEFAULT_PATH)
add_custom_command(
  OUTPUT "${PARLIX_TEST_VOICES}/.generated"
  COMMAND "${PARLIX_PYTHON}" "${PARLIX_TEST_VOICES_SCRIPT}" "${PARLIX_TEST_VOICES}"
  COMMAND "${CMAKE_COMMAND}" -E touch "${PARLIX_TEST_VOICES}/.generated"
  DEPENDS "${PARLIX_TEST_VOICES_SCRIPT}"
  COMMENT "Generating the test voices")
add_custom_target(parlix_test_voices DEPENDS "${PARLIX_TEST_VOICES}/.generated")
