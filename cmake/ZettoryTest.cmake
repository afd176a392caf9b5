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
  # A test program is compiled from a few large sources (unity build): each
  # of its files would otherwise parse GoogleTest, Qt and the libraries'
  # headers and generate their inline code anew, which was most of a test
  # build's time, and of clang-tidy's. The files of one program therefore
  # share their namespaces: a helper that two files need belongs in a shared
  # header, two helpers of one name in namespaces of their own. clang-tidy
  # checks the unity sources; their includes of .cpp files are their point.
  # -DZETTORY_UNITY_TESTS=OFF compiles file by file (a quicker rebuild while
  # one test file changes, and compile commands for each file).
  set_target_properties(${T_NAME} PROPERTIES
    UNITY_BUILD ${ZETTORY_UNITY_TESTS}
    UNITY_BUILD_CODE_BEFORE_INCLUDE "// NOLINTNEXTLINE(bugprone-suspicious-include)")
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} zt_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60
                       PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endfunction()
