# Sources and tests of foundation/db, included by foundation/CMakeLists.txt and its tests.
set(FOUNDATION_DB_SOURCES
)
set(FOUNDATION_DB_TESTS
)
