# Sources and tests of the document store (filestore).
set(DOCUMENTS_FILESTORE_SOURCES
)
set(DOCUMENTS_FILESTORE_TESTS
)
