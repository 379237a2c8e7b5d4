# Sources and tests of foundation/system, included by foundation/CMakeLists.txt and its tests.
set(FOUNDATION_SYSTEM_SOURCES
)
set(FOUNDATION_SYSTEM_TESTS
)
