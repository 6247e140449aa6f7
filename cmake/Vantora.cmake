# Build settings shared by every target, and the small functions the folders use to declare
# their library, tests, fuzz targets and benchmarks.

add_library(vantora_build_flags INTERFACE)
target_include_directories(vantora_build_flags INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(vantora_build_flags INTERFACE -Wall -Wextra)
target_compile_features(vantora_build_flags INTERFACE cxx_std_20)

# Unity builds: a library compiles its sources in batches, each batch one compiler run over its
# files included one after another. The headers they share (the standard library's, Qt's, the
# folders' own) are parsed and their inline code compiled once a batch rather than once a file;
# the test run builds the libraries from nothing in four trees (build, build-train,
# build-release, build-fuzz). Names at a file's scope (anonymous namespaces, statics) are
# therefore unique across a library's files. A developer who rebuilds one file again and again
# may turn it off (-DVANTORA_UNITY_BUILD=OFF).
option(VANTORA_UNITY_BUILD "Compile each library's sources in batches" ON)
set(VANTORA_UNITY_BATCH_SIZE 8)

find_package(Threads REQUIRED)
target_link_libraries(vantora_build_flags INTERFACE Threads::Threads)

if(VANTORA_SANITIZE)
    target_compile_options(vantora_build_flags INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(vantora_build_flags INTERFACE -fsanitize=address,undefined)
endif()

option(VANTORA_TSAN "Build with ThreadSanitizer (build-tsan, scripts/test --tsan)" OFF)
if(VANTORA_TSAN)
    if(VANTORA_SANITIZE OR VANTORA_FUZZ)
        message(FATAL_ERROR "VANTORA_TSAN does not combine with VANTORA_SANITIZE or VANTORA_FUZZ")
    endif()
    # cmake/tsan/TimedLocks.h says why every file gets it.
    target_compile_options(vantora_build_flags INTERFACE
        -fsanitize=thread -fno-omit-frame-pointer
        $<$<COMPILE_LANGUAGE:CXX>:--include=${PROJECT_SOURCE_DIR}/cmake/tsan/TimedLocks.h>)
    target_link_options(vantora_build_flags INTERFACE -fsanitize=thread)
endif()

if(VANTORA_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "VANTORA_FUZZ needs clang (CXX=clang++)")
    endif()
    # An undefined-behaviour report aborts the input like a crash, so libFuzzer keeps it and the
    # run fails; recovering would let the finding scroll past in the log.
    # A finding's report needs the file and line of each frame of its stack, no more: line
    # tables alone cost a fraction of full debug information to compile.
    target_compile_options(vantora_build_flags INTERFACE
        -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
        -fno-sanitize-recover=undefined -gline-tables-only)
    target_link_options(vantora_build_flags INTERFACE -fsanitize=address,undefined)
endif()

# The release build (scripts/build --release) is optimised with the compiler's profile of a
# training replay: the IP thread's path through the layers and analyzers is long and branchy,
# and the profile tells the compiler which way each branch goes and what to inline across the
# folders' libraries (with link-time optimisation). A training tree compiles with
# VANTORA_PROFILE=generate and writes its counts into VANTORA_PROFILE_DIR as it runs; the
# release tree compiles with VANTORA_PROFILE=use from there. The count files are named after
# the objects' paths below the tree, so that two trees share them.
set(VANTORA_PROFILE "" CACHE STRING "Profile-guided build: empty, generate or use")
set_property(CACHE VANTORA_PROFILE PROPERTY STRINGS "" generate use)
set(VANTORA_PROFILE_DIR "${PROJECT_BINARY_DIR}/profile" CACHE PATH
    "Where VANTORA_PROFILE=generate writes its counts and =use reads them")
if(VANTORA_PROFILE STREQUAL "generate")
    # The program counts on several threads at once: its counts are added atomically, so that
    # none is lost and the profile stays consistent.
    # The training program runs once and is thrown away: it needs no debug information, whose
    # making is a good part of a compile (and changes neither the code nor its counts).
    target_compile_options(vantora_build_flags INTERFACE
        -fprofile-generate=${VANTORA_PROFILE_DIR} -fprofile-prefix-path=${PROJECT_BINARY_DIR}
        -fprofile-update=prefer-atomic -g0)
    target_link_options(vantora_build_flags INTERFACE -fprofile-generate=${VANTORA_PROFILE_DIR})
elseif(VANTORA_PROFILE STREQUAL "use")
    # Code the training never ran (H.323, Skinny, the reports) keeps its usual optimisation
    # rather than being taken for cold; an object without counts is no error. A count that a
    # thread's exit left short is evened out rather than refused. Counts of a function that
    # changed since the training (or that the training tree compiled with other options) are
    # left unused with a warning rather than failing the build.
    target_compile_options(vantora_build_flags INTERFACE
        -fprofile-use=${VANTORA_PROFILE_DIR} -fprofile-prefix-path=${PROJECT_BINARY_DIR}
        -fprofile-partial-training -fprofile-correction -Wno-missing-profile
        -Wno-error=coverage-mismatch)
    # Under the profile and link-time optimisation GCC 12 inlines std::string's copies far
    # enough to warn of bounds it cannot see to hold, in code that every other build checks
    # without a warning.
    target_compile_options(vantora_build_flags INTERFACE
        -Wno-stringop-overflow -Wno-stringop-overread)
    target_link_options(vantora_build_flags INTERFACE -Wno-stringop-overflow -Wno-stringop-overread)
elseif(NOT VANTORA_PROFILE STREQUAL "")
    message(FATAL_ERROR "VANTORA_PROFILE is empty, generate or use, not '${VANTORA_PROFILE}'")
endif()

# The allocator of the programs (vantora, the replay tool): jemalloc. The IP thread makes and
# drops the objects of thousands of calls a second while other threads let them go; glibc's
# malloc spends much of that thread's time in its free lists and grows its heap page by page,
# jemalloc's per-thread caches do not. The sanitizer and fuzz builds keep the allocator of their
# runtime, which must see every allocation; so does a build for a heap profiler (heaptrack finds
# only the C library's malloc): -DVANTORA_SYSTEM_MALLOC=ON.
option(VANTORA_SYSTEM_MALLOC "Link the programs with the C library's malloc" OFF)
add_library(vantora_allocator INTERFACE)
if(NOT VANTORA_SANITIZE AND NOT VANTORA_TSAN AND NOT VANTORA_FUZZ AND NOT VANTORA_SYSTEM_MALLOC)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(JEMALLOC REQUIRED IMPORTED_TARGET GLOBAL jemalloc)
    target_link_libraries(vantora_allocator INTERFACE PkgConfig::JEMALLOC)
    # Its settings go into each program itself, where jemalloc looks for them.
    target_sources(vantora_allocator INTERFACE
                   ${PROJECT_SOURCE_DIR}/cmake/allocator/AllocatorSettings.cpp)
endif()

# vantora_unity_build(<target>): compiles the target's sources in unity batches (above).
function(vantora_unity_build target)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ${VANTORA_UNITY_BUILD}
                          UNITY_BUILD_BATCH_SIZE ${VANTORA_UNITY_BATCH_SIZE})
endfunction()

# vantora_add_library(<name> [DEPS <targets>...])
# Builds the static library vantora_<name> from every .cpp of the calling folder (not of its
# subfolders, which are libraries of their own).
function(vantora_add_library name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_library(vantora_${name} STATIC ${sources})
    target_link_libraries(vantora_${name} PUBLIC vantora_build_flags ${ARG_DEPS})
    vantora_unity_build(vantora_${name})
endfunction()

# vantora_add_test_suite(<name> [DEPS <targets>...])
# Every .cpp of the calling folder but fuzz_*.cpp goes into the test program <name>_tests, run
# by ctest. Each fuzz_<x>.cpp becomes the libFuzzer target fuzz_<x> in the fuzz build; its seed
# corpus is tests/data/fuzz/<x>/ (scripts/fuzz runs it from there). In the test build it becomes
# the program fuzz_<x> with the main of tests/kit/fuzz/ReplayCorpus.cpp (vantora_fuzz_replay),
# which ctest runs over that corpus
# (fuzz.<x>.ReplaysItsCorpus): every seed and every finding kept there is replayed by each test
# run, under the sanitizers too in build-asan and build-tsan. A parameterised
# test is named by its name generator or its index, never by its printed parameter
# (NO_PRETTY_VALUES): GoogleTest prints a struct without PrintTo as its bytes, pointers
# included, and the test would be named anew by every build.
function(vantora_add_test_suite name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    set(tests)
    foreach(source IN LISTS all)
        get_filename_component(base ${source} NAME_WE)
        if(base MATCHES "^fuzz_")
            if(VANTORA_FUZZ)
                add_executable(${base} ${source})
                target_link_libraries(${base} PRIVATE ${ARG_DEPS})
                target_link_options(${base} PRIVATE -fsanitize=fuzzer)
                set_property(GLOBAL APPEND PROPERTY VANTORA_FUZZERS ${base})
            elseif(VANTORA_TESTS)
                string(REGEX REPLACE "^fuzz_" "" corpus ${base})
                set(corpus ${PROJECT_SOURCE_DIR}/tests/data/fuzz/${corpus})
                if(NOT IS_DIRECTORY ${corpus})
                    message(FATAL_ERROR "${source} has no seed corpus in ${corpus}")
                endif()
                add_executable(${base} ${source})
                target_link_libraries(${base} PRIVATE ${ARG_DEPS} vantora_fuzz_replay)
                string(REGEX REPLACE "^fuzz_" "fuzz." test ${base})
                add_test(NAME ${test}.ReplaysItsCorpus COMMAND ${base} ${corpus}
                         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
                set_tests_properties(${test}.ReplaysItsCorpus PROPERTIES
                    ENVIRONMENT "VANTORA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
            endif()
        else()
            list(APPEND tests ${source})
        endif()
    endforeach()
    if(VANTORA_TESTS AND NOT VANTORA_FUZZ AND tests)
        add_executable(${name}_tests ${tests})
        target_link_libraries(${name}_tests PRIVATE ${ARG_DEPS} vantora_testkit
                              GTest::gtest GTest::gmock GTest::gtest_main)
        # GoogleTest's headers are a quarter of a test file's compile time: parsed once for all
        # suites, by the test kit (tests/kit/CMakeLists.txt). A header compiled so serves only
        # code compiled as position-independent as it was: the suites that link Qt must be
        # (-fPIC), so every suite is.
        target_compile_options(${name}_tests PRIVATE -fPIC)
        target_precompile_headers(${name}_tests REUSE_FROM vantora_testkit)
        gtest_discover_tests(${name}_tests
            WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
            NO_PRETTY_VALUES
            PROPERTIES ENVIRONMENT "VANTORA_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
            DISCOVERY_TIMEOUT 60)
    endif()
endfunction()

# vantora_add_benchmarks([DEPS <targets>...])
# Each .cpp of the calling folder becomes a Google Benchmark program of the same name.
function(vantora_add_benchmarks)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    foreach(source IN LISTS all)
        get_filename_component(base ${source} NAME_WE)
        add_executable(${base} ${source})
        target_link_libraries(${base} PRIVATE ${ARG_DEPS} benchmark::benchmark
                              benchmark::benchmark_main)
    endforeach()
endfunction()
