#include <gtest/gtest.h>

#include <algorithm>

#include "elo_fixture.h"
#include "zettory/platform/clock.h"
#include "zettory/server/server_access.h"
#include "zettory/standin/server.h"
#include "zettory/standin/server_store.h"

using namespace zt::text::literals;

namespace zt::elo::test {
namespace {

class FollowUps : public EloTest {
protected:
    void SetUp() override {
        EloTest::SetUp();
        // A fixed clock on a leap day makes the "starts now" times and the end of the CollectWv
        // date range predictable.
        zt::platform::setClock(std::make_shared<zt::platform::FixedClock>(zt::automation::DateTime{2028, 2, 29, 10, 15, 0}));
        zt::standin::registerServerStandin();
        server = std::make_shared<zt::standin::ServerStore>();
        ASSERT_TRUE(zt::server::verbindeServer(account, true));
        anna = store->activeUser();
        bert = store->addUser("Bert");
        elo = connect();
    }
    void TearDown() override {
        zt::platform::setClock(zt::platform::systemClock());
        EloTest::TearDown();
    }

    std::vector<zt::standin::ItemRow> tasks() {
        return server->itemRows(server->specialArchive(zt::standin::kTasks)->key, true);
    }
    // List lines always belong to Anna, the active user.
    void line(const std::string& text) { store->addListLine(anna, text); }

    std::shared_ptr<zt::standin::ServerStore> server;
    ObjectPtr account;
    ObjectPtr elo;
    std::int32_t anna = 0, bert = 0;
};

TEST_F(FollowUps, EachUsableLineBecomesATaskOnce) {
    const std::string d = "\xBF";
    auto ac = [&](std::int32_t user, const std::string& text) {
        // The fields are joined by the delimiter: type "AC", 0, the user, 0, 0, then the text.
        return "AC" + d + "0" + d + std::to_string(user) + d + "0" + d + "0" + d + text;
    };
    se::FollowUpRecord wv;
    wv.user = anna;
    wv.shortText = "Angebot nachfassen";
    wv.date = "20.12.2028";
    wv.prio = 1;
    wv.userFrom = bert;
    // With no description, the task's content is "aktive Wiedervorlage".
    store->addFollowUp(wv);                                          // a follow-up without description
    line("WV" + d + "0" + d + "0" + d + "999" + d + "0" + d + "weg");  // cannot be loaded
    line(ac(bert, "kurz"));                                          // no date, subject or text
    line(ac(bert, "14.03.2028 [ c] : \n\n "));                       // a date, no subject, sender or text
    line(ac(77, "15.03.2028 [ a] : Anruf\n\n Text"));              // no sender, unknown user
    line("WF" + d + "0" + d + std::to_string(bert) + d + "0" + d + "0" + d + "Workflow");
    line("XY" + d + "0" + d + "0" + d + "0" + d + "0" + d + "anderes");
    line(ac(0, std::string(280, 'x')));  // 300 characters
    wv.shortText = "Vertrag";
    wv.desc = "Bitte unterschreiben";
    // 259 is 256 + 3, so ELO priority 3 is used, which becomes task priority 1. ELO priority 1 on
    // the first follow-up becomes 2.
    wv.prio = 259;  // only the low byte counts: 3
    store->addFollowUp(wv);

    exportiereWiedervorlagen(elo, false, true, account);
    auto t = tasks();
    // Only four of the eight sources become tasks: the first follow-up, the "kurz" line, the line
    // dated 14.03.2028 and the second follow-up. The other lines, including the WF line while the
    // first switch is off, give none.
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].subject, "ELO Aufgabe von Bert: Angebot nachfassen");
    EXPECT_EQ(t[0].location, "ELO Archiv Archiv");
    EXPECT_EQ(t[0].content, "aktive Wiedervorlage");
    // A dated entry starts at 08:00 on its date.
    EXPECT_EQ(t[0].startTime, "20.12.2028 08:00:00");
    EXPECT_EQ(t[0].priority, 2);
    EXPECT_EQ(t[1].subject, "ELO Aufgabe von Bert: aktive Aktivität"_w);  // no date: starts now
    EXPECT_EQ(t[1].content, "aktive Aktivität"_w);
    EXPECT_EQ(t[1].startTime, "29.02.2028 10:15:00");
    EXPECT_EQ(t[2].subject, "ELO Aufgabe von Bert: aktive Aktivität"_w);
    EXPECT_EQ(t[2].content, "aktive Aktivität"_w);
    EXPECT_EQ(t[2].startTime, "14.03.2028 08:00:00");
    EXPECT_EQ(t[2].priority, 1);  // "c": ELO priority 3
    EXPECT_EQ(t[3].subject, "ELO Aufgabe von Bert: Vertrag");
    EXPECT_EQ(t[3].content, "Bitte unterschreiben");
    EXPECT_EQ(t[3].priority, 1);
    // The range runs from today to 28.02.2029, one day short of a year.
    EXPECT_TRUE(called("CollectWv(" + std::to_string(anna + 0x60000000LL) + ", \"29.02.2028\", \"28.02.2029\", 3)"));
    // Every line is split at the delimiter ELO names at that moment.
    auto count = [&](const std::string& member) {
        auto log = calls();
        return std::count_if(log.begin(), log.end(), [&](const std::string& c) { return c.find(member) != std::string::npos; });
    };
    EXPECT_EQ(count("LookupDelimiter"), count("GetListEntry("));

    // A later run offers the same lines again and adds nothing, not even for
    // the activity without a date, whose task started at the first run.
    zt::platform::setClock(std::make_shared<zt::platform::FixedClock>(zt::automation::DateTime{2028, 2, 29, 10, 20, 0}));
    // The clock moves on five minutes, so an undated task made again would get a new start time.
    exportiereWiedervorlagen(elo, false, true, account);
    EXPECT_EQ(tasks().size(), 4u);
}

TEST_F(FollowUps, NothingWithoutLinesOrWhenEloFailsEarly) {
    exportiereWiedervorlagen(elo, false, true, account);
    EXPECT_TRUE(tasks().empty());

    se::FollowUpRecord wv;
    wv.user = anna;
    wv.shortText = "x";
    wv.date = "20.12.2028";
    store->addFollowUp(wv);
    // A failing GetArcName stops the run before CollectWv, and no message reaches the user.
    fail("GetArcName");
    // The log is cleared so that called() sees only the second run.
    zt::standin::clearCallLog(store->db());
    exportiereWiedervorlagen(elo, false, true, account);
    EXPECT_TRUE(tasks().empty());
    EXPECT_FALSE(called("CollectWv"));
    EXPECT_TRUE(ui->messages().empty());
}

TEST_F(FollowUps, WorkflowDatesOnlyWithTheirSwitch) {
    const std::string d = "\xBF";
    line("WF" + d + "0" + d + std::to_string(bert) + d + "0" + d + "0" + d + "Freigabe");
    // With the first switch on and the second off, the WF line becomes a task with workflow
    // content that starts now.
    exportiereWiedervorlagen(elo, true, false, account);
    auto t = tasks();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].subject, "ELO Aufgabe von Bert: Freigabe");
    EXPECT_EQ(t[0].content, "aktiver Workflowtermin");
    EXPECT_EQ(t[0].startTime, "29.02.2028 10:15:00");
}

}  // namespace
}  // namespace zt::elo::test
