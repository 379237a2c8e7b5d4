# Sources and tests of the document store (filestore).
set(DOCUMENTS_FILESTORE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/filestore/archive_move.cpp
    ${CMAKE_CURRENT_LIST_DIR}/filestore/database_compress.cpp
    ${CMAKE_CURRENT_LIST_DIR}/filestore/file_archive_paths.cpp
    ${CMAKE_CURRENT_LIST_DIR}/filestore/file_body_io.cpp
    ${CMAKE_CURRENT_LIST_DIR}/filestore/file_extract.cpp
    ${CMAKE_CURRENT_LIST_DIR}/filestore/file_store.cpp
    ${CMAKE_CURRENT_LIST_DIR}/filestore/unload_files_database.cpp
)
set(DOCUMENTS_FILESTORE_TESTS
    ${CMAKE_CURRENT_LIST_DIR}/tests/filestore_archive_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/filestore_compact_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/filestore_store_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/filestore_stream_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/filestore_test_support.cpp
)
