# Sources and tests of foundation/connection: the connection data module and the login.
set(FOUNDATION_CONNECTION_SOURCES
)
set(FOUNDATION_CONNECTION_TESTS
)
