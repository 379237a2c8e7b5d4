# Sources and tests of the document store library.
set(DOCUMENTS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/blob/blob_fields.cpp ${CMAKE_CURRENT_LIST_DIR}/blob/blob_fields.h
    ${CMAKE_CURRENT_LIST_DIR}/codes/doc_codes.cpp ${CMAKE_CURRENT_LIST_DIR}/codes/doc_codes.h
    ${CMAKE_CURRENT_LIST_DIR}/codes/doc_types_ext.cpp ${CMAKE_CURRENT_LIST_DIR}/codes/doc_types_ext.h
    ${CMAKE_CURRENT_LIST_DIR}/store/doc_query.h
    ${CMAKE_CURRENT_LIST_DIR}/store/doc_rows.cpp ${CMAKE_CURRENT_LIST_DIR}/store/doc_rows.h
    ${CMAKE_CURRENT_LIST_DIR}/store/doc_orders.cpp ${CMAKE_CURRENT_LIST_DIR}/store/doc_orders.h
    ${CMAKE_CURRENT_LIST_DIR}/store/user_permissions.cpp ${CMAKE_CURRENT_LIST_DIR}/store/user_permissions.h
    ${CMAKE_CURRENT_LIST_DIR}/store/doc_list_sql.cpp ${CMAKE_CURRENT_LIST_DIR}/store/doc_list_sql.h
    ${CMAKE_CURRENT_LIST_DIR}/store/document_collection.cpp ${CMAKE_CURRENT_LIST_DIR}/store/document_collection.h
    ${CMAKE_CURRENT_LIST_DIR}/actions/availability_actions_manager.cpp
    ${CMAKE_CURRENT_LIST_DIR}/actions/availability_actions_manager.h
    ${CMAKE_CURRENT_LIST_DIR}/actions/availability_rules.cpp
)
set(DOCUMENTS_TESTS
    ${CMAKE_CURRENT_LIST_DIR}/tests/blob_fields_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/doc_test_database.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/doc_test_database.h
    ${CMAKE_CURRENT_LIST_DIR}/tests/doc_codes_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/doc_list_sql_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/doc_rows_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/doc_orders_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/document_collection_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/availability_actions_test.cpp
)
