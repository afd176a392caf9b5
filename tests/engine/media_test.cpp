// The dispatch by message type and the filing of fax, voice, video and audio.
#include <gtest/gtest.h>

#include "transfer_fixture.h"
#include "zettory/engine/media.h"
#include "zettory/platform/paths.h"

namespace zt::engine::test {
namespace {

// Adds nothing to TransferWelt, so each test below starts from the world that class sets up.
class Medien : public TransferWelt {};

// One row per media type: the type code, the text expected in the first attribute, the stored
// file's extension and whether the message content must reappear as the document's memo.
struct MedienFall {
    int typ;
    const char* dokumentTyp;
    const char* endung;
    bool mitZusatztext;
};

TEST_F(Medien, EachMediaTypeBecomesOneDocumentOfItsKind) {
    // Audio shares the settings of voice: a folder of its own proves the key.
    const std::int32_t sprache = eloStore->addFolder(se::RootId, "Sprache");
    setzeZahl("voice", "stdDest", sprache);
    // Only video and audio expect the content as memo; fax and voice must leave the memo empty.
    const MedienFall faelle[] = {{standin::kFax, "Fax", ".tif", false},
                                 {standin::kVoice, "Voice", ".wav", false},
                                 {standin::kVideo, "Video", ".avi", true},
                                 {standin::kAudio, "Audio", ".wav", true}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.dokumentTyp);
        // Subject and stored data both carry the type name, so a document left from another
        // iteration fails the title and content checks.
        auto m = medien(f.typ, std::string("Betreff ") + f.dokumentTyp, std::string("Daten ") + f.dokumentTyp);
        // The same umlaut text goes into every case; it must come back unchanged in the memo of
        // video and audio.
        m.content = standin::toServerContent("Grüße"_w);
        const auto item = liefere(m);
        const auto a = verteile(item);
        ASSERT_TRUE(a.ok);
        EXPECT_FALSE(a.skipped);
        // Each iteration files exactly one more document, so the newest one belongs to the current
        // case.
        const auto doc = dokumente().back();
        EXPECT_EQ(doc.shortName, std::string("Betreff ") + f.dokumentTyp);
        EXPECT_EQ(doc.attribs[0], f.dokumentTyp);  // TypeID
        EXPECT_EQ(doc.attribs[1], "+49 30 1234");  // FromID
        EXPECT_EQ(eloStore->documentPath(doc).extension(), f.endung);
        EXPECT_EQ(inhalt(doc), std::string("Daten ") + f.dokumentTyp);
        EXPECT_EQ(doc.memo, f.mitZusatztext ? "Grüße"_w : "");
        // Voice and audio must land in the folder set for the voice key; fax and video stay in
        // ablage.
        const bool sprachSchluessel = f.typ == standin::kVoice || f.typ == standin::kAudio;
        EXPECT_EQ(doc.parent, sprachSchluessel ? sprache : ablage);
    }
    // Checked once after all four cases: no filing left a temporary copy or showed a message.
    EXPECT_TRUE(tempInhalt().empty());
    EXPECT_TRUE(meldungen().empty());
}

TEST_F(Medien, SentFaxUsesOutboxSettingsAndFillsSenderAndSubject) {
    const std::int32_t ausgang = eloStore->addFolder(se::RootId, "Ausgang");
    setzeZahl("outbox", "stdDest", ausgang);
    setzeSchalter("outbox", "MoveToTrash", true);
    auto m = medien(standin::kFax, "");
    m.srFrom = "";
    m.srTo = "+49 40 999";
    m.routingId = "FAXSRV";
    // With ZielGesendet the outbox settings apply, which is why the trash flag set for the outbox
    // comes back in the result.
    const auto a = verteile(liefere(m, gesendet()), true, ZielGesendet);
    ASSERT_TRUE(a.ok);
    EXPECT_TRUE(a.trash);
    const auto doc = dokumente().back();
    // With the subject empty, the short name falls back to the recipient's number.
    EXPECT_EQ(doc.shortName, "+49 40 999");
    // With the sender empty, the second attribute takes the routing id instead.
    EXPECT_EQ(doc.attribs[1], "FAXSRV");
}

TEST_F(Medien, PhaseTargetAndStatusReplaceTheTypesOwn) {
    const std::int32_t ziel = eloStore->addFolder(se::RootId, "Ziel");
    // The type's own status is 0, so a 2 in the flags can only come from the status passed to the
    // filing.
    setzeZahl("fax", "Status", 0);
    ASSERT_TRUE(verteile(liefere(medien(standin::kFax, "mit Status")), true, ziel, 2).ok);
    const auto doc = dokumente().back();
    EXPECT_EQ(doc.parent, ziel);
    // The low two bits hold the status: 2 as passed, not the type's 0.
    EXPECT_EQ(doc.flags & 3, 2);
    // A target that is no folder leaves the type's own.
    ASSERT_TRUE(verteile(liefere(medien(standin::kFax, "ohne Ziel")), true, -1).ok);
    EXPECT_EQ(dokumente().back().parent, ablage);
}

TEST_F(Medien, RulesSkipOrRouteAutomaticMessages) {
    const std::int32_t kunden = eloStore->addFolder(se::RootId, "Kunden");
    // Rule 1 carries no folder and, as the checks below show, skips any message whose subject
    // holds "Werbung"; rule 2 matches the sender number the fax carries and sends it to kunden.
    regel(1, "Werbung", 4, -1);
    regel(2, "+49 30", 0, kunden);
    // Both rules are written first and then read together in this one call.
    common::leseRegeln();

    // A skipped message still counts as ok: nothing is filed and no temporary copy remains.
    const auto werbung = verteile(liefere(medien(standin::kFax, "Werbung für alle")), true, ZielEinzelnachricht);
    EXPECT_TRUE(werbung.ok);
    EXPECT_TRUE(werbung.skipped);
    EXPECT_TRUE(dokumente().empty());
    EXPECT_TRUE(tempInhalt().empty());

    // The rule's folder wins even for the single message, and the postbox
    // view is not refreshed for a rule's target.
    const auto vorher = eloStore->postboxUpdates();
    const auto kunde = verteile(liefere(medien(standin::kFax, "Bestellung")), true, ZielEinzelnachricht);
    EXPECT_TRUE(kunde.ok);
    EXPECT_FALSE(kunde.skipped);
    EXPECT_EQ(dokumente().back().parent, kunden);
    EXPECT_EQ(eloStore->postboxUpdates(), vorher);
}

TEST_F(Medien, SingleMessageIntoThePostboxRefreshesItsView) {
    // A target of 0 is the postbox, as the inPostbox check confirms.
    setzeZahl("fax", "stdDest", 0);
    const auto vorher = eloStore->postboxUpdates();
    ASSERT_TRUE(verteile(liefere(medien(standin::kFax, "Postbox")), true, ZielEinzelnachricht).ok);
    EXPECT_TRUE(dokumente().back().inPostbox);
    EXPECT_EQ(eloStore->postboxUpdates(), vorher + 1);
    // Timer mode never refreshes.
    TimerMode = true;
    ASSERT_TRUE(verteile(liefere(medien(standin::kFax, "Postbox 2")), true, ZielEinzelnachricht).ok);
    // In timer mode the counter stays one above where it started.
    EXPECT_EQ(eloStore->postboxUpdates(), vorher + 1);
}

TEST_F(Medien, OptionsDialogShowsMediaSettingsAndDecides) {
    // The user aborts: skipped, nothing filed.
    dialoge->optionenAntworten.push_back({ModalErgebnis::Abort, std::nullopt});
    // With the second argument false the options dialog opens, and it takes the Abort answer
    // queued above.
    const auto abbruch = verteile(liefere(medien(standin::kVoice, "Abbruch")), false, ZielEinzelnachricht, -1, true);
    EXPECT_TRUE(abbruch.ok);
    EXPECT_TRUE(abbruch.skipped);
    EXPECT_TRUE(dokumente().empty());
    ASSERT_EQ(dialoge->optionenAnfragen().size(), 1u);
    const auto& anfrage = dialoge->optionenAnfragen()[0];
    EXPECT_EQ(anfrage.caption, optionenTitel());
    // For a voice message the dialog offers no attachments, no HTML, no stamp and no memo, and the
    // target cannot be changed.
    EXPECT_EQ(anfrage.attCount, 0);
    EXPECT_FALSE(anfrage.htmlEnabled);
    EXPECT_FALSE(anfrage.stampEnabled);
    EXPECT_FALSE(anfrage.memoEnabled);
    EXPECT_TRUE(anfrage.fixedTarget);
    EXPECT_EQ(anfrage.rec.stdMethod, 3);
    EXPECT_EQ(anfrage.rec.stdDest, -3);
    EXPECT_FALSE(anfrage.rec.HTML || anfrage.rec.withStamp || anfrage.rec.addMemo);

    // The close box files with what the dialog shows: here the postbox.
    common::TExportRec rec = anfrage.rec;
    // The record the dialog showed is reused with the postbox as its target, so a Cancel files
    // with what it returns instead of skipping.
    rec.stdDest = 0;
    dialoge->optionenAntworten.push_back({ModalErgebnis::Cancel, rec});
    const auto geschlossen = verteile(liefere(medien(standin::kVoice, "Schliessen")), false, ZielEinzelnachricht);
    EXPECT_TRUE(geschlossen.ok);
    EXPECT_FALSE(geschlossen.skipped);
    ASSERT_EQ(dokumente().size(), 1u);
    EXPECT_TRUE(dokumente().back().inPostbox);
}

TEST_F(Medien, StoredFileFoundUnderItsUncForm) {
    // The server's drive C: is also reachable as the share \\C.
    std::ofstream(home() / "drives.map") << "C:\tdrive_c\n\\\\C\tunc_c\n";
    const auto item = liefere(medien(standin::kFax, "UNC", "nur im Netz"));
    const auto lokal = *platform::serverPathToLocal(id(item) + ".001");
    const auto unc = *platform::serverPathToLocal(common::alsUncPfad(id(item)) + ".001");
    std::filesystem::create_directories(unc.parent_path());
    // After this move the file exists only at its UNC place, so the filing finds it only if it
    // also tries that form.
    std::filesystem::rename(lokal, unc);
    ASSERT_TRUE(verteile(item).ok);
    EXPECT_EQ(inhalt(dokumente().back()), "nur im Netz");
}

// How each failure reaches the user: a box in interactive starts, a line of
// the transfer log in structure mode, nothing in timer mode.
struct Meldeweg {
    // timer and struktur set the global modes; automatisch is passed to the filing.
    const char* name;
    bool timer, struktur, automatisch;
};
// The tests index this array: 0 is interactive, 1 is timer, 2 is structure.
const Meldeweg meldewege[] = {
    {"interaktiv", false, false, false}, {"Zeitgeber", true, false, true}, {"Struktur", false, true, true}};

class MedienFehler : public Medien {
protected:
    // Files the item in each mode and gives what was reported there.
    std::vector<std::string> melde(std::int64_t item, const Meldeweg& w) {
        // Both globals are set on every call, so a later call never inherits the mode of an
        // earlier one.
        TimerMode = w.timer;
        StructMode = w.struktur;
        auto fortschritt = std::make_shared<ScriptedFortschritt>();
        fortschritt->setCurrentArchive("Kunden");
        // The progress log exists only in structure mode, and its lines come back with the prefix
        // "log:".
        if (w.struktur) F_Transfer = fortschritt;
        // Queued each time so that an options dialog, if one opens, has an answer waiting.
        dialoge->optionenAntworten.push_back({ModalErgebnis::Ok, std::nullopt});
        // Only what this filing reports is returned: the returned list starts after the messages
        // that were already there.
        const auto vorher = meldungen().size();
        const auto a = verteile(item, w.automatisch, ZielEinzelnachricht);
        EXPECT_FALSE(a.ok);
        // Cleared so the next call, in another mode, has no progress log.
        F_Transfer.reset();
        auto alle = meldungen();
        std::vector<std::string> neu(alle.begin() + static_cast<long>(vorher), alle.end());
        for (const auto& z : fortschritt->log()) neu.push_back("log:" + z);
        return neu;
    }
};

TEST_F(MedienFehler, UnsupportedTypeIsRefusedAndLeftUnfiled) {
    standin::MessageIn m = mail("Kalender");
    // A type outside the four media cases; the test expects the same refusal text in the box and
    // in the log line.
    m.type = 7;
    const auto item = liefere(m);
    const std::string box = "Dieses Nachrichtenformat wird von dieser Version nicht unterstützt."_w;
    const std::string zeile =
        "log:"_w + "Dieses Nachrichtenformat wird von dieser Version nicht unterstützt ("_w + id(item) +
        ".001, Archiv Kunden)";
    EXPECT_EQ(melde(item, meldewege[0]), std::vector<std::string>{box});
    // The timer mode reports nothing at all.
    EXPECT_TRUE(melde(item, meldewege[1]).empty());
    // The log line adds the stored file's name (id plus ".001") and the archive's name.
    EXPECT_EQ(melde(item, meldewege[2]), std::vector<std::string>{zeile});
    EXPECT_TRUE(dokumente().empty());
}

TEST_F(MedienFehler, EntryThatCannotBeOpened) {
    // A message id whose entry the server does not know.
    const auto item = liefere(medien(standin::kFax, "weg"));
    server->moveItem(item, server->specialArchive(standin::kTrash)->key);
    for (const auto& w : meldewege) {
        SCOPED_TRACE(w.name);
        auto r = melde(item, w);
        if (w.timer) {
            EXPECT_TRUE(r.empty());
        } else if (w.struktur) {
            EXPECT_EQ(r, std::vector<std::string>{"log:Fehler beim Lesen der Nachricht aus Sarvo (" + id(item) +
                                                  ".001, Archiv Kunden)"});
        } else {
            EXPECT_EQ(r, std::vector<std::string>{"Fehler beim Lesen der Nachricht aus Sarvo"});
        }
    }
}

TEST_F(MedienFehler, MissingStoredFileAndFailedFiling) {
    auto ohne = medien(standin::kVideo, "ohne Datei");
    // With no stored file, the structure-mode line names the bare id without ".001".
    ohne.storedFile.clear();
    const auto leer = liefere(ohne);
    EXPECT_EQ(melde(leer, meldewege[0]),
              std::vector<std::string>{"Der Export konnte nicht durchgeführt werden!"_w});
    EXPECT_EQ(melde(leer, meldewege[2]),
              std::vector<std::string>{"log:"_w + "Der Export konnte nicht durchgeführt werden ("_w + id(leer) +
                                       ", Archiv Kunden)"});

    // The archive's AddPostboxFile now fails, so the filing breaks only after the temporary copy
    // was made.
    brichElo("AddPostboxFile");
    const auto fax = liefere(medien(standin::kFax, "ELO streikt"));
    EXPECT_EQ(melde(fax, meldewege[1]), std::vector<std::string>{});
    auto r = melde(fax, meldewege[2]);
    // Searched for rather than compared, since the log may hold other lines beside this one.
    EXPECT_NE(std::find(r.begin(), r.end(), "log:Fehler beim Speichern in ELO (" + id(fax) + ", Archiv Kunden)"),
              r.end());
    // The copy never outlives the attempt.
    EXPECT_TRUE(tempInhalt().empty());
}

}  // namespace
}  // namespace zt::engine::test
