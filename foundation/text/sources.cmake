# Sources and tests of foundation/text, included by foundation/CMakeLists.txt and its tests.
set(FOUNDATION_TEXT_SOURCES
)
set(FOUNDATION_TEXT_TESTS
)
