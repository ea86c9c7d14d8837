# velmora_add_test(<name> [CORE] [SCREENS] SOURCES <files...> LIBS <targets...>)
# One test executable per area. A test runs with a QApplication on the offscreen platform, or, with
# CORE, with a QCoreApplication and no Qt Gui or Widgets linked: for tests of code without widgets.
#
# SCREENS marks a test that needs the screens (velmora_app, or the app module it starts); a test
# linking velmora_app is marked so by itself. The others also carry the label "sanitize" and are
# gathered in the target velmora_sanitize_tests: the sanitizer pass builds and runs just those, the
# register, its rules and the platform layers, and not the screens a second time.
#
# A test's own sources are compiled without optimisation: they are compiled once and run once,
# while the code they test keeps its build type's optimisation.
function(velmora_add_test name)
  cmake_parse_arguments(ARG "CORE;SCREENS" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -O0)
  if(ARG_CORE)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} velmora_test_support_core GTest::gmock)
    velmora_require_no_widgets(${name})
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} velmora_test_support GTest::gmock)
  endif()
  set(labels)
  if(NOT ARG_SCREENS AND NOT velmora_app IN_LIST ARG_LIBS)
    set(labels LABELS sanitize)
    set_property(GLOBAL APPEND PROPERTY VELMORA_SANITIZE_TESTS ${name})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300 ${labels})
endfunction()
