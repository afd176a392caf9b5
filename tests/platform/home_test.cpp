/*
 * Tests how the home, runtime and lock folders are chosen from the environment and made on use.
 * Each test installs a fixed environment with setCurrentEnvironment, then checks what the lookups
 * return and the mode of any folder they create. A fixed environment replaces the whole
 * environment, so a variable it does not list is treated as unset. runtimeFolderLocation only
 * computes a path, while runtimeFolder and homeSubfolder create the folder with mode 0700.
 */
#include "zettory/platform/home.h"

#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "zettory/platform/env.h"
#include "zettory/test/scratch.h"

using namespace zt::platform;
namespace fs = std::filesystem;

namespace {

class Home : public zt::test::Scratch {
protected:
    // The installed environment is reset to nullptr before the scratch folder goes, so no later
    // test inherits this test's variables.
    void TearDown() override {
        setCurrentEnvironment(nullptr);
        Scratch::TearDown();
    }
    // Only the permission bits are compared; masking with perms::all drops the sticky, setuid and
    // setgid bits.
    static fs::perms mode(const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; }
    std::string at(const char* sub) const { return (dir() / sub).string(); }
};

TEST_F(Home, TheVariablesChooseTheFolders) {
    EXPECT_EQ(homeFolder(), home());
    EXPECT_EQ(runtimeFolder(), runtime());
    EXPECT_TRUE(fs::is_directory(runtime()));
    EXPECT_EQ(mode(runtime()), fs::perms::owner_all);
}

TEST_F(Home, FallsBackToTheUsersDataFolder) {
    const std::string xdg = at("xdg"), user = at("user"), home2 = at("h2");
    // The cases show the order of precedence. A non-empty ZETTORY_HOME wins. An empty one falls
    // back to XDG_DATA_HOME/zettory. A relative XDG_DATA_HOME is skipped in favour of
    // HOME/.local/share/zettory. ZETTORY_RUNTIME moves only the runtime folder, which otherwise is
    // the home's "run".
    const struct { std::shared_ptr<Environment> env; fs::path home; fs::path runtime; } cases[] = {
        {fixedEnvironment({{"ZETTORY_HOME", home2.c_str()}, {"XDG_DATA_HOME", xdg.c_str()}}), home2, home2 + "/run"},
        {fixedEnvironment({{"ZETTORY_HOME", ""}, {"XDG_DATA_HOME", xdg.c_str()}, {"HOME", user.c_str()}}),
         xdg + "/zettory", xdg + "/zettory/run"},
        {fixedEnvironment({{"XDG_DATA_HOME", "relative/ignored"}, {"HOME", user.c_str()}}),
         user + "/.local/share/zettory", user + "/.local/share/zettory/run"},
        {fixedEnvironment({{"HOME", user.c_str()}, {"ZETTORY_RUNTIME", at("rt").c_str()}}),
         user + "/.local/share/zettory", at("rt")},
    };
    for (const auto& c : cases) {
        setCurrentEnvironment(c.env);
        EXPECT_EQ(homeFolder(), c.home);
        EXPECT_EQ(runtimeFolder(), c.runtime);
        EXPECT_EQ(lockFolder(), c.runtime);
        EXPECT_EQ(mode(c.home), fs::perms::owner_all) << c.home;
        EXPECT_EQ(mode(c.runtime), fs::perms::owner_all) << c.runtime;
    }
}

TEST_F(Home, TheRuntimeFolderIsTheSessionsWhenItIsPrivate) {
    const std::string user = at("user"), session = at("session"), open = at("open"), missing = at("missing");
    fs::create_directories(session);
    // A session folder counts only if it is private: session is exactly 0700, while open adds
    // others_exec.
    fs::permissions(session, fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(open);
    fs::permissions(open, fs::perms::owner_all | fs::perms::others_exec, fs::perm_options::replace);
    const fs::path fallback = user + "/.local/share/zettory/run";
    const struct { const char* xdg; bool session; } cases[] = {
        {session.c_str(), true},
        {open.c_str(), false},          // others may enter it
        {"relative/run", false},        // not a valid runtime folder
        {missing.c_str(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdg);
        setCurrentEnvironment(fixedEnvironment({{"HOME", user.c_str()}, {"XDG_RUNTIME_DIR", c.xdg}}));
        // Where it is, without making anything.
        const fs::path runtime = runtimeFolderLocation();
        if (c.session) {
            EXPECT_EQ(runtime.parent_path(), session);
            EXPECT_TRUE(runtime.filename().string().starts_with("zettory-")) << runtime;
        } else {
            EXPECT_EQ(runtime, fallback);
        }
        // The location must not exist yet. The remove_all calls at the end of each pass keep that
        // true for the next case.
        EXPECT_FALSE(fs::exists(runtime));
        EXPECT_EQ(runtimeFolder(), runtime);
        EXPECT_EQ(mode(runtime), fs::perms::owner_all);
        // The locks stay with the home: they hold for all who work on it.
        EXPECT_EQ(lockFolder(), fallback);
        fs::remove_all(runtime);
        fs::remove_all(fallback);
    }
    // The chosen one comes first.
    setCurrentEnvironment(fixedEnvironment({{"XDG_RUNTIME_DIR", session.c_str()}, {"ZETTORY_RUNTIME", at("rt").c_str()}}));
    EXPECT_EQ(runtimeFolderLocation(), at("rt"));
}

// Two homes of one user in one session (a demo world beside the real one)
// meet their own programs only; a home reached by another path is the same.
TEST_F(Home, EachHomeHasItsOwnFolderInTheSessionsRuntimeFolder) {
    const std::string session = at("session"), eins = at("eins"), zwei = at("zwei"), link = at("link");
    fs::create_directories(session);
    fs::permissions(session, fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(eins);
    fs::create_directory_symlink(eins, link);
    // Each call replaces the environment, so only the home differs between the locations compared.
    auto ort = [&](const std::string& home) {
        setCurrentEnvironment(
            fixedEnvironment({{"ZETTORY_HOME", home.c_str()}, {"XDG_RUNTIME_DIR", session.c_str()}}));
        return runtimeFolderLocation();
    };
    const fs::path erster = ort(eins);
    EXPECT_EQ(erster.parent_path(), session);
    EXPECT_NE(ort(zwei), erster);
    EXPECT_EQ(ort(zwei).parent_path(), session);
    // The symlink and its target give the same subfolder, so the name follows the resolved home,
    // not the path as written.
    EXPECT_EQ(ort(link), erster);
    EXPECT_EQ(ort(eins), erster);
}

// A home's subfolder that was made beforehand and cannot be used leaves the
// programs of that home in the home's own folder, senders and listeners
// alike.
TEST_F(Home, AnUnusableSessionSubfolderFallsBackToTheHomesOwn) {
    // eigen is a private folder, so the symlink case fails because unter is a link, not because of
    // the mode of its target.
    const std::string session = at("session"), eigen = at("eigen");
    fs::create_directories(session);
    fs::permissions(session, fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(eigen);
    fs::permissions(eigen, fs::perms::owner_all, fs::perm_options::replace);
    setCurrentEnvironment(fixedEnvironment({{"ZETTORY_HOME", home().c_str()}, {"XDG_RUNTIME_DIR", session.c_str()}}));
    const fs::path unter = runtimeFolderLocation();
    ASSERT_EQ(unter.parent_path(), session);
    const struct {
        const char* name;
        std::function<void()> anlegen;
    } cases[] = {
        {"open to others",
         [&] {
             // Exactly one group bit more than 0700 is enough to refuse the folder.
             fs::create_directory(unter);
             fs::permissions(unter, fs::perms::owner_all | fs::perms::group_exec, fs::perm_options::replace);
         }},
        {"a link to a private folder", [&] { fs::create_directory_symlink(eigen, unter); }},
        {"a file", [&] { std::ofstream(unter) << "x"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.anlegen();
        EXPECT_EQ(runtimeFolderLocation(), home() / "run");
        EXPECT_EQ(runtimeFolder(), home() / "run");
        EXPECT_EQ(mode(home() / "run"), fs::perms::owner_all);
        // Removing unter (for a link, only the link) and the home's run folder lets each case
        // start clean.
        fs::remove(unter);
        fs::remove_all(home() / "run");
    }
    // With nothing left in the way, the session subfolder is chosen again: the fallback is decided
    // on each call, not remembered.
    EXPECT_EQ(runtimeFolderLocation(), unter);
}

TEST_F(Home, SubfoldersAreCreatedPrivateOnFirstUse) {
    fs::path elo = homeSubfolder("elo");
    EXPECT_EQ(elo, home() / "elo");
    EXPECT_EQ(mode(elo), fs::perms::owner_all);
    // A second call finds the folder that already exists and returns the same path without
    // failing.
    EXPECT_EQ(homeSubfolder("elo"), elo);
}

TEST_F(Home, AFileInTheWayIsAnError) {
    std::ofstream(home() / "server") << "x";
    // An existing regular file under the name is not replaced but raises filesystem_error.
    EXPECT_THROW(homeSubfolder("server"), fs::filesystem_error);
}

}  // namespace
