# Sources and tests of the foundation's dialogs.
set(FOUNDATION_DIALOGS_SOURCES
)
set(FOUNDATION_DIALOGS_TESTS
)
