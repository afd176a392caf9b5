# zettory_add_test(NAME <name> SOURCES <files...> LIBS <targets...>)
#
# One GoogleTest executable per library; CTest runs every test case as a
# process of its own, in a fixed environment (set by tests/support before
# main runs, so a test program started by hand behaves the same): offscreen
# Qt, a UTF-8 C locale, Berlin time, and a scratch root below the build tree. The fixture
# zt::test::Scratch (tests/support) makes a fresh folder there for each test
# and points the stand-in home, the runtime folder and TMPDIR into it, so
# tests never touch the user's real data nor each other's.
include(GoogleTest)

# Real e-mail from other mail software (tests/fixtures/corpus, with its
# licences and README as it came) and the project's own hostile messages.
set(ZETTORY_CORPUS_DIR "${PROJECT_SOURCE_DIR}/tests/fixtures/corpus/eml")
set(ZETTORY_MAIL_FIXTURES "${PROJECT_SOURCE_DIR}/tests/fixtures/mail")

function(zettory_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} zt_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60
                       PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endfunction()
