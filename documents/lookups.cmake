# Sources and tests of the document store (lookups).
set(DOCUMENTS_LOOKUPS_SOURCES
)
set(DOCUMENTS_LOOKUPS_TESTS
)
