# Compiler, linker and cache settings shared by every target of the tree.

find_program(TARN_CCACHE ccache)
if(TARN_CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${TARN_CCACHE})
endif()

# mold links fastest; lld is the fallback; the system linker otherwise.
find_program(TARN_MOLD mold)
find_program(TARN_LLD ld.lld)
if(TARN_MOLD)
    add_link_options(-fuse-ld=mold)
elseif(TARN_LLD)
    add_link_options(-fuse-ld=lld)
endif()

# Unity builds in small batches: the largest single gain on two cores.
set(CMAKE_UNITY_BUILD ON)
set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)

add_compile_options(-Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
# CI builds fail on a new warning; a developer's build only shows it.
if(DEFINED ENV{CI} AND "$ENV{CI}")
    set(TARN_WERROR_DEFAULT ON)
else()
    set(TARN_WERROR_DEFAULT OFF)
endif()
option(TARN_WERROR "Treat compiler warnings as errors" ${TARN_WERROR_DEFAULT})
if(TARN_WERROR)
    add_compile_options(-Werror)
endif()
add_compile_definitions(QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_KEYWORDS
                        QT_NO_FOREACH QT_USE_QSTRINGBUILDER)

# Precompiled headers per library; off by default because with unity batches
# they gained nothing here and they defeat ccache's direct mode.
option(TARN_PCH "Precompiled headers per library" OFF)

# tarn_add_library(NAME SOURCES... [LIBS ...])
function(tarn_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    if(TARN_PCH)
        target_precompile_headers(${name} PRIVATE <QString> <QStringList> <QList> <memory> <vector>)
    endif()
endfunction()

# tarn_add_tests(NAME SOURCES... LIBS ...): one GoogleTest executable per library.
function(tarn_add_tests name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${name} PRIVATE tarn_test_support ${ARG_LIBS} GTest::gtest GTest::gmock)
    target_compile_definitions(${name} PRIVATE TARN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# Sanitizer builds live in folders of their own (scripts/sanitize: build-asan/, scripts/fuzz:
# build-fuzz/), configured with clang. TARN_SANITIZE is the -fsanitize list for every target;
# TARN_FUZZ also instruments the code for libFuzzer and adds the fuzz targets of tests/fuzz.
set(TARN_SANITIZE "" CACHE STRING "Sanitizers for every target, e.g. address,undefined")
option(TARN_FUZZ "Build the libFuzzer targets of tests/fuzz (clang only)" OFF)
if(TARN_SANITIZE)
    # UB stops the run like a memory fault does, so a test or a fuzzer cannot pass over it.
    add_compile_options(-fsanitize=${TARN_SANITIZE} -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${TARN_SANITIZE})
endif()
if(TARN_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 15)
    add_compile_options(-include ${CMAKE_CURRENT_LIST_DIR}/clang14_source_location.h)
endif()

# Benchmarks land in bench/ and are gathered under the target `benchmarks`, which scripts/bench
# builds in an optimised tree of its own (the tests' debug tree builds them too, so they keep
# compiling).
add_custom_target(benchmarks)
function(tarn_benchmark name)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
    add_dependencies(benchmarks ${name})
endfunction()
