#include "zettory/platform/home.h"

#include <fstream>

#include <gtest/gtest.h>

#include "zettory/platform/env.h"
#include "zettory/test/scratch.h"

using namespace zt::platform;
namespace fs = std::filesystem;

namespace {

class Home : public zt::test::Scratch {
protected:
    void TearDown() override {
        setCurrentEnvironment(nullptr);
        Scratch::TearDown();
    }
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
    fs::permissions(session, fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(open);
    fs::permissions(open, fs::perms::owner_all | fs::perms::others_exec, fs::perm_options::replace);
    const fs::path fallback = user + "/.local/share/zettory/run";
    const struct { const char* xdg; fs::path runtime; } cases[] = {
        {session.c_str(), session + "/zettory"},
        {open.c_str(), fallback},               // others may enter it
        {"relative/run", fallback},             // not a valid runtime folder
        {missing.c_str(), fallback},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdg);
        setCurrentEnvironment(fixedEnvironment({{"HOME", user.c_str()}, {"XDG_RUNTIME_DIR", c.xdg}}));
        // Where it is, without making anything.
        EXPECT_EQ(runtimeFolderLocation(), c.runtime);
        EXPECT_FALSE(fs::exists(c.runtime));
        EXPECT_EQ(runtimeFolder(), c.runtime);
        EXPECT_EQ(mode(c.runtime), fs::perms::owner_all);
        // The locks stay with the home: they hold for all who work on it.
        EXPECT_EQ(lockFolder(), fallback);
        fs::remove_all(c.runtime);
        fs::remove_all(fallback);
    }
    // The chosen one comes first.
    setCurrentEnvironment(fixedEnvironment({{"XDG_RUNTIME_DIR", session.c_str()}, {"ZETTORY_RUNTIME", at("rt").c_str()}}));
    EXPECT_EQ(runtimeFolderLocation(), at("rt"));
}

TEST_F(Home, SubfoldersAreCreatedPrivateOnFirstUse) {
    fs::path elo = homeSubfolder("elo");
    EXPECT_EQ(elo, home() / "elo");
    EXPECT_EQ(mode(elo), fs::perms::owner_all);
    EXPECT_EQ(homeSubfolder("elo"), elo);
}

TEST_F(Home, AFileInTheWayIsAnError) {
    std::ofstream(home() / "server") << "x";
    EXPECT_THROW(homeSubfolder("server"), fs::filesystem_error);
}

}  // namespace
