# velmora_add_on_demand_stubs(<target> SOURCE <file> LIBRARY <name> FILES <files...>
#                             DEFINE <macro> LIBS <targets...>)
# An object library of stand-ins for the C library lib<name>'s functions, which open that library
# at their first call (see platform/ondemand). The library is opened by its soname, read here from
# the file among FILES that the build links, into the macro <DEFINE> and the target's property
# VELMORA_SONAME. A module that links the object library ahead of the real one, with --as-needed,
# no longer lists the real one among its dependencies.
function(velmora_add_on_demand_stubs target)
  cmake_parse_arguments(ARG "" "SOURCE;LIBRARY;DEFINE" "FILES;LIBS" ${ARGN})
  set(file)
  foreach(candidate IN LISTS ARG_FILES)
    if(candidate MATCHES "/lib${ARG_LIBRARY}\\.so")
      set(file ${candidate})
      break()
    endif()
  endforeach()
  if(NOT file)
    message(FATAL_ERROR "No lib${ARG_LIBRARY} among ${ARG_FILES}")
  endif()
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${file}
    OUTPUT_VARIABLE headers RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0 OR NOT headers MATCHES "SONAME +([^ \n]+)")
    message(FATAL_ERROR "Cannot read the soname of ${file}")
  endif()
  set(soname ${CMAKE_MATCH_1})
  add_library(${target} OBJECT ${ARG_SOURCE})
  target_compile_definitions(${target} PRIVATE ${ARG_DEFINE}="${soname}")
  target_link_libraries(${target} PUBLIC velmora_ondemand PRIVATE ${ARG_LIBS})
  set_target_properties(${target} PROPERTIES VELMORA_SONAME ${soname})
endfunction()
