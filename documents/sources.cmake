# Sources and tests of the document store library.
set(DOCUMENTS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/blob/blob_fields.cpp ${CMAKE_CURRENT_LIST_DIR}/blob/blob_fields.h
)
set(DOCUMENTS_TESTS
    ${CMAKE_CURRENT_LIST_DIR}/tests/blob_fields_test.cpp
)
