# Sources and tests of platform/dbf: the dBASE table reader and writer.
set(PLATFORM_DBF_SOURCES
)
set(PLATFORM_DBF_TESTS
)
