# The one source of the organisation and application names and of the version, shared by the app
# module (application-support folder, update check) and the Windows version resource.
set(VELMORA_ORGANIZATION_NAME "Velmora")
set(VELMORA_APPLICATION_NAME "Velmora")
set(VELMORA_EXECUTABLE_NAME "velmora")
# Release and build number, as the update check compares them.
set(VELMORA_VERSION "1.0.1+2")
string(REGEX REPLACE "\\+.*$" "" VELMORA_RELEASE_VERSION "${VELMORA_VERSION}")

# Called after project(): the generated header and the target that carries it.
macro(velmora_write_identity)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/cmake/identity.h.in
                 ${CMAKE_BINARY_DIR}/generated/velmora_identity.h @ONLY)
  add_library(velmora_identity INTERFACE)
  target_include_directories(velmora_identity INTERFACE ${CMAKE_BINARY_DIR}/generated)
endmacro()
