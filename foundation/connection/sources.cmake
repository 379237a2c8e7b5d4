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
