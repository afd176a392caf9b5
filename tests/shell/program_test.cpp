// The main program as a whole process: how it ends. A stop (the stop tool,
// a signal of the system) ends it also while a box or a dialog of its
// start-up is open; it leaves neither its socket nor its private temporary
// folder behind; a program that files one message or an archive tree is not
// ended by the stop tool.
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zettory/platform/registry.h"
#include "zettory/test/program.h"
#include "zettory/test/scratch.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using zt::test::hoerend;
using zt::test::Programm;

const std::string Austausch = "C:\\Brisel\\ARCHIVE\\BENUTZER\\Austausch";

class ZettoryProgramm : public zt::test::Scratch {
protected:
    void SetUp() override {
        Scratch::SetUp();
        if (!fs::exists(bin("zettory"))) GTEST_SKIP() << "the main program is not built";
    }
    static fs::path bin(const char* name) { return binDir() / name; }
    std::string werkzeug(std::vector<std::string> args) {
        std::string out;
        fs::remove(dir() / "ztstandin.out");
        EXPECT_EQ(zt::test::laufe(bin("ztstandin"), std::move(args), dir() / "ztstandin.out", &out), 0) << out;
        return out;
    }
    std::unique_ptr<Programm> zettory(std::vector<std::string> args) {
        return std::make_unique<Programm>(bin("zettory"), std::move(args), dir() / "zettory.out");
    }
    // An archive client that answers; with a logged-on user or without.
    void eloWelt(bool angemeldet) {
        werkzeug({"elo-client", "professional"});
        if (angemeldet) werkzeug({"elo-anmelden", "Anna"});
        auto key = zt::platform::fileRegistry()->openKey("Software\\Kelvorn\\zettory", true);
        key->writeInteger("TimerInt", 600000);
    }
    // One SMS in an archive of the server; its id.
    std::string nachrichtWelt() {
        eloWelt(true);
        werkzeug({"server-archiv", "100", "Austausch"});
        const std::string out = werkzeug({"server-text", "sms", Austausch, "+49 170 1", "Anna", "Rückruf", "Bitte"});
        const auto von = out.find("C:\\"), bis = out.find(" zugestellt");
        EXPECT_NE(von, std::string::npos) << out;
        return out.substr(von, bis - von);
    }
    bool markiert() { return werkzeug({"server-eintraege", Austausch}).find("Marke=16") != std::string::npos; }
    // Nothing left: neither the socket nor the private temporary folder.
    void nichtsZurueck() {
        EXPECT_TRUE(hoerend(0, 1s));
        for (const auto& e : fs::directory_iterator(tmp()))
            EXPECT_NE(e.path().filename().string().rfind("zettory", 0), 0u) << e.path();
    }
};

TEST_F(ZettoryProgramm, AStopEndsAProgramThatShowsABoxOfItsStartUp) {
    // No user logged on at the archive client: the start-up tells so in a
    // box, before the program's loop runs, and nobody is there to click.
    const struct {
        const char* name;
        bool signal;
    } stopps[] = {{"ztend", false}, {"SIGTERM", true}};
    eloWelt(false);
    for (const auto& s : stopps) {
        SCOPED_TRACE(s.name);
        auto p = zettory({"/T"});
        ASSERT_TRUE(hoerend(1));
        EXPECT_FALSE(p->ende(300ms)) << p->ausgabe();
        if (s.signal) {
            p->signal(SIGTERM);
        } else {
            EXPECT_EQ(zt::test::laufe(bin("ztend"), {}, dir() / "ztend.out"), 0);
        }
        EXPECT_EQ(p->ende(15s), 0) << p->ausgabe();
        nichtsZurueck();
    }
}

TEST_F(ZettoryProgramm, EndSignalsEndATimerProgramAsBeendenDoes) {
    eloWelt(true);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        auto p = zettory({"/T"});
        ASSERT_TRUE(hoerend(1));
        p->signal(signal);
        EXPECT_EQ(p->ende(15s), 0) << p->ausgabe();
        nichtsZurueck();
    }
}

TEST_F(ZettoryProgramm, ASingleMessageOrStructureProgramOutlivesTheStopToolAndEndsOnASignal) {
    const std::string nachricht = nachrichtWelt();
    // Each waits in its Qt dialog (filing options; structure options) for a
    // user who never comes.
    const std::vector<std::vector<std::string>> aufrufe = {{nachricht}, {"/S", Austausch}};
    for (const auto& aufruf : aufrufe) {
        SCOPED_TRACE(aufruf.front());
        auto p = zettory(aufruf);
        ASSERT_TRUE(hoerend(1));
        EXPECT_EQ(zt::test::laufe(bin("ztend"), {}, dir() / "ztend.out"), 0);
        EXPECT_FALSE(p->ende(1s)) << p->ausgabe();
        // The dialog is closed as by "&Abbrechen": nothing filed, nothing marked.
        p->signal(SIGTERM);
        EXPECT_EQ(p->ende(15s), 0) << p->ausgabe();
        nichtsZurueck();
        EXPECT_FALSE(markiert());
    }
    // The same message, filed without a dialog: the world files it.
    auto p = zettory({"/H", nachricht});
    EXPECT_EQ(p->ende(15s), 0) << p->ausgabe();
    EXPECT_TRUE(markiert());
}

}  // namespace
