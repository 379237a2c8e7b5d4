# Sources and tests of the dataset views: the item model and the widget binder.
set(FOUNDATION_DATAVIEWS_SOURCES
)
set(FOUNDATION_DATAVIEWS_TESTS
)
