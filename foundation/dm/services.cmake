# Sources and tests of foundation/dm (services).
set(FOUNDATION_DM_SERVICES_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/field_values.h
    ${CMAKE_CURRENT_LIST_DIR}/record_snapshot.cpp ${CMAKE_CURRENT_LIST_DIR}/record_snapshot.h
    ${CMAKE_CURRENT_LIST_DIR}/record_copy.cpp ${CMAKE_CURRENT_LIST_DIR}/record_copy.h
    ${CMAKE_CURRENT_LIST_DIR}/system_settings.cpp ${CMAKE_CURRENT_LIST_DIR}/system_settings.h
    ${CMAKE_CURRENT_LIST_DIR}/value_helpers.cpp ${CMAKE_CURRENT_LIST_DIR}/value_helpers.h
    ${CMAKE_CURRENT_LIST_DIR}/dataset_utils.cpp ${CMAKE_CURRENT_LIST_DIR}/dataset_utils.h
    ${CMAKE_CURRENT_LIST_DIR}/dbf_export.cpp ${CMAKE_CURRENT_LIST_DIR}/dbf_export.h
)
set(FOUNDATION_DM_SERVICES_TESTS
    ${CMAKE_CURRENT_LIST_DIR}/../tests/record_snapshot_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/record_copy_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/system_settings_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/value_helpers_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/dataset_utils_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/dbf_export_test.cpp
)
