# The programs' version, from project(): one generated header that only the standard options read.
configure_file(${CMAKE_SOURCE_DIR}/cmake/version.h.in ${CMAKE_BINARY_DIR}/generated/version.h @ONLY)
add_library(qs_version INTERFACE)
target_include_directories(qs_version INTERFACE ${CMAKE_BINARY_DIR}/generated)
