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

# Unity builds in batches of 16: the largest single gain on two cores. Each batch parses Qt,
# the standard library and GoogleTest once; going from 8 to 16 files a batch cut a test batch's
# compile by about a third (two batches of eight: 38 s; the same sixteen files as one: 24 s).
set(CMAKE_UNITY_BUILD ON)
set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)

add_compile_options(-Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
# __FILE__ (Q_ASSERT, Qt's message context, GoogleTest's macros) names a file from the tree's
# root rather than from the clone's folder: with the clone's folder in it, every compile of a
# second clone on the machine differed from the first's and missed the shared compiler cache.
# Debug information keeps absolute names.
add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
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
# CI needs only line tables, for the backtrace of a crash; full debug information made every
# compile of the tests' tree about a fifth slower there. A developer's tree keeps -g.
option(TARN_DEBUG_LINES_ONLY "Debug builds with line tables only (-g1)" ${TARN_WERROR_DEFAULT})
if(TARN_DEBUG_LINES_ONLY)
    string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_CXX_FLAGS_DEBUG
           "${CMAKE_CXX_FLAGS_DEBUG}")
endif()
add_compile_definitions(QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_KEYWORDS
                        QT_NO_FOREACH QT_USE_QSTRINGBUILDER)

# Precompiled headers per library; off by default because with unity batches
# they gained nothing here and they defeat ccache's direct mode.
option(TARN_PCH "Precompiled headers per library" OFF)

# Each library's include folder: build/include/<target>/<folder>/<entry>, one symbolic link per
# entry of the library's source folder (its files and subfolders), exported instead of the
# tree's root. Includes keep their form <foundation/data/dataset.h>; a library sees only its own
# headers and those of what it links, so an include of a library above it is "file not found".
# Quoted includes of the same folder keep working: the compiler looks beside the file it opened.
# EXCLUDE names entries that are not the library's own headers (tests, benchmarks, the widget
# library above it, sub-libraries with folders of their own). Entries are listed anew when the
# folder's top level changes.
set(TARN_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/include)
# ONLY names the entries to export instead, for a header-only view of a folder.
function(tarn_export_headers target folder)
    cmake_parse_arguments(ARG "" "" "EXCLUDE;ONLY" ${ARGN})
    set(root ${TARN_INCLUDE_ROOT}/${target})
    # Links of entries that have gone or are excluded now must not linger; links are removed,
    # never followed.
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${root}/${folder})
    set(source ${PROJECT_SOURCE_DIR}/${folder})
    file(GLOB entries CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${source} ${source}/*)
    foreach(entry IN LISTS entries)
        if(entry IN_LIST ARG_EXCLUDE OR entry STREQUAL "CMakeLists.txt"
           OR (ARG_ONLY AND NOT entry IN_LIST ARG_ONLY))
            continue()
        endif()
        file(CREATE_LINK ${source}/${entry} ${root}/${folder}/${entry} SYMBOLIC)
    endforeach()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${root})
    else()
        target_include_directories(${target} PUBLIC ${root})
    endif()
endfunction()

# Core libraries hold data, rules, runs and formats; their windows live in widget libraries above
# them.
function(tarn_mark_core target)
    set_property(GLOBAL APPEND PROPERTY TARN_CORE_LIBRARIES ${target})
endfunction()

# tarn_add_library(NAME [CORE] [EXCLUDE entries...] SOURCES... [LIBS ...]): a static library of
# the current source folder, exporting that folder's include folder (tests, bench and widgets
# are never exported). CORE marks a library that must not link Qt6::Widgets
# (tarn_check_core_libraries).
function(tarn_add_library name)
    cmake_parse_arguments(ARG "CORE" "" "SOURCES;LIBS;EXCLUDE" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    tarn_export_headers(${name} ${folder} EXCLUDE tests bench widgets ${ARG_EXCLUDE})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    if(ARG_CORE)
        tarn_mark_core(${name})
    endif()
    if(TARN_PCH)
        target_precompile_headers(${name} PRIVATE <QString> <QStringList> <QList> <memory> <vector>)
    endif()
endfunction()

# The headers tests share across folders (<documents/tests/doc_test_database.h>,
# <crypto/tests/crypto_test_env.h>): every <folder>/tests of the tree, for tests and benchmarks
# only, through the test and benchmark support libraries.
function(tarn_add_test_headers target)
    add_library(${target} INTERFACE)
    set(root ${TARN_INCLUDE_ROOT}/${target})
    file(REMOVE_RECURSE ${root})
    file(GLOB folders LIST_DIRECTORIES true RELATIVE ${PROJECT_SOURCE_DIR}
         ${PROJECT_SOURCE_DIR}/*/tests ${PROJECT_SOURCE_DIR}/*/*/tests)
    foreach(folder IN LISTS folders)
        get_filename_component(parent ${folder} DIRECTORY)
        # A library's folder has its CMakeLists.txt; build trees inside the checkout have none.
        if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${parent}/CMakeLists.txt)
            continue()
        endif()
        file(MAKE_DIRECTORY ${root}/${parent})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endforeach()
    target_include_directories(${target} INTERFACE ${root})
endfunction()

# The items target links: its own and its usage requirements', without generator expressions
# that hide a name ($<LINK_ONLY:x> and the like give x) and without the directory marks CMake
# adds to items linked from another folder.
function(_tarn_link_items target out)
    set(items)
    get_target_property(type ${target} TYPE)
    get_target_property(imported ${target} IMPORTED)
    set(properties INTERFACE_LINK_LIBRARIES)
    if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
        list(APPEND properties LINK_LIBRARIES)
    endif()
    foreach(property IN LISTS properties)
        get_target_property(values ${target} ${property})
        if(NOT values)
            continue()
        endif()
        foreach(value IN LISTS values)
            string(REGEX REPLACE "^::@\\(.*\\)$" "" value "${value}")
            string(REGEX REPLACE "::@.*$" "" value "${value}")
            while(value MATCHES "^\\$<[A-Za-z_]+:(.*)>$")
                set(value "${CMAKE_MATCH_1}")
            endwhile()
            if(value AND NOT value MATCHES "[$<>]")
                list(APPEND items ${value})
            endif()
        endforeach()
    endforeach()
    set(${out} ${items} PARENT_SCOPE)
endfunction()

# Stops the configuration when a core library (tarn_mark_core) links Qt Widgets, directly or
# through anything it links, and names the chain. Run once every target is defined.
function(tarn_check_core_libraries)
    get_property(cores GLOBAL PROPERTY TARN_CORE_LIBRARIES)
    foreach(core IN LISTS cores)
        set(queue ${core})
        set(seen ${core})
        string(MAKE_C_IDENTIFIER "${core}" coreKey)
        set(chain_${coreKey} ${core})
        while(queue)
            list(POP_FRONT queue current)
            string(MAKE_C_IDENTIFIER "${current}" currentKey)
            _tarn_link_items(${current} items)
            foreach(item IN LISTS items)
                if(TARGET ${item})
                    get_target_property(aliased ${item} ALIASED_TARGET)
                    if(aliased)
                        set(item ${aliased})
                    endif()
                endif()
                if(item IN_LIST seen)
                    continue()
                endif()
                list(APPEND seen ${item})
                string(MAKE_C_IDENTIFIER "${item}" itemKey)
                set(chain_${itemKey} ${chain_${currentKey}} ${item})
                if(item MATCHES "(^|::|/|lib)Qt6?:*Widgets($|\\.)")
                    list(JOIN chain_${itemKey} " -> " path)
                    message(FATAL_ERROR "The core library ${core} links Qt Widgets: ${path}. "
                        "Core libraries hold data, rules, runs and formats; move the widgets to "
                        "a widget library above it (<subsystem>/widgets) and reach them through "
                        "an interface the composition root installs.")
                endif()
                if(TARGET ${item})
                    list(APPEND queue ${item})
                endif()
            endforeach()
        endwhile()
    endforeach()
endfunction()

# tarn_add_tests(NAME SOURCES... LIBS ...): one GoogleTest executable per library.
function(tarn_add_tests name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${name} PRIVATE tarn_test_support ${ARG_LIBS} GTest::gtest GTest::gmock)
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
# builds in an optimised tree of its own. The tests' tree builds them only when asked
# (`scripts/build --target benchmarks`): they are never run there, and compiling them took about
# a twelfth of every CI build. A benchmark's name ends in "_bench": scripts/bench runs those of
# bench/ and nothing else there (the PDF helper lies beside them, as the programs look for it).
add_custom_target(benchmarks)
function(tarn_benchmark name)
    if(NOT name MATCHES "_bench$")
        message(FATAL_ERROR "benchmark ${name}: a benchmark's name ends in _bench")
    endif()
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
                                             EXCLUDE_FROM_ALL TRUE)
    add_dependencies(benchmarks ${name})
endfunction()
