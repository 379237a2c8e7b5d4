# Sources and tests of the named counters.
set(FOUNDATION_DM_COUNTERS_SOURCES
)
set(FOUNDATION_DM_COUNTERS_TESTS
)
