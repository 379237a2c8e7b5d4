# Further zip sources (archives in memory).
set(FOUNDATION_ZIPMEM_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/zip_memory.cpp ${CMAKE_CURRENT_LIST_DIR}/zip_memory.h
)
set(FOUNDATION_ZIPMEM_TESTS
    ${CMAKE_CURRENT_LIST_DIR}/../tests/zip_memory_test.cpp
)
