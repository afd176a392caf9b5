#include <gtest/gtest.h>

#include "elo_fixture.h"
#include "zettory/common/settings.h"
#include "zettory/test/recording_ui.h"

using namespace zt::text::literals;

namespace zt::elo::test {
namespace {

using Connection = EloTest;

// The fixture logs on a professional client, so the first answer is 1, switching to office gives 2
// and logging off gives 0. With nobody logged on, connecting with true fails without a message,
// while connecting with false records exactly one request to start the client.
TEST_F(Connection, LogOnAndOffDecideWhichClientTheSystemFinds) {
    EXPECT_EQ(zt::common::gibEloClient(), 1);
    store->setClient(se::Client::Office);
    EXPECT_EQ(zt::common::gibEloClient(), 2);
    store->logOff();
    EXPECT_EQ(zt::common::gibEloClient(), 0);

    ObjectPtr elo;
    EXPECT_FALSE(verbindeElo(elo, true));
    EXPECT_TRUE(ui->messages().empty());
    EXPECT_FALSE(verbindeElo(elo, false));
    EXPECT_EQ(ui->messages(), std::vector<std::string>{"Bitte starten Sie ELO"});
}

// A registry that cannot be read is named as such: the user is not sent to
// start a client that may well be running.
TEST_F(Connection, AnUnreadableRegistryIsNamedNotAMissingClient) {
    // The working registry is kept so it can be put back at the end. The rules make opening both
    // client keys fail, and the message names the key that could not be opened instead of asking
    // for a start.
    const auto echt = zt::platform::currentRegistry();
    zt::platform::RegistryFaults regeln;
    regeln.failOpen = {std::string(zt::common::EloProfessionalSchluessel), std::string(zt::common::EloOfficeSchluessel)};
    zt::platform::setCurrentRegistry(zt::platform::faultyRegistry(echt, regeln));
    ObjectPtr elo;
    EXPECT_FALSE(verbindeElo(elo, false));
    EXPECT_EQ(ui->messages(),
              std::vector<std::string>{"Die Registrierung kann nicht gelesen werden, daher ist nicht bekannt, ob ELO "
                                       "läuft:\n\rDer Schlüssel Software\\ELO Digital\\Elo32.1\\Options kann "
                                       "nicht geöffnet werden."_w});
    zt::platform::setCurrentRegistry(echt);
}

// istProfessional is set by the connect from the active client: true for the professional store
// the fixture starts with, false after switching to office, with no message either time.
TEST_F(Connection, ChoosesTheProgIdOfTheActiveClient) {
    ObjectPtr elo;
    ASSERT_TRUE(verbindeElo(elo, false));
    EXPECT_TRUE(istProfessional);
    store->setClient(se::Client::Office);
    ASSERT_TRUE(verbindeElo(elo, false));
    EXPECT_FALSE(istProfessional);
    EXPECT_TRUE(ui->messages().empty());
}

TEST_F(Connection, ClientThatDoesNotRunAsksToStartIt) {
    // The registry names the professional client, but only office runs.
    store->setClient(se::Client::Office);
    // The value goes into the in-memory registry the fixture installs, so it lasts only for this
    // test.
    zt::platform::currentRegistry()->openKey("Software\\ELO Digital\\Elo32.1\\Options", true)->writeString("ActiveUser", "Anna");
    ObjectPtr elo;
    EXPECT_FALSE(verbindeElo(elo, false));
    EXPECT_FALSE(istProfessional);
    EXPECT_EQ(ui->messages(), std::vector<std::string>{"Bitte starten Sie ELO"});
}

TEST_F(Connection, LogonTest) {
    struct Case {
        const char* name;
        std::optional<int> entryId;      // GetEntryId(-1) answer, nullopt: throw
        std::optional<int> selectView;   // SelectView(0) answer, nullopt: throw
        bool expected;
    };
    // Each case scripts GetEntryId(-1) and SelectView(0). A current object (4) counts as logged
    // on, and so does answering -1 there but 0 for the view. -1 from both means nobody is logged
    // on. A throwing GetEntryId fails the check although SelectView would answer 1.
    const Case cases[] = {
        {"current object", 4, -1, true},
        {"no current object but a view", -1, 0, true},
        {"nobody logged on", -1, -1, false},
        {"error during the test", std::nullopt, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rules and messages of the previous case are dropped, so each case sees only its own
        // answers.
        zt::standin::clearFaultRules(store->db());
        ui = std::make_shared<zt::platform::RecordingUi>();
        zt::platform::setUi(ui);
        if (c.entryId) answer("GetEntryId", *c.entryId, std::vector<std::string>{"-1"});
        else fail("GetEntryId");
        if (c.selectView) answer("SelectView", *c.selectView, std::vector<std::string>{"0"});
        ObjectPtr elo;
        EXPECT_EQ(verbindeElo(elo, false), c.expected);
        EXPECT_TRUE(elo);  // kept by the caller also when nobody is logged on
        if (!c.expected) EXPECT_EQ(ui->messages(), std::vector<std::string>{"Bitte melden Sie sich an ELO an"});
        else EXPECT_TRUE(ui->messages().empty());
    }
}

TEST_F(Connection, VersionCheck) {
    const std::string office = "Ihre ELO-Version ist mit dieser Version von zettory nicht kompatibel.\n\rBitte führen Sie ein Update auf ELO office 5.00.224 oder neuer durch."_w;
    const std::string professional = "Ihre ELO-Version ist mit dieser Version von zettory nicht kompatibel.\n\rBitte führen Sie ein Update auf ELO professional 3.00.402 oder neuer durch."_w;
    struct Case {
        se::Client client;
        long long version;
        bool silent;
        bool expected;
        std::string message;
    };
    // Worked limits: for office 500223 fails and 500224 passes, and for professional 300393 fails
    // and 300394 passes. The office failure is shown even with silent true, while the professional
    // one is shown only with silent false.
    const Case cases[] = {
        {se::Client::Office, 500223, true, false, office},  // shown even when silent
        {se::Client::Office, 500224, true, true, ""},
        {se::Client::Professional, 300393, true, false, ""},
        {se::Client::Professional, 300393, false, false, professional},
        {se::Client::Professional, 300394, false, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        ui = std::make_shared<zt::platform::RecordingUi>();
        zt::platform::setUi(ui);
        store->setClient(c.client);
        store->setVersion(c.version);
        ObjectPtr elo = connect();
        EXPECT_EQ(pruefeEloVersion(elo, c.silent), c.expected);
        if (c.message.empty()) EXPECT_TRUE(ui->messages().empty());
        else EXPECT_EQ(ui->messages(), std::vector<std::string>{c.message});
    }
}

TEST_F(Connection, VersionErrorIsAFailureWithMessageUnlessSilent) {
    ObjectPtr elo = connect();
    // A throwing Version member fails the check both ways; silent true suppresses the generic
    // access-error message.
    fail("Version");
    EXPECT_FALSE(pruefeEloVersion(elo, true));
    EXPECT_TRUE(ui->messages().empty());
    EXPECT_FALSE(pruefeEloVersion(elo, false));
    EXPECT_EQ(ui->messages(), std::vector<std::string>{"Fehler beim Zugriff auf ELO"});
}

TEST_F(Connection, EditDialogSequenceAndProbes) {
    ObjectPtr elo = connect();
    // The scripted states answer successive probes in order: 1, 1, 0 gives open, open, closed.
    // Once EditDlgActive and GetArcName throw, the dialog probe says open and the reachability
    // probe says false.
    store->setEditDialogStates({1, 1, 0});
    EXPECT_TRUE(eloDialogOffen(elo));
    EXPECT_TRUE(eloDialogOffen(elo));
    EXPECT_FALSE(eloDialogOffen(elo));
    EXPECT_FALSE(eloDialogOffen(elo));  // the last state stays
    EXPECT_TRUE(eloErreichbar(elo));

    fail("EditDlgActive");
    fail("GetArcName");
    EXPECT_TRUE(eloDialogOffen(elo));  // an ELO that cannot be asked counts as busy
    EXPECT_FALSE(eloErreichbar(elo));
}

TEST_F(Connection, PostboxLineOutsideThePostboxViewTouchesNothing) {
    ObjectPtr elo = connect();
    // View 1 is not the postbox view, so the line is -1 and the reselect does nothing, which the
    // call log shows by the absent UnselectAllPostBoxLines.
    store->setView(1);
    EXPECT_EQ(gibPostboxZeile(elo), -1);
    waehlePostboxZeile(elo, 1);
    EXPECT_FALSE(called("UnselectAllPostBoxLines"));
}

TEST_F(Connection, PostboxLineFoundAndSelectedAgain) {
    ObjectPtr elo = connect();
    // Three files are put into the postbox, each after PrepareObjectEx, so the postbox view has
    // three lines.
    for (int i = 0; i < 3; ++i) {
        auto f = file("p" + std::to_string(i) + ".txt");
        elo->call("PrepareObjectEx", {0, 254, 0});
        ASSERT_EQ(elo->call("AddPostboxFile", {zt::automation::LocalPath{f}}).asInteger(), 1);
    }
    store->setView(3);
    EXPECT_TRUE(istPostboxAnsicht(elo));
    EXPECT_EQ(gibPostboxZeile(elo), -1);  // nothing selected: past the last line

    // The user's line keeps the focus when the selection is cleared.
    store->selectPostboxLine(2);
    EXPECT_EQ(gibPostboxZeile(elo), 2);
    EXPECT_TRUE(store->selectedPostboxLines().empty());
    waehlePostboxZeile(elo, 2);
    EXPECT_EQ(store->selectedPostboxLines(), std::vector<std::int32_t>{2});
    EXPECT_TRUE(called("SelectPostBoxLine(-2)"));

    // Whatever else a client answers for a line counts as not selected.
    answer("PostBoxLineSelected", 5, std::vector<std::string>{"0"});
    answer("PostBoxLineSelected", 1, std::vector<std::string>{"1"});
    EXPECT_EQ(gibPostboxZeile(elo), 1);
    zt::standin::clearFaultRules(store->db());
    fail("PostBoxLineSelected");
    EXPECT_EQ(gibPostboxZeile(elo), -1);
}

TEST_F(Connection, PostboxScanEndsForAClientThatNeverSaysLastLine) {
    // In-memory rules: this client is asked a hundred thousand times.
    auto policy = std::make_shared<zt::automation::MemoryFaultPolicy>();
    FaultRule r;
    r.member = "PostBoxLineSelected";
    r.action = FaultRule::Action::Return;
    r.result = 0;
    policy->add(r);
    ObjectPtr elo = zt::automation::withFaults(se::makeEloClient(store), policy);
    store->setView(3);
    EXPECT_EQ(gibPostboxZeile(elo), -1);
}

TEST_F(Connection, Delimiter) {
    ObjectPtr elo = connect();
    // The default comes back when the store's text is blank or empty and when LookupDelimiter
    // throws; a slash is taken as given.
    EXPECT_EQ(gibTrenner(elo), '\xBF');
    const std::pair<const char*, char> cases[] = {{"/", '/'}, {" ", '\xBF'}, {"", '\xBF'}};
    for (auto [text, expected] : cases) {
        store->setDelimiterText(text);
        EXPECT_EQ(gibTrenner(elo), expected) << text;
    }
    fail("LookupDelimiter");
    EXPECT_EQ(gibTrenner(elo), '\xBF');
}

TEST(LetzterTeil, Cases) {
    const char d = '\xBF';
    // A trailing delimiter is dropped before the split, and a delimiter only at the start does not
    // split. Empty input throws RangeError. 255 characters plus delimiter plus "7" (257 in all)
    // still work, but one character more throws.
    EXPECT_EQ(letzterTeil("\xBF" "12\xBF" "345\xBF", d), "345");
    EXPECT_EQ(letzterTeil("345", d), "345");
    EXPECT_EQ(letzterTeil("\xBF" "345", d), "\xBF" "345");
    EXPECT_EQ(letzterTeil("a/b/c", '/'), "c");
    EXPECT_THROW(letzterTeil("", d), zt::automation::RangeError);
    EXPECT_EQ(letzterTeil(std::string(255, 'x') + "\xBF" "7", d), "7");
    EXPECT_THROW(letzterTeil(std::string(256, 'x') + "\xBF" "7", d), zt::automation::RangeError);
}

}  // namespace
}  // namespace zt::elo::test
