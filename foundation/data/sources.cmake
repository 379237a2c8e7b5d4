# Sources and tests of foundation/data, included by foundation/CMakeLists.txt and its tests.
set(FOUNDATION_DATA_SOURCES
)
set(FOUNDATION_DATA_TESTS
)
