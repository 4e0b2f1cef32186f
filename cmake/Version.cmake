# The programs' version comes from project() alone: one source file, the standard options, gets it
# as a definition, and the man pages and the package read PROJECT_VERSION too.
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/common/standard_options.cpp
                            PROPERTIES COMPILE_DEFINITIONS "QSPOOL_VERSION=\"${PROJECT_VERSION}\"")
