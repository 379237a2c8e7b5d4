# Sources and tests of platform/dbf: the dBASE table reader and writer.
set(PLATFORM_DBF_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/dbf_types.cpp ${CMAKE_CURRENT_LIST_DIR}/dbf_types.h
    ${CMAKE_CURRENT_LIST_DIR}/dbf_number.cpp ${CMAKE_CURRENT_LIST_DIR}/dbf_number.h
    ${CMAKE_CURRENT_LIST_DIR}/dbf_memo.cpp ${CMAKE_CURRENT_LIST_DIR}/dbf_memo.h
    ${CMAKE_CURRENT_LIST_DIR}/dbf_reader.cpp ${CMAKE_CURRENT_LIST_DIR}/dbf_reader.h
    ${CMAKE_CURRENT_LIST_DIR}/dbf_reader_values.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dbf_writer.cpp ${CMAKE_CURRENT_LIST_DIR}/dbf_writer.h
    ${CMAKE_CURRENT_LIST_DIR}/dbf_writer_values.cpp
)
set(PLATFORM_DBF_TESTS
    ${CMAKE_CURRENT_LIST_DIR}/../tests/dbf_reader_writer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/dbf_interop_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/dbf_corrupt_test.cpp
)

# Imports walk tables of a million records: the record loop and the number parser are
# optimised in debug builds too, or a debug workstation reads them several times slower.
set_source_files_properties(
    ${CMAKE_CURRENT_LIST_DIR}/dbf_reader.cpp ${CMAKE_CURRENT_LIST_DIR}/dbf_number.cpp
    PROPERTIES COMPILE_OPTIONS "$<$<CONFIG:Debug>:-O2>")
