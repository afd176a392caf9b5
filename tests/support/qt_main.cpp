// The dialogs need one QApplication for the whole test program.
#include <cstdlib>

#include <QApplication>
#include <gtest/gtest.h>

// The font configuration library keeps a cache for the life of the process
// that Qt never frees; under the leak checker that is not a leak of ours. It
// shows in any test program that measures a text. The name is the one the
// sanitizer's runtime looks for.
extern "C" const char* __lsan_default_suppressions() {  // NOLINT(bugprone-reserved-identifier)
    return "leak:libfontconfig\n";
}

int main(int argc, char** argv) {
    // Also when the tests are only listed, outside CTest's environment.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
