# Sources and tests of foundation/db, included by foundation/CMakeLists.txt and its tests.
set(FOUNDATION_DB_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/udl_file.cpp ${CMAKE_CURRENT_LIST_DIR}/udl_file.h
    ${CMAKE_CURRENT_LIST_DIR}/pg_connection_params.cpp ${CMAKE_CURRENT_LIST_DIR}/pg_connection_params.h
    ${CMAKE_CURRENT_LIST_DIR}/server_facts.cpp ${CMAKE_CURRENT_LIST_DIR}/server_facts.h
    ${CMAKE_CURRENT_LIST_DIR}/statement.cpp ${CMAKE_CURRENT_LIST_DIR}/statement.h
)
set(FOUNDATION_DB_TESTS
    ${CMAKE_CURRENT_LIST_DIR}/../tests/udl_file_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/pg_connection_params_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/server_facts_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/statement_test.cpp
)
