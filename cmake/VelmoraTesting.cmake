# velmora_add_test(<name> [CORE] SOURCES <files...> LIBS <targets...>)
# One test executable per area. A test runs with a QApplication on the offscreen platform, or, with
# CORE, with a QCoreApplication and no Qt Gui or Widgets linked: for tests of code without widgets.
function(velmora_add_test name)
  cmake_parse_arguments(ARG "CORE" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_CORE)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} velmora_test_support_core GTest::gmock)
    velmora_require_no_widgets(${name})
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} velmora_test_support GTest::gmock)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
