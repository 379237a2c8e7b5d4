# Further zip sources (archives in memory).
set(FOUNDATION_ZIPMEM_SOURCES
)
set(FOUNDATION_ZIPMEM_TESTS
)
