# Sources and tests of foundation/dm (transactions).
set(FOUNDATION_DM_TRANSACTIONS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/transaction.cpp ${CMAKE_CURRENT_LIST_DIR}/transaction.h
    ${CMAKE_CURRENT_LIST_DIR}/sql_dialect.cpp ${CMAKE_CURRENT_LIST_DIR}/sql_dialect.h
)
set(FOUNDATION_DM_TRANSACTIONS_TESTS
    ${CMAKE_CURRENT_LIST_DIR}/../tests/transaction_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/sql_dialect_test.cpp
)

# The SQLite connection's own functions are registered through the C library on the handle of
# Qt's SQLite driver, which links the system libsqlite3: the same library must be used here.
# Global, because this list is included from more than one directory.
if(NOT TARGET PkgConfig::SQLITE3)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET GLOBAL sqlite3)
endif()
set(FOUNDATION_DM_TRANSACTIONS_LIBS PkgConfig::SQLITE3)
