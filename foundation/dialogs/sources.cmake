# Sources and tests of the foundation's dialogs.
set(FOUNDATION_DIALOGS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/yes_no_to_all_dialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/yes_no_to_all_dialog.h
    ${CMAKE_CURRENT_LIST_DIR}/yes_no_to_all_dialog.ui
)
set(FOUNDATION_DIALOGS_TESTS
    ${CMAKE_CURRENT_LIST_DIR}/../tests/message_service_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/yes_no_to_all_dialog_test.cpp
)
