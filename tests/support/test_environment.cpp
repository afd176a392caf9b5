// Every test program runs in the same environment, whether CTest starts it
// or a developer does: offscreen Qt, a UTF-8 C locale, Berlin time, and the
// scratch and program folders of this build tree.
#include <cstdlib>
#include <ctime>

namespace {

struct TestEnvironment {
    TestEnvironment() {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("LC_ALL", "C.UTF-8", 1);
        ::setenv("TZ", "Europe/Berlin", 1);
        ::tzset();
        ::setenv("ZETTORY_TEST_SCRATCH", ZETTORY_TEST_SCRATCH_DIR, 0);
        ::setenv("ZETTORY_TEST_BIN", ZETTORY_TEST_BIN_DIR, 0);
    }
};

const TestEnvironment environment;

}  // namespace
