# Build-wide settings and the small functions every folder uses.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "" FORCE)
endif()

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # Paths are hashed relative to the checkout's parent and the working folder
  # is left out, so trees of different checkouts share one cache.
  get_filename_component(_yx_ccache_base ${CMAKE_SOURCE_DIR} DIRECTORY)
  set(_yx_launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${_yx_ccache_base} CCACHE_NOHASHDIR=1
      ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${_yx_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_yx_launcher})
endif()

add_compile_options(-Wall -Wextra -Wshadow $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # Narrow literals are GBK at run time, as everywhere else in the client.
  # (So <chrono> itself cannot be included: its "\u00b5s" literal has no GBK
  # form. <thread> brings the clocks and durations the code needs.)
  add_compile_options(-finput-charset=UTF-8 -fexec-charset=GBK)
endif()

if(YX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  # Line tables are all the sanitizer reports need; full debug information
  # doubled the compile and link time of this tree.
  add_compile_options(-g1)
  add_link_options(-fsanitize=address,undefined)
  if(NOT YX_FUZZ)
    # -Og after the build type's -O2: under the sanitizers' instrumentation
    # -O2 took nearly half of the build's compile time, and the tests spend
    # most of theirs starting programs, not in our code.
    add_compile_options(-Og)
    # Without -O2's value ranges GCC warns of snprintf truncation for loop
    # counters it cannot bound; the release tree keeps that warning.
    add_compile_options(-Wno-format-truncation)
    # Programs that are not position-independent start faster: a PIE test
    # program spent half its start-up applying a few hundred thousand
    # relocations (sanitizer metadata), and every test case starts one.
    string(APPEND CMAKE_EXE_LINKER_FLAGS " -no-pie")
  endif()
endif()

# lld links the large sanitizer programs in a third of the time of ld.bfd.
find_program(YX_LLD ld.lld)
if(YX_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Display libraries are linked with every symbol resolved, except under
# clang's sanitizers: clang puts their runtime only into the program that
# loads the library, so the library's references to it stay open.
set(YX_NO_UNDEFINED -Wl,--no-undefined)
if(YX_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(YX_NO_UNDEFINED "")
endif()

# Programs and display libraries land directly in the game folder.
set(YX_GAME_DIR ${CMAKE_BINARY_DIR}/game)
file(MAKE_DIRECTORY ${YX_GAME_DIR})

# Every library includes headers by their path from the source root.
set(YX_ROOT ${CMAKE_SOURCE_DIR})

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
if(YX_TESTS AND NOT YX_FUZZ)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(YX_BENCH AND NOT YX_FUZZ)
  find_package(benchmark REQUIRED)
endif()

# Library files that clash with another file of their library when joined (a
# file-local helper of the same name): compiled alone until renamed.
set(YX_NO_UNITY_SOURCES
  features/events/pworld.cpp
  features/events/quiz.cpp
  features/events/screen_effects.cpp
  features/events/shanhe.cpp
  features/items/cooldowns.cpp
  features/items/flowers.cpp
  features/items/fly_equip.cpp
  features/items/item_use_target.cpp
  features/items/live_video.cpp
  features/items/pk_mgr.cpp
  features/items/pvp_refine.cpp
  features/items/radio.cpp
  features/items/real_name.cpp
  features/items/refine_furnace.cpp
  features/items/repair.cpp
  features/items/replenish.cpp
  features/items/revive_offers.cpp
  features/items/ring_soul.cpp
  features/items/soul_parts.cpp
  features/items/special_use.cpp
  features/items/suit_tips.cpp
  features/items/taiji_forge.cpp
  features/items/taiji_points.cpp
  features/items/upgrade.cpp
  features/mall/rack_shop.cpp
  features/mall/rack_shop_funcs.cpp
  features/pets/pet_circle.cpp
  features/pets/pet_wake.cpp
  features/social/arena_api.cpp
  features/social/battlefield.cpp
  features/social/boss_funcs.cpp
  features/social/family_mgr.cpp
  features/social/fm_activity.cpp
  features/social/gift_codes.cpp
  features/social/land_war.cpp
  features/social/land_war_funcs.cpp
  features/social/lottery_draw.cpp
  features/social/magic_store.cpp
  features/social/master_mgr.cpp
  features/social/other_player.cpp
  features/social/quest_api.cpp
  features/social/war_vote.cpp
  features/status/titles.cpp
  gameapi/api_game_vars.cpp
  gameapi/describe/line_writers.cpp
  gameapi/exchange/shop_trade.cpp
  gameapi/exchange/staging.cpp
  gameapi/pages/pet_info.cpp
  gameapi/pages/second_values.cpp
  gameapi/pages/skills.cpp
  gameapi/rows/list_row_tables.cpp
  gameapi/rows/state_icon_draw.cpp
  gameapi/slots/slot_draw.cpp
  gameapi/slots/slot_hooks.cpp
  net/net_client.cpp
  net/requests/trade_requests.cpp
  net/secu_lock_msgs.cpp
  net/world/actor_ride_change.cpp
  net/world/actor_state_change.cpp
  net/world/item_msgs.cpp
  net/world/map_entry_player.cpp
  net/world/pet_records.cpp
  net/world/social_msgs.cpp
)

# yx_library(name [LIBS ...] [SOURCES ...]): one static library from the folder's *.cpp.
function(yx_library name)
  cmake_parse_arguments(A "" "" "LIBS;SOURCES" ${ARGN})
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT A_SOURCES)
    # A folder whose first sources are still to come builds as an empty library.
    set(A_SOURCES ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${A_SOURCES} "")
  endif()
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${YX_ROOT})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  # Library files are compiled eight to a unit as the tests are: most of a
  # unit's time goes to parsing the same headers. Give file-local helpers
  # distinct names; a file that must be compiled alone (its own flags) sets
  # SKIP_UNITY_BUILD_INCLUSION.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  foreach(src IN LISTS A_SOURCES)
    file(RELATIVE_PATH rel ${YX_ROOT} ${src})
    if(rel IN_LIST YX_NO_UNITY_SOURCES)
      set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# yx_unoptimised(target): the sanitizer tree compiles a test-only target at -O0
# (after the build type's and the tree's own levels, so it wins).
function(yx_unoptimised target)
  if(YX_SANITIZE AND NOT YX_FUZZ)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# yx_client_checks_only(): code of this folder (tests, tools) is not the
# client's, so the sanitizer tree checks only its heap and global accesses.
# Every library the tests exercise keeps all checks. On GoogleTest's assertion
# macros the undefined-behaviour checks doubled a test unit's compile time, and
# the redzones around each local took a further quarter.
macro(yx_client_checks_only)
  if(YX_SANITIZE AND NOT YX_FUZZ)
    add_compile_options(-fno-sanitize=undefined --param=asan-stack=0)
  endif()
endmacro()

# Test programs whose sources cannot be compiled joined (see yx_test).
set(YX_NO_UNITY_TESTS gfxmap_tests kestrix_tests net_tests netproto_tests uiclasses_tests uiwidget_tests
  world_golden_tests e2e_tests)

# yx_test(name [NO_MAIN] [LIBS ...] [SOURCES ...] [ENV ...]): one GoogleTest program
# from the folder's *.cpp. NO_MAIN: the suite brings its own main().
function(yx_test name)
  cmake_parse_arguments(A "NO_MAIN" "" "LIBS;SOURCES;ENV" ${ARGN})
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${YX_ROOT})
  target_link_libraries(${name} PRIVATE ${A_LIBS} yx_testsupport GTest::gtest GTest::gmock Threads::Threads)
  # Test code is compiled without optimisation: the code under test keeps its
  # own flags, and -O0 cut a test unit's compile time by a fifth.
  yx_unoptimised(${name})
  if(NOT A_NO_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  # The test environment is compiled in (tests/support/test_env.cpp) so the
  # programs behave the same under ctest, by hand and in the debugger.
  target_sources(${name} PRIVATE ${YX_ROOT}/tests/support/test_env.cpp)
  target_include_directories(${name} PRIVATE ${CMAKE_BINARY_DIR}/generated)
  if(A_ENV)
    string(REPLACE ";" "|" extra "${A_ENV}")
    target_compile_definitions(${name} PRIVATE "YX_EXTRA_TEST_ENV=\"${extra}\"")
  endif()
  # Test units spend most of their compile time parsing GoogleTest and our
  # headers, so they are compiled eight to a unit. Programs whose files
  # clash when joined (same helper names in anonymous namespaces) are listed in
  # YX_NO_UNITY_TESTS. A precompiled header did not pay: under the sanitizers
  # GoogleTest's is 120 MB, and loading it cost as much as parsing.
  if(NOT name IN_LIST YX_NO_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # Joined, every test file counts as a header to GCC, and fixtures in an
    # anonymous namespace would warn as if they were in one.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    set_source_files_properties(${YX_ROOT}/tests/support/test_env.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  if(YX_TEST_PER_CASE)
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES TIMEOUT 300)
  else()
    yx_suite_tests(${name})
  endif()
endfunction()

# yx_suite_tests(target): one CTest case per GoogleTest suite of the program,
# named <program>:<suite>, found when ctest starts (cmake/YxSuiteTests.cmake).
# Each case starts a sanitizer program, and start-up and the exit leak check
# cost more than most tests themselves.
function(yx_suite_tests name)
  set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake CONTENT
"set(YX_SUITE_PROGRAM [==[$<TARGET_FILE:${name}>]==])
set(YX_SUITE_NAME [==[${name}]==])
set(YX_SUITE_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(YX_SUITE_FILE [==[${ctest_file}]==])
include([==[${YX_ROOT}/cmake/YxSuiteTests.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
endfunction()

# yx_bench(name [LIBS ...] [SOURCES ...]): a Google Benchmark program.
function(yx_bench name)
  cmake_parse_arguments(A "" "" "LIBS;SOURCES" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${YX_ROOT})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark Threads::Threads)
endfunction()

# yx_fuzz(name SOURCES ... LIBS ... [SEEDS dir]): a libFuzzer target.
# In the clang fuzz tree it is a program linking libFuzzer. In the test tree the
# first source becomes the object library fuzz_<name>, its entry points renamed
# after the target, and one replay program (fuzz_replay, made in
# fuzz/CMakeLists.txt once every target is declared) holds them all: linking a
# sanitizer program per target was most of the test tree's link time. The CTest
# case fuzz.<name> replays the target's seeds and a fixed number of
# deterministic mutations under the sanitizers. Further sources are support
# files shared between targets, compiled once.
function(yx_fuzz name)
  cmake_parse_arguments(A "PROTOCOL" "SEEDS" "LIBS;SOURCES" ${ARGN})
  if(YX_FUZZ)
    add_executable(fuzz_${name} ${A_SOURCES})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_include_directories(fuzz_${name} PRIVATE ${YX_ROOT})
    target_link_libraries(fuzz_${name} PRIVATE ${A_LIBS} Threads::Threads)
  elseif(YX_TESTS)
    list(POP_FRONT A_SOURCES own)
    add_library(fuzz_${name} OBJECT ${own})
    yx_unoptimised(fuzz_${name})
    target_compile_definitions(fuzz_${name} PRIVATE LLVMFuzzerTestOneInput=YxFuzzOne_${name}
                                                    LLVMFuzzerInitialize=YxFuzzInit_${name})
    target_include_directories(fuzz_${name} PRIVATE ${YX_ROOT})
    # PUBLIC: the replay program links what the target's code needs.
    target_link_libraries(fuzz_${name} PUBLIC ${A_LIBS} Threads::Threads)
    foreach(src IN LISTS A_SOURCES)
      file(RELATIVE_PATH rel ${YX_ROOT} ${src})
      string(MAKE_C_IDENTIFIER "${rel}" id)
      set(shared yx_fuzz_shared_${id})
      if(NOT TARGET ${shared})
        add_library(${shared} OBJECT ${src})
        yx_unoptimised(${shared})
        target_include_directories(${shared} PRIVATE ${YX_ROOT})
        set_property(GLOBAL APPEND PROPERTY YX_FUZZ_REPLAY_PARTS ${shared})
      endif()
      target_link_libraries(${shared} PUBLIC ${A_LIBS})
    endforeach()
    set_property(GLOBAL APPEND PROPERTY YX_FUZZ_REPLAY_PARTS fuzz_${name})
    set_property(GLOBAL APPEND PROPERTY YX_FUZZ_REPLAY_NAMES ${name})
  else()
    return()
  endif()
  # PROTOCOL: the target reads the built message tables of the game folder.
  if(A_PROTOCOL)
    target_compile_definitions(fuzz_${name} PRIVATE YX_FUZZ_GAME_DIR="${YX_GAME_DIR}")
    # In the fuzz tree such a target builds the whole game folder it reads
    # (the root CMakeLists adds the dependency once the game target exists).
    set_property(GLOBAL APPEND PROPERTY YX_GAME_FUZZ_TARGETS fuzz_${name})
    if(TARGET game_protocol)
      add_dependencies(fuzz_${name} game_protocol)
    endif()
  endif()
  if(NOT YX_FUZZ)
    set(seeds ${A_SEEDS})
    if(NOT seeds)
      set(seeds ${YX_ROOT}/fuzz/corpus/${name})
    endif()
    add_test(NAME fuzz.${name} COMMAND fuzz_replay ${name} ${seeds})
    set_tests_properties(fuzz.${name} PROPERTIES ENVIRONMENT "${YX_TEST_ENV}" TIMEOUT 300)
  endif()
endfunction()

# yx_fuzz_replay(): the one replay program of the test tree, holding every
# target declared so far, with the table that finds a target by name.
function(yx_fuzz_replay)
  get_property(names GLOBAL PROPERTY YX_FUZZ_REPLAY_NAMES)
  get_property(parts GLOBAL PROPERTY YX_FUZZ_REPLAY_PARTS)
  set(text "// Generated: the fuzz targets of the replay program.\n#include \"fuzz/replay_targets.h\"\n\n")
  set(rows "")
  foreach(n IN LISTS names)
    string(APPEND text "extern \"C\" int YxFuzzOne_${n}(const uint8_t*, size_t);\n"
                       "extern \"C\" __attribute__((weak)) int YxFuzzInit_${n}(int*, char***);\n")
    string(APPEND rows "    {\"${n}\", YxFuzzOne_${n}, YxFuzzInit_${n}},\n")
  endforeach()
  string(APPEND text "\nconst FuzzReplayTarget kFuzzReplayTargets[] = {\n${rows}};\n"
                     "const size_t kFuzzReplayTargetCount = sizeof kFuzzReplayTargets / sizeof kFuzzReplayTargets[0];\n")
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/fuzz_replay_targets.cpp CONTENT "${text}")
  add_executable(fuzz_replay ${YX_ROOT}/fuzz/replay_main.cpp ${CMAKE_CURRENT_BINARY_DIR}/fuzz_replay_targets.cpp)
  target_include_directories(fuzz_replay PRIVATE ${YX_ROOT})
  target_link_libraries(fuzz_replay PRIVATE ${parts} Threads::Threads)
endfunction()

# yx_content(target): makes the game folder depend on a content-building target.
function(yx_content target)
  set_property(GLOBAL APPEND PROPERTY YX_CONTENT_TARGETS ${target})
endfunction()

# Environment of every test: no window system needed, no sound card, no blocking boxes.
set(YX_TEST_ENV
  "SDL_VIDEODRIVER=offscreen"
  "SDL_AUDIODRIVER=dummy"
  "YX_HEADLESS=1"
  "DBUS_SESSION_BUS_ADDRESS=disabled:"
  "TZ=UTC"
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=0"
  "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
  "YX_GAME_DIR=${CMAKE_BINARY_DIR}/game"
  "YX_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
  "YX_BUILD_DIR=${CMAKE_BINARY_DIR}")

# The same environment as a header for the test programs.
set(_env_text "// Generated: the environment every test program starts with.\n#define YX_TEST_ENV \"")
foreach(kv IN LISTS YX_TEST_ENV)
  string(APPEND _env_text "${kv}|")
endforeach()
string(APPEND _env_text "\"\n")
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/yx_test_env.h CONTENT "${_env_text}")
