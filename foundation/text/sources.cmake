# Sources and tests of foundation/text, included by foundation/CMakeLists.txt and its tests.
set(FOUNDATION_TEXT_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/../core/program_locale.cpp ${CMAKE_CURRENT_LIST_DIR}/../core/program_locale.h
    ${CMAKE_CURRENT_LIST_DIR}/bcd.cpp ${CMAKE_CURRENT_LIST_DIR}/bcd.h
    ${CMAKE_CURRENT_LIST_DIR}/number_text.cpp ${CMAKE_CURRENT_LIST_DIR}/number_text.h
    ${CMAKE_CURRENT_LIST_DIR}/number_words.cpp ${CMAKE_CURRENT_LIST_DIR}/number_words.h
    ${CMAKE_CURRENT_LIST_DIR}/rus_dates.cpp ${CMAKE_CURRENT_LIST_DIR}/rus_dates.h
    ${CMAKE_CURRENT_LIST_DIR}/text_utils.cpp ${CMAKE_CURRENT_LIST_DIR}/text_utils.h
    ${CMAKE_CURRENT_LIST_DIR}/text_quoting.cpp ${CMAKE_CURRENT_LIST_DIR}/text_quoting.h
)
set(FOUNDATION_TEXT_TESTS
    ${CMAKE_CURRENT_LIST_DIR}/../tests/program_locale_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/bcd_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/number_text_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/number_words_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/rus_dates_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/text_utils_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/text_quoting_test.cpp
)
