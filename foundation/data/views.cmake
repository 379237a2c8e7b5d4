# Sources and tests of the dataset views: the item model and the widget binder.
set(FOUNDATION_DATAVIEWS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/dataset_model.cpp ${CMAKE_CURRENT_LIST_DIR}/dataset_model.h
    ${CMAKE_CURRENT_LIST_DIR}/field_binder.cpp ${CMAKE_CURRENT_LIST_DIR}/field_binder.h
)
set(FOUNDATION_DATAVIEWS_TESTS
    ${CMAKE_CURRENT_LIST_DIR}/../tests/dataset_model_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/field_binder_test.cpp
)
