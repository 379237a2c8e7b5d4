# Sources and tests of the XML document formats library.
set(XML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/xml_library.cpp ${CMAKE_CURRENT_LIST_DIR}/xml_library.h
    ${CMAKE_CURRENT_LIST_DIR}/xml_errors.cpp ${CMAKE_CURRENT_LIST_DIR}/xml_errors.h
    ${CMAKE_CURRENT_LIST_DIR}/xml_node.cpp ${CMAKE_CURRENT_LIST_DIR}/xml_node.h
    ${CMAKE_CURRENT_LIST_DIR}/xml_doc_helper.cpp ${CMAKE_CURRENT_LIST_DIR}/xml_doc_helper.h
    ${CMAKE_CURRENT_LIST_DIR}/xml_doc_paths.cpp
    ${CMAKE_CURRENT_LIST_DIR}/xml_doc_dates.cpp
    ${CMAKE_CURRENT_LIST_DIR}/xml_doc_record.cpp
    ${CMAKE_CURRENT_LIST_DIR}/xml_doc_amounts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/xml_schema_validation.cpp
    ${CMAKE_CURRENT_LIST_DIR}/xml_transform.cpp
    ${CMAKE_CURRENT_LIST_DIR}/xml_empty_elements.cpp
    ${CMAKE_CURRENT_LIST_DIR}/xml_file_utils.cpp ${CMAKE_CURRENT_LIST_DIR}/xml_file_utils.h
    ${CMAKE_CURRENT_LIST_DIR}/garbage_file_list.cpp ${CMAKE_CURRENT_LIST_DIR}/garbage_file_list.h
    ${CMAKE_CURRENT_LIST_DIR}/doc_versions.cpp ${CMAKE_CURRENT_LIST_DIR}/doc_versions.h
    ${CMAKE_CURRENT_LIST_DIR}/sax_reader.cpp ${CMAKE_CURRENT_LIST_DIR}/sax_reader.h
    ${CMAKE_CURRENT_LIST_DIR}/dictionary/updater_error.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dictionary/updater_error.h
    ${CMAKE_CURRENT_LIST_DIR}/dictionary/dictionary_values.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dictionary/dictionary_values.h
    ${CMAKE_CURRENT_LIST_DIR}/dictionary/dictionary_tables.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dictionary/dictionary_tables.h
    ${CMAKE_CURRENT_LIST_DIR}/dictionary/dictionary_plan.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dictionary/dictionary_plan.h
    ${CMAKE_CURRENT_LIST_DIR}/dictionary/dictionary_statement.cpp ${CMAKE_CURRENT_LIST_DIR}/dictionary/dictionary_statement.h
    ${CMAKE_CURRENT_LIST_DIR}/dictionary/dictionary_updater.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dictionary/dictionary_updater.h
    ${CMAKE_CURRENT_LIST_DIR}/dictionary/dictionary_apply.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dictionary/dictionary_apply.h
)
set(XML_TESTS
    ${CMAKE_CURRENT_LIST_DIR}/tests/xml_test_support.h
    ${CMAKE_CURRENT_LIST_DIR}/tests/xml_doc_helper_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/xml_doc_paths_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/xml_doc_dates_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/xml_doc_record_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/xml_amounts_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/xml_schema_transform_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/xml_empty_elements_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/xml_file_utils_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/garbage_file_list_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/doc_versions_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/sax_reader_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/dictionary_updater_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/dictionary_apply_test.cpp
)

# Included from the library's folder and from its tests' folder: the imported targets are made
# once, globally.
if(NOT TARGET PkgConfig::LIBXML2)
    pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET GLOBAL libxml-2.0)
endif()
if(NOT TARGET PkgConfig::LIBXSLT)
    pkg_check_modules(LIBXSLT REQUIRED IMPORTED_TARGET GLOBAL libxslt)
endif()
set(XML_LIBS
    PkgConfig::LIBXML2 PkgConfig::LIBXSLT
)
