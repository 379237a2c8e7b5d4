# Sources and tests of foundation/connection: the connection data module and the login.
set(FOUNDATION_CONNECTION_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/password.cpp ${CMAKE_CURRENT_LIST_DIR}/password.h
    ${CMAKE_CURRENT_LIST_DIR}/sql_trace.cpp ${CMAKE_CURRENT_LIST_DIR}/sql_trace.h
    ${CMAKE_CURRENT_LIST_DIR}/connection_collection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/connection_collection.h
    ${CMAKE_CURRENT_LIST_DIR}/dm.cpp ${CMAKE_CURRENT_LIST_DIR}/dm.h
    ${CMAKE_CURRENT_LIST_DIR}/login.cpp ${CMAKE_CURRENT_LIST_DIR}/login.h
    ${CMAKE_CURRENT_LIST_DIR}/schema_version_check.cpp
    ${CMAKE_CURRENT_LIST_DIR}/schema_version_check.h
    ${CMAKE_CURRENT_LIST_DIR}/schema_update_library.cpp
    ${CMAKE_CURRENT_LIST_DIR}/schema_update_library.h
    ${CMAKE_CURRENT_LIST_DIR}/script_file.cpp ${CMAKE_CURRENT_LIST_DIR}/script_file.h
    ${CMAKE_CURRENT_LIST_DIR}/order_format_switch.cpp
)
set(FOUNDATION_CONNECTION_TESTS
    ${CMAKE_CURRENT_LIST_DIR}/../tests/connection_password_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/connection_trace_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/connection_dm_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/login_test.cpp
)

# The user password hash (PBKDF2) and the salt's random bytes.
find_package(OpenSSL REQUIRED)
set(FOUNDATION_CONNECTION_LIBS OpenSSL::Crypto)

# The schema-update libraries the schema-check tests load from a temporary program folder
# (built for the tests only, found beside the test executable in update_lib/).
list(APPEND FOUNDATION_CONNECTION_TESTS ${CMAKE_CURRENT_LIST_DIR}/../tests/schema_update_test.cpp)
if(NOT TARGET tarn_test_update)
    add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/../tests/update_lib
                     ${CMAKE_BINARY_DIR}/foundation/tests/update_lib)
endif()
function(tarn_connection_test_libs)
    if(TARGET foundation_tests)
        add_dependencies(foundation_tests tarn_test_update tarn_test_update_noentry)
    endif()
endfunction()
cmake_language(DEFER CALL tarn_connection_test_libs)
