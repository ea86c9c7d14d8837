# velmora_add_on_demand_stubs(<target> SOURCE <file> LIBRARY <library file> DEFINE <macro>
#                             LIBS <targets...>)
# An object library of stand-ins for a C library's functions, which open that library at their
# first call (see platform/ondemand). The library is opened by its soname, read here from the file
# the build links, into the macro <DEFINE> and the target's property VELMORA_SONAME. A module that links the object library ahead of the
# real one, with --as-needed, no longer lists the real one among its dependencies.
function(velmora_add_on_demand_stubs target)
  cmake_parse_arguments(ARG "" "SOURCE;LIBRARY;DEFINE" "LIBS" ${ARGN})
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${ARG_LIBRARY}
    OUTPUT_VARIABLE headers RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0 OR NOT headers MATCHES "SONAME +([^ \n]+)")
    message(FATAL_ERROR "Cannot read the soname of ${ARG_LIBRARY}")
  endif()
  set(soname ${CMAKE_MATCH_1})
  add_library(${target} OBJECT ${ARG_SOURCE})
  target_compile_definitions(${target} PRIVATE ${ARG_DEFINE}="${soname}")
  target_link_libraries(${target} PUBLIC velmora_ondemand PRIVATE ${ARG_LIBS})
  set_target_properties(${target} PROPERTIES VELMORA_SONAME ${soname})
endfunction()
