// Transfer runs end to end against the two stand-ins.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "transfer_fixture.h"

namespace zt::engine::test {
namespace {

class Lauf : public TransferWelt {
protected:
    // The exchange archive holds an e-mail, a fax, a voice message, an SMS
    // and a SarvoMail; the sent items an e-mail and a fax.
    void fuelleWelt() {
        email = liefere(mail("Angebot"), exchange);
        fax = liefere(medien(standin::kFax, "Fax von Kunde"), exchange);
        voice = liefere(medien(standin::kVoice, "Anruf"), exchange);
        sms = liefere(mail("Kurznachricht", standin::kSms), exchange);
        sarvo = liefere(mail("Hausmitteilung", standin::kSarvoMail), exchange);
        auto g = mail("Antwort");
        g.srFrom = "benutzer@example.org";
        g.srTo = "kunde@example.org";
        g.to = {"kunde@example.org"};
        gesendetMail = liefere(g, gesendet());
        auto gf = medien(standin::kFax, "Fax an Kunde");
        gf.srFrom = "Benutzer";
        gf.srTo = "+49 40 999";
        gesendetFax = liefere(gf, gesendet());
    }
    std::vector<std::int64_t> alle() { return {email, fax, voice, sms, sarvo, gesendetMail, gesendetFax}; }

    std::int64_t email = 0, fax = 0, voice = 0, sms = 0, sarvo = 0, gesendetMail = 0, gesendetFax = 0;
};

TEST_F(Lauf, FilesEveryDueMessageOnceAndMarksIt) {
    fuelleWelt();
    const auto archiviert = liefere(mail("schon archiviert"), exchange);
    server->saveFields(archiviert, {}, {{"symnumber", 16}});

    uebernehmeNachrichten();

    for (auto item : alle()) EXPECT_TRUE(markiert(item)) << item;
    for (const char* t : {"Angebot", "Fax von Kunde", "Anruf", "Kurznachricht", "Hausmitteilung", "Antwort", "Fax an Kunde"})
        EXPECT_TRUE(hatTitel(t)) << t;
    EXPECT_FALSE(hatTitel("schon archiviert"));
    EXPECT_EQ(dokumente().size(), 7u);
    EXPECT_FALSE(TimerAttr.Account);
    EXPECT_TRUE(serverGerufen("Logoff"));
    EXPECT_FALSE(ui->endRequested());
    EXPECT_TRUE(meldungen().empty());
    EXPECT_TRUE(tempInhalt().empty());

    // The second run logs on again and finds nothing left to file.
    uebernehmeNachrichten();
    EXPECT_EQ(dokumente().size(), 7u);
    EXPECT_FALSE(ui->endRequested());
}

TEST_F(Lauf, PhaseTargetStatusAndTrashSwitches) {
    fuelleWelt();
    const std::int32_t austausch = eloStore->addFolder(se::RootId, "Austausch");
    TimerAttr.exDest = austausch;
    TimerAttr.exStatus = 2;
    TimerAttr.exMoveToTrash = true;
    setzeSchalter("outbox", "MoveToTrash", true);
    // The sent fax's type key asks for the trash too, but sent items follow
    // the key "outbox" only; the exchange fax's type key does not matter.
    setzeSchalter("fax", "MoveToTrash", false);

    uebernehmeNachrichten();

    for (const auto& d : dokumente()) {
        if (d.shortName == "Fax von Kunde" || d.shortName == "Anruf") {
            EXPECT_EQ(d.parent, austausch) << d.shortName;
            EXPECT_EQ(d.flags & 3, 2) << d.shortName;
        }
    }
    for (auto item : alle()) {
        EXPECT_TRUE(markiert(item)) << item;
        EXPECT_TRUE(imPapierkorb(item)) << item;
    }
}

TEST_F(Lauf, TrashFollowsTheExchangeSwitchAndTheOutboxKeyNeverTheTypeKey) {
    // The type key asks for the trash, the keys of the two phases do not.
    setzeSchalter("fax", "MoveToTrash", true);
    setzeSchalter("outbox", "MoveToTrash", false);
    const auto eingegangen = liefere(medien(standin::kFax, "Fax rein"), exchange);
    auto gf = medien(standin::kFax, "Fax raus");
    gf.srFrom = "Benutzer";
    const auto gesendetesFax = liefere(gf, gesendet());

    uebernehmeNachrichten();

    for (auto item : {eingegangen, gesendetesFax}) {
        EXPECT_TRUE(markiert(item)) << item;
        EXPECT_FALSE(imPapierkorb(item)) << item;
    }

    // A sent item that a rule holds back stays where it is, whatever "outbox" says.
    setzeSchalter("outbox", "MoveToTrash", true);
    regel(1, "Werbung", 4, -1);
    common::leseRegeln();
    auto werbung = medien(standin::kFax, "Werbung");
    werbung.srFrom = "Benutzer";
    const auto zurueck = liefere(werbung, gesendet());
    uebernehmeNachrichten();
    EXPECT_FALSE(markiert(zurueck));
    EXPECT_FALSE(imPapierkorb(zurueck));
}

TEST_F(Lauf, RulesRouteOrHoldBackMessages) {
    fuelleWelt();
    const std::int32_t kunden = eloStore->addFolder(se::RootId, "Kunden");
    regel(1, "Anruf", 4, -1);
    regel(2, "Angebot", 4, kunden);
    common::leseRegeln();

    uebernehmeNachrichten();

    EXPECT_FALSE(markiert(voice));
    EXPECT_FALSE(hatTitel("Anruf"));
    EXPECT_TRUE(markiert(email));
    EXPECT_EQ(ablageOrdner("Angebot"), kunden);
}

// The lines on stderr of what `schritt` does, one string each.
std::vector<std::string> fehlerzeilen(const std::function<void()>& schritt) {
    ::testing::internal::CaptureStderr();
    schritt();
    std::vector<std::string> zeilen;
    std::istringstream text(::testing::internal::GetCapturedStderr());
    for (std::string z; std::getline(text, z);) zeilen.push_back(z);
    return zeilen;
}

TEST_F(Lauf, FailedFilingLeavesTheMessageUnmarkedForTheNextRun) {
    auto ohne = medien(standin::kFax, "ohne Datei");
    ohne.storedFile.clear();
    ohne.statusTime = "14.12.2026 09:30:00";
    const auto kaputt = liefere(ohne, exchange);
    auto fremd = mail("Kalender\r\nmit Zeilen");
    fremd.type = 8;
    fremd.statusTime = "15.12.2026 10:00:00";
    const auto unbekannt = liefere(fremd, exchange);
    const auto gut = liefere(medien(standin::kVoice, "gut"), exchange);
    // Held back on purpose: no fault, not named.
    regel(1, "Werbung", 4, -1);
    common::leseRegeln();
    const auto werbung = liefere(medien(standin::kFax, "Werbung"), exchange);

    TimerMode = true;
    // Timer mode shows no box; each message left unfiled by a fault is named
    // in one line on stderr, once in each run.
    const std::vector<std::string> erwartet = {
        "Die Nachricht \"ohne Datei\" vom 14.12.2026 09:30:00 wurde nicht abgelegt: Der Export konnte nicht "
        "durchgeführt werden.",
        "Die Nachricht \"Kalender  mit Zeilen\" vom 15.12.2026 10:00:00 wurde nicht abgelegt: Dieses "
        "Nachrichtenformat wird von dieser Version nicht unterstützt.",
    };
    EXPECT_EQ(fehlerzeilen([] { uebernehmeNachrichten(); }), erwartet);

    EXPECT_FALSE(markiert(kaputt));
    EXPECT_FALSE(markiert(unbekannt));
    EXPECT_FALSE(markiert(werbung));
    EXPECT_TRUE(markiert(gut));
    EXPECT_TRUE(meldungen().empty());   // timer mode reports nothing
    EXPECT_FALSE(ui->endRequested());   // server and ELO still answer
    // Listed again by the next run.
    const auto anzahl = dokumente().size();
    EXPECT_EQ(fehlerzeilen([] { uebernehmeNachrichten(); }), erwartet);
    EXPECT_FALSE(markiert(kaputt));
    EXPECT_EQ(dokumente().size(), anzahl);
}

TEST_F(Lauf, ServerGoneDuringPhaseAEndsTheProgramAfterTheRun) {
    const auto erste = liefere(medien(standin::kFax, "erste"), exchange);
    const auto zweite = liefere(medien(standin::kFax, "zweite"), exchange);
    const auto dritte = liefere(medien(standin::kFax, "dritte"), exchange);
    ui->onProcessMessages = [&] { server->setSetting("reachable", "0"); };

    uebernehmeNachrichten();

    EXPECT_TRUE(markiert(erste));
    EXPECT_FALSE(markiert(zweite));
    EXPECT_FALSE(markiert(dritte));
    EXPECT_TRUE(ui->endRequested());
    // The run still went to its end.
    EXPECT_TRUE(serverGerufen("Logoff"));
    EXPECT_FALSE(TimerAttr.Account);
}

TEST_F(Lauf, PhaseAOffOrUnlistableChecksTheConnections) {
    TimerAttr.useExchangeFolder = false;
    TimerAttr.useOutbox = false;
    uebernehmeNachrichten();
    EXPECT_FALSE(ui->endRequested());

    // An exchange archive that cannot be listed, while ELO has gone away.
    TimerAttr.useExchangeFolder = true;
    TimerAttr.exSource = "C:\\Brisel\\ARCHIVE\\BENUTZER\\Fehlt";
    brichElo("GetArcName");
    uebernehmeNachrichten();
    EXPECT_TRUE(ui->endRequested());
}

TEST_F(Lauf, SentItemsEndOnALostConnectionWithoutEndingTheProgram) {
    TimerAttr.useExchangeFolder = false;
    auto ohne = medien(standin::kFax, "ohne Datei");
    ohne.storedFile.clear();
    const auto kaputt = liefere(ohne, gesendet());
    const auto danach = liefere(medien(standin::kFax, "danach"), gesendet());
    // Phase A is off, so its check comes first and still finds the server.
    brich("Account", "Description", 1);

    uebernehmeNachrichten();

    EXPECT_FALSE(markiert(kaputt));
    EXPECT_FALSE(markiert(danach));
    EXPECT_FALSE(hatTitel("danach"));
    EXPECT_FALSE(ui->endRequested());
    EXPECT_TRUE(serverGerufen("Logoff"));
}

TEST_F(Lauf, OpenEloEditDialogEndsPhasesAAndB) {
    fuelleWelt();
    eloStore->setEditDialogStates({1});
    uebernehmeNachrichten();
    EXPECT_TRUE(dokumente().empty());
    for (auto item : alle()) EXPECT_FALSE(markiert(item));
    EXPECT_FALSE(ui->endRequested());
    EXPECT_TRUE(serverGerufen("Logoff"));

    // Once it is closed the next run files everything.
    eloStore->setEditDialogStates({0});
    uebernehmeNachrichten();
    for (auto item : alle()) EXPECT_TRUE(markiert(item));
}

TEST_F(Lauf, StopAfterTheMessageInProgress) {
    fuelleWelt();
    TimerAttr.useWv = true;
    ui->onProcessMessages = [] { StopFlag = true; };

    uebernehmeNachrichten();

    // Only the first message of phase A; phase B lists but files nothing.
    EXPECT_TRUE(markiert(email));
    for (auto item : {fax, voice, sms, sarvo, gesendetMail, gesendetFax}) EXPECT_FALSE(markiert(item));
    EXPECT_EQ(dokumente().size(), 1u);
    EXPECT_TRUE(serverGerufen("Logoff"));
    EXPECT_FALSE(MsgList);
}

TEST_F(Lauf, FailedLogonEndsTheProgramAtOnce) {
    TimerAttr.Account.reset();
    liefere(medien(standin::kFax, "wartet"), exchange);
    server->setSetting("reachable", "0");
    brich("", "Logon");

    uebernehmeNachrichten();

    EXPECT_TRUE(ui->endRequested());
    EXPECT_TRUE(dokumente().empty());
    EXPECT_FALSE(serverGerufen("Logoff"));
}

TEST_F(Lauf, RunsDoNotNest) {
    fuelleWelt();
    int verschachtelt = 0;
    ui->onProcessMessages = [&] {
        EXPECT_TRUE(uebernahmeLaeuft());
        ++verschachtelt;
        uebernehmeNachrichten();  // the tray menu during a run
    };
    uebernehmeNachrichten();
    EXPECT_FALSE(uebernahmeLaeuft());
    EXPECT_GT(verschachtelt, 0);
    EXPECT_EQ(dokumente().size(), 7u);
}

TEST_F(Lauf, PostboxSelectionIsGivenBack) {
    setzeZahl("fax", "stdDest", 0);
    liefere(medien(standin::kFax, "eins"), exchange);
    liefere(medien(standin::kFax, "zwei"), exchange);
    uebernehmeNachrichten();  // two documents in the postbox
    eloStore->setView(3);
    eloStore->selectPostboxLine(1);

    setzeZahl("fax", "stdDest", ablage);
    liefere(medien(standin::kFax, "drei"), exchange);
    uebernehmeNachrichten();

    EXPECT_EQ(eloStore->selectedPostboxLines(), std::vector<std::int32_t>{1});
}

}  // namespace
}  // namespace zt::engine::test
