/*
 * Tests how legeAufgabeAn turns TAufgabe records into tasks in special archive 107, how
 * aufgabeVorhanden spots an equal task, and how wandleAufgabenDatum reads dates. The Tasks fixture
 * fixes the clock and the account's user settings before any task is made. record builds one base
 * record that cases then vary. tasks reads back every item of archive 107 as store rows, and
 * checks go by subject, times, priority and recipient.
 */
#include <string>

#include "server_fixture.h"
#include "zettory/platform/clock.h"

namespace zt::server::test {
namespace {

using automation::DateTime;

class Tasks : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // A fixed clock makes "today" and the start of a task without a date repeatable.
        platform::setClock(std::make_shared<platform::FixedClock>(DateTime{2026, 12, 14, 10, 0, 0}));
        store().setSetting("user", "Erika Muster");
        // The mail address becomes the recipient address. The user name stands in as recipient
        // name when the record's an is empty.
        store().setSetting("mail", "erika@example.org");
    }
    common::TAufgabe record(std::uint8_t art, std::string datum) {
        common::TAufgabe a;
        a.art = art;
        a.datum = std::move(datum);
        a.ort = "ELO Archiv Haupt";
        a.von = "Max";
        a.an = "Team";
        a.betreff = "Angebot";
        a.text = "Bitte nachfassen";
        a.prioritaet = 1;
        return a;
    }
    std::vector<standin::ItemRow> tasks() {
        std::vector<standin::ItemRow> out;
        for (auto id : store().items(store().specialArchive(107)->key, false)) out.push_back(*store().item(id));
        return out;
    }
};

// Type 3 with only a day starts at 08:00:00 and stops at 09:00:00 on that day. The subject is
// prefixed with the sender, prioritaet 1 becomes priority 2, and the reminder is set.
TEST_F(Tasks, AFollowUpBecomesATaskFromEightToNine) {
    legeAufgabeAn(logon(), record(3, "15.12.2026"));
    auto t = tasks();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].subject, "ELO Aufgabe von Max: Angebot");
    EXPECT_EQ(t[0].location, "ELO Archiv Haupt");
    EXPECT_EQ(t[0].startTime, "15.12.2026 08:00:00");
    EXPECT_EQ(t[0].stopTime, "15.12.2026 09:00:00");
    EXPECT_EQ(t[0].content, "Bitte nachfassen");
    EXPECT_EQ(t[0].priority, 2);
    EXPECT_EQ(t[0].reminder, 1);
    auto r = store().recipients(t[0].id);
    EXPECT_EQ(r, (std::vector<std::pair<std::string, std::string>>{{"erika@example.org", "Team"}}));
}

TEST_F(Tasks, RecordVariantsShapeTheTask) {
    struct Case {
        std::uint8_t art;
        const char* datum;
        const char* von;
        const char* an;
        std::uint8_t prioritaet;
        const char* subject;
        const char* start;
        const char* stop;
        const char* recipient;
        int priority;
    };
    // Type 1 keeps its time and stops an hour later. Type 2 at 23:30 on the last day of a year
    // stops at 00:30 in the next year. An empty von drops the sender from the subject. prioritaet
    // 2, 3 and 4 give priority 0, 1 and 4.
    const Case cases[] = {
        {1, "14.12.2026 13:15:00", "Max", "Team", 2, "ELO Aufgabe von Max: Angebot", "14.12.2026 13:15:00",
         "14.12.2026 14:15:00", "Team", 0},
        {2, "31.12.2026 23:30:00", "", "", 3, "ELO Aufgabe: Angebot", "31.12.2026 23:30:00", "01.01.2027 00:30:00",
         "Erika Muster", 1},
        {3, "16.12.2026", "", "Team", 4, "ELO Aufgabe: Angebot", "16.12.2026 08:00:00", "16.12.2026 09:00:00",
         "Team", 4},
    };
    for (const auto& c : cases) {
        auto a = record(c.art, c.datum);
        a.von = c.von;
        a.an = c.an;
        a.prioritaet = c.prioritaet;
        // A distinct text per case keeps the equal-task check from swallowing a later case.
        a.text = std::string("Fall ") + c.datum;
        legeAufgabeAn(logon(), a);
        auto t = tasks();
        ASSERT_FALSE(t.empty());
        EXPECT_EQ(t.back().subject, c.subject) << c.datum;
        EXPECT_EQ(t.back().startTime, c.start) << c.datum;
        EXPECT_EQ(t.back().stopTime, c.stop) << c.datum;
        EXPECT_EQ(t.back().priority, c.priority) << c.datum;
        EXPECT_EQ(store().recipients(t.back().id).at(0).second, c.recipient) << c.datum;
    }
    EXPECT_EQ(tasks().size(), 3u);
}

TEST_F(Tasks, AnEqualTaskIsCreatedOnlyOnce) {
    ObjectPtr account = logon();
    legeAufgabeAn(account, record(3, "15.12.2026"));
    // An identical record adds no second task.
    legeAufgabeAn(account, record(3, "15.12.2026"));
    EXPECT_EQ(tasks().size(), 1u);

    // A workflow date compares only the day of its start, with today.
    legeAufgabeAn(account, record(2, "14.12.2026 11:00:00"));
    // Two start times on the clock's day give two tasks.
    legeAufgabeAn(account, record(2, "14.12.2026 15:00:00"));
    EXPECT_EQ(tasks().size(), 2u);

    auto other = record(3, "15.12.2026");
    other.text = "anderer Text";
    // A record that differs only in its text counts as a new task.
    legeAufgabeAn(account, other);
    EXPECT_EQ(tasks().size(), 3u);
}

TEST_F(Tasks, LongSubjectsMatchByTheirBeginning) {
    ObjectPtr account = logon();
    ObjectPtr archive = account->call("GetSpecialArchive", {Value(107)}).asObject();
    standin::TaskIn stored;
    stored.location = "ELO Archiv Haupt";
    stored.startTime = "15.12.2026 08:00:00";
    stored.body = "Bitte nachfassen";
    stored.subject = std::string(50, 'x');
    store().addTask(archiveId(107), stored);

    auto a = record(3, "15.12.2026 08:00:00");
    // The stored subject is 50 x's. With a 91-character betreff the task counts as present, and
    // with 90 characters it does not.
    a.betreff = std::string(50, 'x') + std::string(41, 'y');  // 91 characters
    EXPECT_TRUE(aufgabeVorhanden(archive, a));
    a.betreff = std::string(50, 'x') + std::string(40, 'y');  // 90 characters
    EXPECT_FALSE(aufgabeVorhanden(archive, a));
}

TEST_F(Tasks, AnUnreadableTaskDoesNotHideALaterEqualOne) {
    // A task made by hand without a start comes first in the walk.
    standin::TaskIn broken;
    broken.subject = "ohne Beginn";
    broken.startTime = "kein Datum";
    // The stored start is no date, and the task is added before any other.
    store().addTask(archiveId(107), broken);
    ObjectPtr account = logon();
    legeAufgabeAn(account, record(3, "15.12.2026"));
    legeAufgabeAn(account, record(3, "15.12.2026"));
    // The broken task and one new one: the broken task does not stop the second call from finding
    // the first.
    EXPECT_EQ(tasks().size(), 2u);
}

TEST_F(Tasks, NoTaskWhenTheTasksCannotBeListedOrTheDateIsNoDate) {
    ObjectPtr account = logon();
    // MailItems throws once, so the check cannot list the tasks and no task is made.
    fail("Archive", "MailItems", 0, 1);
    legeAufgabeAn(account, record(3, "15.12.2026"));
    EXPECT_TRUE(tasks().empty());

    // A date that cannot be read also makes no task.
    legeAufgabeAn(account, record(3, "Termin"));
    legeAufgabeAn(account, record(3, ""));
    EXPECT_TRUE(tasks().empty());

    // A failing Item.Save leaves no task and puts no message on the Ui.
    fail("Item", "Save", 0, 1);
    legeAufgabeAn(account, record(3, "15.12.2026"));
    EXPECT_TRUE(tasks().empty());
    EXPECT_TRUE(ui().messages().empty());
}

TEST_F(Tasks, AnActivityWithoutADateStartsNowAndIsMadeOnce) {
    // Its start is the time of the run that makes it, so later runs know it
    // by subject, location and text; otherwise every run would add it again.
    platform::setClock(std::make_shared<platform::FixedClock>(automation::DateTime{2026, 12, 14, 10, 30, 0}));
    ObjectPtr account = logon();
    legeAufgabeAn(account, record(1, ""));
    platform::setClock(std::make_shared<platform::FixedClock>(automation::DateTime{2026, 12, 14, 10, 45, 0}));
    legeAufgabeAn(account, record(1, ""));
    auto t = tasks();
    ASSERT_EQ(t.size(), 1u);
    // The start comes from the clock of the first run, not the second.
    EXPECT_EQ(t[0].startTime, "14.12.2026 10:30:00");
    // The global clock is reset here as well as in TearDown, since this test changed it twice.
    platform::setClock(platform::systemClock());
}

TEST_F(Tasks, TheCheckReadsOnlyWhatItNeedsAndTheTaskIsBuiltInItsOrder) {
    // A stored task whose subject fits but whose location does not: its body
    // is never read, and a new task is built.
    standin::TaskIn stored;
    stored.subject = "ELO Aufgabe von Max: Angebot";
    stored.location = "anderswo";
    stored.startTime = "15.12.2026 08:00:00";
    store().addTask(archiveId(107), stored);
    ObjectPtr account = logon();
    // Cleared after logon so that the log holds only the calls of legeAufgabeAn.
    standin::clearCallLog(store().db());
    legeAufgabeAn(account, record(3, "15.12.2026"));
    // The check reads start, subject and location only, and stops at the location that does not
    // match. The task is then built field by field before Save.
    EXPECT_EQ(calls(), (std::vector<std::string>{
                           "Account.GetSpecialArchive(107)",
                           "Archive.MailItems",
                           "Items.Count",
                           "Items.Item(0)",
                           "Item.StartTime",
                           "Item.Subject",
                           "Item.Location",
                           "Archive.NewItem(7)",
                           "Item.Subject = \"ELO Aufgabe von Max: Angebot\"",
                           "Item.Location = \"ELO Archiv Haupt\"",
                           "Account.User",
                           "User.MailAddress",
                           "Item.Recipients",
                           "Recipients.Add(\"erika@example.org\", \"Team\")",
                           "Item.BodyText",
                           "BodyText.PlainText = \"Bitte nachfassen\"",
                           "Item.StartTime = date:2026-12-15T08:00:00",
                           "Item.StopTime = date:2026-12-15T09:00:00",
                           "Item.Options",
                           "Options.Priority = 2",
                           "Item.Reminder = 1",
                           "Item.Save(<object>, 1)",
                       }));
}

TEST(AufgabenDatum, ReadsADateAndATimeAndIgnoresTheRest) {
    struct Case {
        const char* text;
        std::optional<DateTime> expected;
    };
    const Case cases[] = {
        {"15.12.2026", DateTime{2026, 12, 15, 0, 0, 0}},
        {"15.12.2026 08:00:00", DateTime{2026, 12, 15, 8, 0, 0}},
        {"15.12.2026 13:15:00 08:00:00", DateTime{2026, 12, 15, 13, 15, 0}},
        {"Termin 08:00:00", std::nullopt},
        {"31.02.2026 08:00:00", std::nullopt},
        {"", std::nullopt},
    };
    // The first date and the first time are read, and a third value is ignored. Text before the
    // date, an impossible day and an empty string all give std::nullopt.
    for (const auto& c : cases) EXPECT_EQ(wandleAufgabenDatum(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace zt::server::test
