// The structure transfer of a server archive tree into ELO folders.
#include <gtest/gtest.h>

#include <map>

#include "transfer_fixture.h"

namespace zt::engine::test {
namespace {

// Projekte (p1, p2)
//   Alpha (a1, a2)
//     Alpha1 (x1)
//   Beta (b1)
//   Gamma (g1)
class Struktur : public TransferWelt {
protected:
    // Builds the five archives below the inbox as the tree above shows, files one fax per name
    // into them, and adds the ELO folder Ziel at the root as the target of every run.
    void SetUp() override {
        TransferWelt::SetUp();
        projekte = server->createArchive(eingang(), "Projekte").id;
        alpha = server->createArchive(projekte, "Alpha").id;
        alpha1 = server->createArchive(alpha, "Alpha1").id;
        beta = server->createArchive(projekte, "Beta").id;
        gamma = server->createArchive(projekte, "Gamma").id;
        // Each name is also the subject of its fax, which is the short name that ablageOrdner and
        // hatTitel later look up; items maps the same name to the server item for markiert and
        // imPapierkorb.
        for (const auto& [archiv, name] : std::vector<std::pair<std::string, std::string>>{
                 {projekte, "p1"}, {projekte, "p2"}, {alpha, "a1"}, {alpha, "a2"}, {alpha1, "x1"}, {beta, "b1"},
                 {gamma, "g1"}})
            items[name] = liefere(medien(standin::kFax, name), archiv);
        ziel = eloStore->addFolder(se::RootId, "Ziel");

        // Switches the run into structure mode and turns off the exchange, outbox, Wv and workflow
        // phases, so only the tree below exSource is walked.
        StructMode = true;
        auto& ta = TimerAttr;
        ta.useExchangeFolder = ta.useOutbox = ta.useWv = ta.useWorkflow = false;
        ta.exSource = projekte;
        // exDest stays -1 until the run writes the folder picked in the dialog back here, as the
        // first test checks against ziel.
        ta.exDest = -1;
        // Status 2 is what every filed document carries in its lowest two flag bits afterwards,
        // even where the type key asks for another status.
        ta.exStatus = 2;
        // The scripted options and progress window reach the engine through F_StructOpt and
        // F_Transfer; the fixture keeps its own pointers to script and inspect them.
        optionen = std::make_shared<ScriptedStrukturOptionen>();
        fortschritt = std::make_shared<ScriptedFortschritt>();
        F_StructOpt = optionen;
        F_Transfer = fortschritt;
    }

    // One structure run; a second one gets a fresh progress window, as
    // every start makes its own.
    void uebertrage(std::optional<std::int32_t> wahl) {
        // A window that is not yet done is kept, so log() and the counters still read the same
        // object the next run uses.
        if (fortschritt->done()) {
            fortschritt = std::make_shared<ScriptedFortschritt>();
            F_Transfer = fortschritt;
        }
        // Queues the answer of the folder dialog: a folder id, std::nullopt for no choice, or a
        // negative value, which the run reports as an error.
        eloDialoge->folderChoices.push_back(wahl);
        uebernehmeNachrichten();
    }
    std::optional<std::int32_t> ordner(std::int32_t parent, const std::string& name) {
        return eloStore->childFolder(parent, name);
    }
    const std::vector<std::string>& log() { return fortschritt->log(); }
    // True only when one log line equals zeile exactly; a partial match does not count.
    bool geloggt(const std::string& zeile) { return std::find(log().begin(), log().end(), zeile) != log().end(); }

    std::string projekte, alpha, alpha1, beta, gamma;
    std::map<std::string, std::int64_t> items;
    std::int32_t ziel = 0;
    std::shared_ptr<ScriptedStrukturOptionen> optionen;
    std::shared_ptr<ScriptedFortschritt> fortschritt;
};

TEST_F(Struktur, TreeBecomesFoldersMessagesAreMarkedNeverMoved) {
    // Both the type key and exMoveToTrash ask for the trash, yet every item must stay in its
    // archive, and the type key's status 0 must lose to exStatus 2.
    setzeSchalter("fax", "MoveToTrash", true);
    TimerAttr.exMoveToTrash = true;
    setzeZahl("fax", "Status", 0);

    uebertrage(ziel);

    const auto fAlpha = ordner(ziel, "Alpha");
    ASSERT_TRUE(fAlpha);
    const auto fAlpha1 = ordner(*fAlpha, "Alpha1");
    ASSERT_TRUE(fAlpha1);
    EXPECT_EQ(ablageOrdner("p1"), ziel);
    EXPECT_EQ(ablageOrdner("p2"), ziel);
    EXPECT_EQ(ablageOrdner("a1"), *fAlpha);
    EXPECT_EQ(ablageOrdner("x1"), *fAlpha1);
    EXPECT_EQ(ablageOrdner("b1"), *ordner(ziel, "Beta"));
    EXPECT_EQ(ablageOrdner("g1"), *ordner(ziel, "Gamma"));
    for (const auto& d : dokumente()) EXPECT_EQ(d.flags & 3, 2) << d.shortName;  // the exchange status
    for (const auto& [name, item] : items) {
        EXPECT_TRUE(markiert(item)) << name;
        EXPECT_FALSE(imPapierkorb(item)) << name;
    }

    EXPECT_EQ(TimerAttr.exDest, ziel);
    EXPECT_EQ(fortschritt->caption(), "Übernahme des Archivs Projekte"_w);
    // Five archives, Projekte, Alpha, Alpha1, Beta and Gamma; the log lists them depth first,
    // Alpha1 before Beta.
    EXPECT_EQ(fortschritt->archiveTotal(), 5);
    EXPECT_EQ(fortschritt->archivesDone(), 5);
    EXPECT_EQ(fortschritt->malGezeigt(), 1);
    EXPECT_FALSE(fortschritt->sichtbar());
    EXPECT_TRUE(fortschritt->done());
    EXPECT_EQ(log(), (std::vector<std::string>{"Archivierung von Projekte abgeschlossen!",
                                               "Archivierung von Alpha abgeschlossen!",
                                               "Archivierung von Alpha1 abgeschlossen!",
                                               "Archivierung von Beta abgeschlossen!",
                                               "Archivierung von Gamma abgeschlossen!", " ",
                                               "Vorgang abgeschlossen!"}));
    EXPECT_TRUE(serverGerufen("Logoff"));
    EXPECT_TRUE(meldungen().empty());
}

TEST_F(Struktur, WithoutSubArchivesOnlyTheArchiveItself) {
    // Without sub-archives only Projekte counts, so p1 and p2 land straight in Ziel and no folder
    // is made.
    optionen->setInclSubs(false);
    uebertrage(ziel);
    EXPECT_EQ(fortschritt->archiveTotal(), 1);
    EXPECT_EQ(eloStore->children(ziel).size(), 2u);  // p1 and p2, no folders
    EXPECT_TRUE(markiert(items["p2"]));
    EXPECT_FALSE(markiert(items["a1"]));
}

TEST_F(Struktur, AlreadyMarkedMessagesOnlyWithIgnoreFlag) {
    // symnumber 16 on p1 makes it count as already marked, so the first run skips it and only the
    // ignore flag lets the second one file it.
    server->saveFields(items["p1"], {}, {{"symnumber", 16}});
    optionen->setInclSubs(false);
    uebertrage(ziel);
    EXPECT_FALSE(hatTitel("p1"));

    optionen->setIgnoreFlag(true);
    uebertrage(ziel);
    EXPECT_TRUE(hatTitel("p1"));
}

TEST_F(Struktur, RulesOnlyWhenTheOptionsSaySo) {
    // Rule 1 matches p2 with condition 4 and destination -1, which holds the message back: neither
    // filed nor marked.
    regel(1, "p2", 4, -1);
    common::leseRegeln();
    optionen->setInclSubs(false);
    uebertrage(ziel);
    EXPECT_FALSE(hatTitel("p2"));
    EXPECT_FALSE(markiert(items["p2"]));

    // With rules off the same message is filed on the next run.
    optionen->setUseRules(false);
    uebertrage(ziel);
    EXPECT_TRUE(hatTitel("p2"));
}

TEST_F(Struktur, FolderDialogChoices) {
    uebertrage(std::nullopt);  // nothing chosen
    EXPECT_EQ(fortschritt->malGezeigt(), 0);
    EXPECT_TRUE(dokumente().empty());
    EXPECT_TRUE(meldungen().empty());

    // A dialog answer of -4 is reported once as a target error; the progress window is never shown
    // and nothing is filed.
    uebertrage(-4);
    EXPECT_EQ(meldungen(), std::vector<std::string>{"Es sind Fehler bei der Auswahl des Archivziels aufgetreten!"});
    EXPECT_TRUE(dokumente().empty());
    EXPECT_EQ(fortschritt->malGezeigt(), 0);
}

TEST_F(Struktur, UnknownArchiveIsReportedAndTheRunStillLogsOff) {
    // exSource names no archive the server has; the error is shown, and the run still logs off and
    // drops the account.
    TimerAttr.exSource = "";
    uebertrage(ziel);
    EXPECT_EQ(meldungen(), std::vector<std::string>{"Fehler beim Zugriff auf das Sarvo-Archiv!"});
    EXPECT_TRUE(serverGerufen("Logoff"));
    EXPECT_FALSE(TimerAttr.Account);
}

TEST_F(Struktur, TooDeepSubArchiveIsLoggedAndItsSiblingsGoOn) {
    // With an archive depth of 2 the third level, Alpha1, gets no folder and its x1 stays
    // unmarked, while Beta and Gamma go on.
    eloStore->setArchiveDepth(2);
    uebertrage(ziel);
    EXPECT_TRUE(geloggt("Das Archiv Alpha1 konnte nicht archiviert werden: ELO-Archivtiefe überschritten!"_w));
    EXPECT_FALSE(markiert(items["x1"]));
    EXPECT_TRUE(markiert(items["b1"]));
    EXPECT_TRUE(markiert(items["g1"]));
}

TEST_F(Struktur, SubArchiveErrorNamesTheArchiveBeingWalked) {
    // The second sub-archive of Projekte cannot be read (the first such call
    // is the count before the transfer).
    automation::FaultRule r;
    // Sub-archive index 1 is Beta, Alpha being 0, so the walk fails on Beta alone while Alpha1 and
    // Gamma are still filed.
    r.className = "Archives";
    r.member = "Item";
    r.args = std::vector<std::string>{Value(std::int64_t{1}).toDisplay()};
    r.after = 1;
    r.message = "kaputt";
    standin::addFaultRule(server->db(), r);

    uebertrage(ziel);

    EXPECT_TRUE(geloggt("Fehler beim Zugriff auf Sub-Archive im Archiv Projekte"));
    EXPECT_TRUE(markiert(items["x1"]));
    EXPECT_FALSE(markiert(items["b1"]));
    EXPECT_TRUE(markiert(items["g1"]));
}

TEST_F(Struktur, FailedMessageIsLoggedWithItsArchive) {
    // Type 7 is a format the filing does not support; the failure goes to the log with the item id
    // plus .001 and the archive name, no message box appears, and the rest of Beta is filed.
    auto fremd = mail("Termin");
    fremd.type = 7;
    const auto item = liefere(fremd, beta);
    uebertrage(ziel);
    EXPECT_TRUE(geloggt("Dieses Nachrichtenformat wird von dieser Version nicht unterstützt ("_w + id(item) +
                        ".001, Archiv Beta)"));
    EXPECT_FALSE(markiert(item));
    EXPECT_TRUE(markiert(items["b1"]));
    EXPECT_TRUE(meldungen().empty());
}

TEST_F(Struktur, AbortStopsFilingButSiblingsOfTheLevelsInProgressGetTheirFolders) {
    // Runs after each update of the message count: the user closes the window right after Alpha's
    // first message, so a1 is filed and a2 is not.
    fortschritt->nachAktNachrichten = [](ScriptedFortschritt& f) {
        if (f.currentArchive() == "Alpha" && f.messagesDone() == 1) f.benutzerSchliesst();
    };
    uebertrage(ziel);

    // Levels already being walked still get their folders, Beta and Gamma, but nothing more is
    // filed, Alpha1 is never created, and the log ends as a normal run does without ending the
    // program.
    EXPECT_TRUE(markiert(items["a1"]));
    EXPECT_FALSE(markiert(items["a2"]));
    EXPECT_FALSE(ordner(*ordner(ziel, "Alpha"), "Alpha1"));
    EXPECT_TRUE(ordner(ziel, "Beta"));
    EXPECT_TRUE(ordner(ziel, "Gamma"));
    EXPECT_FALSE(markiert(items["b1"]));
    EXPECT_FALSE(markiert(items["g1"]));
    EXPECT_TRUE(geloggt("Archivierung von Gamma abgeschlossen!"));
    ASSERT_GE(log().size(), 2u);
    EXPECT_EQ(log()[log().size() - 2], " ");
    EXPECT_EQ(log().back(), "Vorgang abgeschlossen!");
    EXPECT_FALSE(ui->endRequested());
}

}  // namespace
}  // namespace zt::engine::test
