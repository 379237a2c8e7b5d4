# Sources and tests of the named counters.
set(FOUNDATION_DM_COUNTERS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/counters.cpp ${CMAKE_CURRENT_LIST_DIR}/counters.h
    ${CMAKE_CURRENT_LIST_DIR}/index_list.cpp ${CMAKE_CURRENT_LIST_DIR}/index_list.h
)
set(FOUNDATION_DM_COUNTERS_TESTS
    ${CMAKE_CURRENT_LIST_DIR}/../tests/counters_test.cpp
)
