# The one source of the organisation and application names, shared by the app module
# (application-support folder) and the Windows version resource.
set(VELMORA_ORGANIZATION_NAME "Velmora")
set(VELMORA_APPLICATION_NAME "Velmora")
set(VELMORA_EXECUTABLE_NAME "velmora")
configure_file(${CMAKE_CURRENT_LIST_DIR}/identity.h.in ${CMAKE_BINARY_DIR}/generated/velmora_identity.h @ONLY)
add_library(velmora_identity INTERFACE)
target_include_directories(velmora_identity INTERFACE ${CMAKE_BINARY_DIR}/generated)
