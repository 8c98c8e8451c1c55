# easel_discover_tests(TARGET [gtest_discover_tests options...])
#
# Registers each GoogleTest case of TARGET as a test of its own, run in a
# process of its own on $DISPLAY or, where there is none, on a private Xvfb
# (easel-with-display): every test then gets a fresh window and a fresh kit.
# The cases are listed when ctest runs, not when TARGET is built, so that
# building needs no X server. Options after TARGET go to
# gtest_discover_tests (TEST_PREFIX, PROPERTIES, ...) and win over these
# defaults.
#
# gtest_discover_tests runs its executable through the target's
# CROSSCOMPILING_EMULATOR, which must be a path: the name easel::with_display
# there fails with "Error running test executable".
function(easel_discover_tests target)
  if(NOT TARGET easel::with_display)
    message(FATAL_ERROR "easel_discover_tests: easel::with_display is not defined; find_package(easel) or add the kit first")
  endif()
  get_target_property(wrapper easel::with_display IMPORTED_LOCATION)
  set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR "${wrapper}")
  include(GoogleTest)
  # Listing may have to start a private Xvfb first: more than the default 5 s
  # on a busy machine.
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 ${ARGN})
endfunction()
