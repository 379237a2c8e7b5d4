# Sources and tests of foundation/dm (services).
set(FOUNDATION_DM_SERVICES_SOURCES
)
set(FOUNDATION_DM_SERVICES_TESTS
)
