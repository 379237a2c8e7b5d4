# Sources and tests of foundation/dm (transactions).
set(FOUNDATION_DM_TRANSACTIONS_SOURCES
)
set(FOUNDATION_DM_TRANSACTIONS_TESTS
)
