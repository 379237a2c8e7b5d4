# Sources and tests of the controls and form framework library.
set(UI_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ale_query.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ale_query.h
    ${CMAKE_CURRENT_LIST_DIR}/ale_query_log.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ale_query_log.h
    ${CMAKE_CURRENT_LIST_DIR}/ale_table.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ale_table.h
    ${CMAKE_CURRENT_LIST_DIR}/qvt_lookup_combo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qvt_lookup_combo.h
)
set(UI_TESTS
    ${CMAKE_CURRENT_LIST_DIR}/tests/ale_log_fixture.h
    ${CMAKE_CURRENT_LIST_DIR}/tests/ale_query_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/ale_table_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/qvt_lookup_combo_test.cpp
)
