# Sources and tests of foundation/data, included by foundation/CMakeLists.txt and its tests.
set(FOUNDATION_DATA_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/field.cpp ${CMAKE_CURRENT_LIST_DIR}/field.h
    ${CMAKE_CURRENT_LIST_DIR}/dataset.cpp ${CMAKE_CURRENT_LIST_DIR}/dataset.h
    ${CMAKE_CURRENT_LIST_DIR}/dataset_changes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dataset_search.cpp
    ${CMAKE_CURRENT_LIST_DIR}/db_kind.h
    ${CMAKE_CURRENT_LIST_DIR}/column_info.cpp ${CMAKE_CURRENT_LIST_DIR}/column_info.h
    ${CMAKE_CURRENT_LIST_DIR}/sql_dataset.cpp ${CMAKE_CURRENT_LIST_DIR}/sql_dataset.h
    ${CMAKE_CURRENT_LIST_DIR}/write_scope.h
    ${CMAKE_CURRENT_LIST_DIR}/sql_write_scope.cpp ${CMAKE_CURRENT_LIST_DIR}/sql_write_scope.h
    ${CMAKE_CURRENT_LIST_DIR}/sql_resolver.cpp ${CMAKE_CURRENT_LIST_DIR}/sql_resolver.h
    ${CMAKE_CURRENT_LIST_DIR}/qvt_query.cpp ${CMAKE_CURRENT_LIST_DIR}/qvt_query.h
    ${CMAKE_CURRENT_LIST_DIR}/qvt_table.cpp ${CMAKE_CURRENT_LIST_DIR}/qvt_table.h
    ${CMAKE_CURRENT_LIST_DIR}/client_dataset.cpp ${CMAKE_CURRENT_LIST_DIR}/client_dataset.h
)
set(FOUNDATION_DATA_TESTS
    ${CMAKE_CURRENT_LIST_DIR}/../tests/dataset_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/decimal_amount_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/apply_updates_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/qvt_query_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/client_dataset_test.cpp
)
