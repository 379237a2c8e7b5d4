# Sources and tests of foundation/system, included by foundation/CMakeLists.txt and its tests.
set(FOUNDATION_SYSTEM_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/file_utils.cpp ${CMAKE_CURRENT_LIST_DIR}/file_utils.h
    ${CMAKE_CURRENT_LIST_DIR}/file_version.cpp ${CMAKE_CURRENT_LIST_DIR}/file_version.h
    ${CMAKE_CURRENT_LIST_DIR}/system_info.cpp ${CMAKE_CURRENT_LIST_DIR}/system_info.h
    ${CMAKE_CURRENT_LIST_DIR}/widget_utils.cpp ${CMAKE_CURRENT_LIST_DIR}/widget_utils.h
)
set(FOUNDATION_SYSTEM_TESTS
    ${CMAKE_CURRENT_LIST_DIR}/../tests/file_utils_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/file_version_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/system_info_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/widget_utils_test.cpp
)
