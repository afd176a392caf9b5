#pragma once
// A fresh folder for one test, with the stand-in world pointed into it.
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace zt::test {

// Makes a new folder below $ZETTORY_TEST_SCRATCH (or the system temp folder)
// and sets ZETTORY_HOME, ZETTORY_RUNTIME and TMPDIR to folders inside it;
// TEMP and TMP are cleared. The folder is removed when the test passed and
// kept for inspection when it failed.
class Scratch : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::filesystem::path& dir() const { return dir_; }
    std::filesystem::path home() const { return dir_ / "home"; }
    std::filesystem::path runtime() const { return dir_ / "run"; }
    std::filesystem::path tmp() const { return dir_ / "tmp"; }
    // Folder of the built programs (for tests that start them as processes).
    static std::filesystem::path binDir();
    // A private session runtime folder of the test's own ("sitzung", mode
    // 0700) as XDG_RUNTIME_DIR, in place of the chosen runtime folder. The
    // session's folder as the test found it comes back after the test,
    // however it ends.
    std::filesystem::path sessionFolder() const;

private:
    std::filesystem::path dir_;
    std::optional<std::string> sessionBefore_;
};

}  // namespace zt::test
