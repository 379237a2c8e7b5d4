# Sources and tests of the SQL text rewriters of foundation/data.
set(FOUNDATION_SQLTEXT_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/sql_text.cpp ${CMAKE_CURRENT_LIST_DIR}/sql_text.h
)
set(FOUNDATION_SQLTEXT_TESTS
    ${CMAKE_CURRENT_LIST_DIR}/../tests/sql_text_test.cpp
)
