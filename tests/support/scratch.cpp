/*
 * SetUp makes a unique folder per test with mkdtemp and points the program's environment into it.
 * sessionFolder can later swap the runtime location for a private XDG_RUNTIME_DIR. TearDown
 * restores XDG_RUNTIME_DIR as SetUp found it, and removes the folder only when the test has no
 * failure.
 */
#include "zettory/test/scratch.h"

#include <cstdlib>
#include <string>

#include <unistd.h>

namespace zt::test {

namespace fs = std::filesystem;

void Scratch::SetUp() {
    // Saved before anything changes it, so TearDown can restore it, the unset case included.
    if (const char* session = std::getenv("XDG_RUNTIME_DIR")) sessionBefore_ = session;
    // Taken once: later tests in the same process have TMPDIR pointing into
    // an earlier test's (removed) folder.
    static const fs::path base = [] {
        const char* root = std::getenv("ZETTORY_TEST_SCRATCH");
        // An empty ZETTORY_TEST_SCRATCH counts as unset.
        return root && *root ? fs::path(root) : fs::temp_directory_path() / "zettory-tests";
    }();
    fs::create_directories(base);
    std::string templ = (base / "t-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place; on failure ASSERT_NE ends SetUp early, before any
    // variable is set.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    // Only home and tmp are made here; the run folder is not created.
    fs::create_directories(home());
    fs::create_directories(tmp());
    ::setenv("ZETTORY_HOME", home().c_str(), 1);
    ::setenv("ZETTORY_RUNTIME", runtime().c_str(), 1);
    ::setenv("TMPDIR", tmp().c_str(), 1);
    ::unsetenv("TEMP");
    ::unsetenv("TMP");
}

void Scratch::TearDown() {
    if (sessionBefore_)
        ::setenv("XDG_RUNTIME_DIR", sessionBefore_->c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
    // HasFailure also counts failures from SetUp; the error_code keeps a failed removal from
    // throwing.
    if (!HasFailure()) {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
}

fs::path Scratch::sessionFolder() const {
    // ZETTORY_RUNTIME is unset, so it no longer names the scratch run folder; TearDown leaves it
    // unset, and the next SetUp sets it again.
    fs::path session = dir_ / "sitzung";
    fs::create_directories(session);
    // replace sets exactly owner read, write and execute, dropping any group or other bits.
    fs::permissions(session, fs::perms::owner_all, fs::perm_options::replace);
    ::unsetenv("ZETTORY_RUNTIME");
    ::setenv("XDG_RUNTIME_DIR", session.c_str(), 1);
    return session;
}

fs::path Scratch::binDir() {
    const char* bin = std::getenv("ZETTORY_TEST_BIN");
    // When ZETTORY_TEST_BIN is unset, this gives an empty path, so paths built on it come out
    // relative.
    return bin ? fs::path(bin) : fs::path();
}

}  // namespace zt::test
