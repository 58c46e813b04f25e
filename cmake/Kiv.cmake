# Shared build settings and the small helpers every folder uses.

set(KIV_WARNINGS -Wall -Wextra -Werror)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 reports impossible overlaps inside std::string copies at -O3 (-Wrestrict false positives).
  list(APPEND KIV_WARNINGS -Wno-restrict)
endif()

if(KIV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # Every checked line carries a data record full of pointers; as position-independent programs
  # each pointer also costs a load-time relocation, about a third of every test program's size.
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -no-pie")
endif()
if(KIV_FUZZ)
  # The fuzzer's coverage counters in every library; the fuzz targets link libFuzzer itself.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(KIV_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# The Lua C API: LuaJIT by default, PUC Lua 5.1 on request. Everything that talks to Lua links kiv::lua.
if(KIV_LUA_PUC)
  pkg_check_modules(KIV_LUA REQUIRED IMPORTED_TARGET lua5.1)
else()
  pkg_check_modules(KIV_LUA REQUIRED IMPORTED_TARGET luajit)
endif()
add_library(kiv_lua INTERFACE)
target_link_libraries(kiv_lua INTERFACE PkgConfig::KIV_LUA)
if(KIV_LUA_PUC)
  target_compile_definitions(kiv_lua INTERFACE KIV_LUA_PUC=1)
endif()
add_library(kiv::lua ALIAS kiv_lua)

# kiv_add_library(<name> [DEPS <targets>...] [PRIVATE_DEPS <targets>...])
# One static library from every .cpp/.c in the calling folder. Headers sit next to the sources and
# are included as "<folder>/<Header>.h" from src/.
function(kiv_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${KIV_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# kiv_add_test(<name> [SOURCES <files>...] [DEPS <targets>...] [LABELS <labels>...])
# A GoogleTest program from the given sources (default: every .cpp in the calling folder); its tests
# are listed to ctest at test time. Tests get KIV_TEST_DATA_DIR for fixtures under tests/.
# LABELS: "lua" runs the program again against PUC Lua 5.1 (preset puc), "threads" again under
# ThreadSanitizer (preset tsan); see the Makefile.
function(kiv_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${KIV_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    KIV_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests"
    KIV_BUILD_DIR="${PROJECT_BINARY_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  # The properties travel to the discovered tests as one flat list, so a test gets one label that
  # joins its labels ("lua_threads"; ctest -L takes a regular expression, so -L lua and -L threads
  # both find it), and an empty value is left out, or the pairs after it would shift.
  set(test_props TIMEOUT 300)
  if(ARG_LABELS)
    string(JOIN "_" labels ${ARG_LABELS})
    list(APPEND test_props LABELS "${labels}")
  endif()
  if(KIV_TSAN)
    list(APPEND test_props ENVIRONMENT "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${test_props})
  foreach(label IN LISTS ARG_LABELS)
    set_property(GLOBAL APPEND PROPERTY KIV_TESTS_${label} ${name})
  endforeach()
endfunction()

# kiv_test_label_targets(): one target "tests-<label>" that builds every test program with that
# label, so the tsan and puc presets build only what they run.
function(kiv_test_label_targets)
  foreach(label IN ITEMS lua threads)
    get_property(progs GLOBAL PROPERTY KIV_TESTS_${label})
    add_custom_target(tests-${label})
    if(progs)
      add_dependencies(tests-${label} ${progs})
    endif()
  endforeach()
endfunction()

# kiv_add_bench(<name> SOURCES <files>... DEPS <targets>...)
function(kiv_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${KIV_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark Threads::Threads)
endfunction()

# kiv_add_subfolders(): add_subdirectory for every folder beside the calling CMakeLists.txt that
# has a CMakeLists.txt of its own.
function(kiv_add_subfolders)
  file(GLOB entries LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(dir IN LISTS entries)
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
