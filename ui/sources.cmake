# Sources and tests of the controls and form framework library.
set(UI_SOURCES
)
set(UI_TESTS
)
