# Sources and tests of the document store library.
set(DOCUMENTS_SOURCES
)
set(DOCUMENTS_TESTS
)
