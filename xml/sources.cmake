# Sources and tests of the XML document formats library.
set(XML_SOURCES
)
set(XML_TESTS
)
set(XML_LIBS
)
