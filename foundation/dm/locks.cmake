# Sources and tests of the database locks.
set(FOUNDATION_DM_LOCKS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/locks.cpp ${CMAKE_CURRENT_LIST_DIR}/locks.h
)
set(FOUNDATION_DM_LOCKS_TESTS
    ${CMAKE_CURRENT_LIST_DIR}/../tests/locks_test.cpp
)
