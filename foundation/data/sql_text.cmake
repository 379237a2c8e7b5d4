# Sources and tests of the SQL text rewriters of foundation/data.
set(FOUNDATION_SQLTEXT_SOURCES
)
set(FOUNDATION_SQLTEXT_TESTS
)
