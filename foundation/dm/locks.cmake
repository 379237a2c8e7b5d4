# Sources and tests of the database locks.
set(FOUNDATION_DM_LOCKS_SOURCES
)
set(FOUNDATION_DM_LOCKS_TESTS
)
