// A power cut at any sync point of a run: the sync calls of one run of
// "zettory /T" over a small world are recorded (sync_recorder.cpp), the state
// a cut right after each of them leaves is rebuilt under a strict POSIX file
// system and under ext4's ordered mode (cut_states.h), and a clean run on
// that state must end as a run without a cut: every message marked with all
// its documents, each document's file there, no document twice but for one
// left in the postbox, and no private folder of the program left behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cut_states.h"
#include "zettory/common/types.h"
#include "zettory/platform/registry.h"
#include "zettory/server/server_access.h"
#include "zettory/standin/elo/elo_standin.h"
#include "zettory/standin/server_store.h"
#include "zettory/test/program.h"
#include "zettory/test/scratch.h"

namespace zt::test::cut {
namespace {

namespace fs = std::filesystem;
namespace se = zt::standin::elo;

// Points the stand-in world, the temporary folder and the runtime folder at
// a world below `root` ("home" and "tmp"; the runtime folder lies beside it,
// as a power cut empties it).
void enter(const fs::path& root) {
    ::setenv("ZETTORY_HOME", (root / "welt" / "home").c_str(), 1);
    ::setenv("TMPDIR", (root / "welt" / "tmp").c_str(), 1);
    ::setenv("ZETTORY_RUNTIME", (root / "run").c_str(), 1);
}

// An e-mail with two attachments and a fax in an exchange archive, a sent
// e-mail, an archive client with a logged-on user and a folder, and the
// settings that let "/T" make one run and end; e-mails filed in `mode`.
std::vector<std::int64_t> makeWorld(const fs::path& root, std::int32_t mode) {
    fs::create_directories(root / "welt" / "home");
    fs::create_directories(root / "welt" / "tmp");
    enter(root);
    standin::ServerStore server;
    se::EloStore elo;
    elo.setClient(se::Client::Professional);
    elo.logOn("Anna");
    const std::int32_t folder = elo.addFolder(se::RootId, "Ablage");
    const std::string exchange = server.createArchive(server.specialArchive(standin::kInbox)->id, "Austausch").id;

    standin::MessageIn offer;
    offer.subject = "Angebot";
    offer.srFrom = "kunde@example.org";
    offer.srTo = "benutzer@example.org";
    offer.to = {"benutzer@example.org"};
    offer.content = "Hallo";
    offer.statusTime = "14.12.2026 09:30:00";
    for (const char* name : {"a.pdf", "b.pdf"}) {
        standin::AttachmentIn a;
        a.fileName = name;
        a.data = std::string("Inhalt von ") + name;
        offer.attachments.push_back(a);
    }
    standin::MessageIn fax;
    fax.type = standin::kFax;
    fax.subject = "Fax";
    fax.srFrom = "+49 30 1234";
    fax.srTo = "Benutzer";
    fax.storedFile = "II*";
    fax.statusTime = "14.12.2026 09:31:00";
    standin::MessageIn answer = offer;
    answer.subject = "Antwort";
    answer.srFrom = "benutzer@example.org";
    answer.srTo = "kunde@example.org";
    answer.to = {"kunde@example.org"};
    answer.attachments.resize(1);
    std::vector<std::int64_t> messages = {server.deliver(exchange, offer), server.deliver(exchange, fax),
                                                server.deliver(server.specialArchive(standin::kSentItems)->id, answer)};

    auto registry = platform::fileRegistry();
    auto key = [&](const std::string& name) {
        return registry->openKey("Software\\Kelvorn\\zettory" + (name.empty() ? "" : "\\" + name), true);
    };
    auto text = [](const char* t) {
        platform::RegValue v;
        v.text = t;
        return v;
    };
    key("")->writeValue("useExchangeFolder", text("1"));
    key("")->writeValue("useOutbox", text("1"));
    key("")->writeValue("useWv", text("0"));
    key("")->writeInteger("TimerInt", 0);
    key("exchange")->writeValue("Source", text(exchange.c_str()));
    key("exchange")->writeInteger("stdDest", folder);
    for (const char* type : {"email", "fax", "outbox"}) {
        key(type)->writeInteger("stdDest", folder);
        key(type)->writeValue("HTML", text("0"));
    }
    key("email")->writeInteger("stdMethod", mode);
    key("outbox")->writeInteger("stdMethod", mode);
    return messages;
}

// What a world holds after a run, read through the stand-ins.
struct Outcome {
    std::map<std::string, int> byTitle;       // documents by title
    std::vector<std::string> withoutFile;     // documents whose file is missing or empty
    std::vector<std::int64_t> unmarked;       // messages not marked archived
    std::vector<std::string> privateFolders;  // the program's folders left behind
    std::size_t inPostbox = 0;
};

Outcome outcomeOf(const fs::path& root, const std::vector<std::int64_t>& messages) {
    enter(root);
    Outcome o;
    standin::ServerStore server;
    se::EloStore elo;
    auto s = elo.db().prepare("SELECT id FROM objects WHERE folder = 0");
    while (s.step()) {
        const auto doc = *elo.object(static_cast<std::int32_t>(s.integer(0)));
        ++o.byTitle[doc.shortName];
        std::error_code ec;
        if (!fs::is_regular_file(elo.documentPath(doc), ec) || fs::file_size(elo.documentPath(doc), ec) == 0)
            o.withoutFile.push_back(doc.shortName);
    }
    o.inPostbox = elo.postbox().size();
    for (auto item : messages)
        if (server.item(item)->symNumber != server::ArchiviertMarker) o.unmarked.push_back(item);
    for (const auto& folder : {root / "welt" / "tmp", root / "welt" / "home" / "server" / "eml"}) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec))
            if (e.path().filename().string().starts_with("zettory-")) o.privateFolders.push_back(e.path());
    }
    return o;
}

class PowerCut : public Scratch, public ::testing::WithParamInterface<std::int32_t> {
protected:
    void SetUp() override {
        Scratch::SetUp();
#ifdef ZT_UNDER_SANITIZERS
        GTEST_SKIP() << "the recorder is not loaded into programs built with the sanitizers";
#endif
        if (!fs::exists(binDir() / "zettory")) GTEST_SKIP() << "zettory is not built";
    }
    // "zettory /T" to its end in the world below root; its exit code.
    static int runClean(const fs::path& root, const std::string& name) {
        enter(root);
        return laufe(binDir() / "zettory", {"/T"}, root / (name + ".out"));
    }
};

TEST_P(PowerCut, AtAnySyncPointOfARunACleanRunEndsAsIfNoCutHadBeen) {
    const fs::path start = dir() / "start";
    const auto messages = makeWorld(start, GetParam());

    // The run without a cut, its sync calls recorded.
    const fs::path recorded = dir() / "aufnahme", log = dir() / "log";
    fs::copy(start, recorded, fs::copy_options::recursive);
    fs::create_directories(log);
    ::setenv("ZT_SYNC_WORLD", (recorded / "welt").c_str(), 1);
    ::setenv("ZT_SYNC_LOG", log.c_str(), 1);
    ::setenv("LD_PRELOAD", ZT_SYNC_RECORDER, 1);
    const int recordedRun = runClean(recorded, "lauf");
    for (const char* name : {"LD_PRELOAD", "ZT_SYNC_WORLD", "ZT_SYNC_LOG"}) ::unsetenv(name);
    ASSERT_EQ(recordedRun, 0);
    const Outcome expected = outcomeOf(recorded, messages);
    ASSERT_TRUE(expected.unmarked.empty());
    ASSERT_EQ(expected.inPostbox, 0u);

    const Recording recording(log);
    ASSERT_GT(recording.syncs(), 0u);
    if (!recording.tellsFilesApart()) GTEST_SKIP() << "the file system of the test folder keeps no birth times";
    std::set<std::string> seen;
    std::size_t states = 0;
    for (std::size_t k = 1; k <= recording.syncs(); ++k)
        for (const Model model : {Model::StrictPosix, Model::Ext4Ordered}) {
            const Tree cut = recording.afterCut(k, model);
            // Cuts that leave the same state need one clean run between them.
            if (!seen.insert(fingerprint(cut)).second) continue;
            const std::string name = std::string(model == Model::StrictPosix ? "posix-" : "ext4-") + std::to_string(k);
            SCOPED_TRACE("cut after sync " + std::to_string(k) + " of " + std::to_string(recording.syncs()) +
                         (model == Model::StrictPosix ? ", strict POSIX" : ", ext4 ordered"));
            const fs::path root = dir() / name;
            recording.write(cut, root / "welt");
            EXPECT_EQ(runClean(root, "danach"), 0);
            const Outcome after = outcomeOf(root, messages);
            EXPECT_TRUE(after.unmarked.empty()) << after.unmarked.size() << " messages left unfiled";
            EXPECT_TRUE(after.withoutFile.empty()) << after.withoutFile.front() << " has no file";
            EXPECT_TRUE(after.privateFolders.empty()) << after.privateFolders.front() << " is left";
            int extra = 0;
            for (const auto& [title, count] : expected.byTitle) {
                const auto found = after.byTitle.find(title);
                const int now = found == after.byTitle.end() ? 0 : found->second;
                EXPECT_GE(now, count) << title;
                extra += now - count;
            }
            EXPECT_LE(extra, 1) << "documents filed twice";
            EXPECT_LE(after.inPostbox, 1u);
            EXPECT_EQ(after.byTitle.size(), expected.byTitle.size());
            ++states;
            if (!HasFailure()) fs::remove_all(root);
        }
    std::cout << recording.syncs() << " sync calls, " << states << " states after a cut\n";
}

std::string modeName(const ::testing::TestParamInfo<std::int32_t>& mode) {
    return "Modus" + std::to_string(mode.param);
}

INSTANTIATE_TEST_SUITE_P(Modes, PowerCut,
                         ::testing::Values(common::anhangModus::MitStempel, common::anhangModus::AlsLinks,
                                           common::anhangModus::AlsEml),
                         modeName);

}  // namespace
}  // namespace zt::test::cut
