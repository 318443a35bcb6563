# GoogleTest from the Debian sources in both trees, and one way to declare
# a test program.
include(CTest)
include(GoogleTest)

if(PELLAM_TESTS AND NOT TARGET gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/third_party/googletest EXCLUDE_FROM_ALL)
  if(PELLAM_WINDOWS)
    # GoogleTest's own injection point: a Notification without std::mutex,
    # which the win32 thread model lacks.
    add_library(pellam_gtest_win32 STATIC ${CMAKE_CURRENT_LIST_DIR}/googletest-win32/notification.cpp)
    target_include_directories(pellam_gtest_win32 PUBLIC ${CMAKE_CURRENT_LIST_DIR}/googletest-win32)
    foreach(_gtest_lib gtest gmock)
      target_include_directories(${_gtest_lib} BEFORE PUBLIC ${CMAKE_CURRENT_LIST_DIR}/googletest-win32)
      target_link_libraries(${_gtest_lib} PUBLIC pellam_gtest_win32)
    endforeach()
  endif()
endif()

# Every Windows test runs inside one Wine session (display, prefix and a
# persistent wineserver) that these two fixture tests open and close.
if(PELLAM_WINDOWS AND PELLAM_TESTS)
  add_test(NAME wine_session_start
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-run --build-dir ${CMAKE_BINARY_DIR} --session-start)
  add_test(NAME wine_session_stop
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-run --build-dir ${CMAKE_BINARY_DIR} --session-stop)
  set_tests_properties(wine_session_start PROPERTIES FIXTURES_SETUP wine_session)
  set_tests_properties(wine_session_stop PROPERTIES FIXTURES_CLEANUP wine_session)
  # What every Windows test sees; the stream relay keeps a process Wine
  # starts on a test's behalf from holding ctest's pipe after the test ends.
  set(PELLAM_WINE_TEST_ENVIRONMENT
      "PELLAM_BUILD_DIR=${CMAKE_BINARY_DIR};PELLAM_SOURCE_DIR=${CMAKE_SOURCE_DIR};PELLAM_WINE_STREAMS=relay")
endif()

# pellam_add_gtest(<name> SOURCES ... [LIBS ...] [TIMEOUT s] [LABELS ...])
# Natively each test case is its own ctest test. Under Wine the whole program
# is one ctest test: listing test cases would cost a Wine start per program at
# every build.
function(pellam_add_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;DEPENDS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  if(PELLAM_WINDOWS)
    set(_main pellam_test_main)
  else()
    set(_main gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} gmock ${_main})
  pellam_warnings(${name})
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  if(PELLAM_WINDOWS)
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
    set_tests_properties(${name} PROPERTIES
      FIXTURES_REQUIRED wine_session
      TIMEOUT ${T_TIMEOUT}
      LABELS "wine;${T_LABELS}"
      ENVIRONMENT "${PELLAM_WINE_TEST_ENVIRONMENT}")
  else()
    gtest_discover_tests(${name}
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "native;${T_LABELS}"
                 ENVIRONMENT "PELLAM_BUILD_DIR=${CMAKE_BINARY_DIR};PELLAM_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  endif()
endfunction()

# pellam_add_wine_drive(<name> FIXTURE <fixture> MOUNT <dir> [LETTER l SIZE s] [FOR tests...])
# A drive of the Wine prefix that is a tmpfs mounted at <dir>
# (tests/support/small_drive.sh; drive T: of 256 KB unless LETTER and
# SIZE say otherwise): the tests <name>_setup and <name>_cleanup around the
# tests that require <fixture>, those of FOR among them.
function(pellam_add_wine_drive name)
  cmake_parse_arguments(D "" "FIXTURE;MOUNT;LETTER;SIZE" "FOR" ${ARGN})
  set(_drive sh ${PROJECT_SOURCE_DIR}/tests/support/small_drive.sh)
  set(_places ${D_MOUNT} ${CMAKE_BINARY_DIR}/wine/prefix ${D_LETTER} ${D_SIZE})
  add_test(NAME ${name}_setup COMMAND ${_drive} setup ${_places})
  add_test(NAME ${name}_cleanup COMMAND ${_drive} cleanup ${_places})
  # After the session's start: a prefix made afresh would lose the drive.
  set_tests_properties(${name}_setup PROPERTIES FIXTURES_SETUP ${D_FIXTURE} FIXTURES_REQUIRED wine_session)
  set_tests_properties(${name}_cleanup PROPERTIES FIXTURES_CLEANUP ${D_FIXTURE} FIXTURES_REQUIRED wine_session)
  if(D_FOR)
    set_property(TEST ${D_FOR} APPEND PROPERTY FIXTURES_REQUIRED ${D_FIXTURE})
  endif()
endfunction()

# pellam_add_fuzzer(<name> SOURCES ... [LIBS ...] [CORPUS dir] [SECONDS n])
# A libFuzzer target, built only in the sanitizer tree; its ctest test runs it
# for a short fixed time over a copy of the seed corpus kept in the tree.
function(pellam_add_fuzzer name)
  cmake_parse_arguments(F "" "CORPUS;SECONDS" "SOURCES;LIBS" ${ARGN})
  if(NOT PELLAM_FUZZ OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  if(NOT F_SECONDS)
    set(F_SECONDS 20)
  endif()
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  pellam_warnings(${name})
  set(_work ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
  set(_corpus_args)
  if(F_CORPUS)
    set(_corpus_args ${F_CORPUS})
  endif()
  add_test(NAME ${name}
           COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
                   $<TARGET_FILE:${name}> -max_total_time=${F_SECONDS} -rss_limit_mb=1024
                   ${_work} ${_corpus_args})
  set_tests_properties(${name} PROPERTIES LABELS "fuzz" TIMEOUT 300)
  file(MAKE_DIRECTORY ${_work})
endfunction()
