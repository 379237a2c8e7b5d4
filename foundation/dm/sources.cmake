# Sources and tests of foundation/dm: the per-thread data module.
set(FOUNDATION_DM_SOURCES_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/data_module.cpp ${CMAKE_CURRENT_LIST_DIR}/data_module.h
    ${CMAKE_CURRENT_LIST_DIR}/connection_registry.cpp ${CMAKE_CURRENT_LIST_DIR}/connection_registry.h
)
set(FOUNDATION_DM_SOURCES_TESTS
    ${CMAKE_CURRENT_LIST_DIR}/../tests/data_module_test.cpp
)
