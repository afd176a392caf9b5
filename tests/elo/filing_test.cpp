#include <gtest/gtest.h>

#include "elo_fixture.h"

using namespace zt::text::literals;

namespace zt::elo::test {
namespace {

// The arguments of one filing, with the values of a plain e-mail.
struct Ablage {
    std::string kurzname = "Angebot";
    std::string absender = "a@x.de";
    std::string hauptEmpfaenger = "bert@y.de";
    std::string empfaenger = "bert@y.de; carl@y.de";
    std::string cc = "cc@y.de";
    std::string bcc;
    std::string datum = "14.12.2026";
    std::string uhrzeit = "09:30:00";
    std::string marker = "wichtig";
    std::string kommentar = "Kommentar";
    // Attachment names, each ended by a carriage return. Left empty, no attachment note is
    // written, so the default filing adds only the comment note.
    std::string anhangNamen;
    std::string zusatztext = "Text der Mail";
    std::string typ = "eMail";
    // When true, failures show no message and a target that would ask fails instead of opening the
    // dialog.
    bool automatisch = true;
    bool gesendet = false;
    std::string benutzer = "Anna";
    // Turns on the keywording dialog, whose member is DoEditObjectEx.
    bool verschlagworten = false;
    // A script name; when set, the document stays in the postbox and the script runs last.
    std::string skript;
};

class Filing : public EloTest {
protected:
    void SetUp() override {
        EloTest::SetUp();
        // The two folders get different rights so that tests can see whose rights a document took.
        ablage = store->addFolder(se::RootId, "Ablage", "R9,KY0");
        privat = store->addFolder(se::RootId, "Privat", "R1,KY0");
        // The mask's flags 7 and the status 2 give the flags 6 checked in the first test. Field
        // numbers 0 to 5 take type, from, to, cc, time and marker.
        store->defineMask(1, "Mail", 7, {"Typ", "Von", "An"});
        rec.Mask = 1;
        rec.TypeID = 0;
        rec.FromID = 1;
        rec.ToID = 2;
        rec.CcID = 3;
        rec.TimeID = 4;
        rec.MarkerID = 5;
        rec.Status = 2;
        elo = connect();
    }

    bool ablegen(const Ablage& a, std::int32_t& id, Dokumentfortschritt* f = nullptr) {
        // Every filing writes msg.txt afresh in the scratch directory.
        return ablegen(a, file("msg.txt", "Nachricht"), id, f);
    }
    bool ablegen(const Ablage& a, const std::filesystem::path& datei, std::int32_t& id,
                 Dokumentfortschritt* f = nullptr) {
        const Dokument dok{datei, a.kurzname, a.typ, a.kommentar, a.anhangNamen, a.zusatztext};
        const Nachrichtenangaben angaben{a.absender, a.hauptEmpfaenger, a.empfaenger, a.cc,
                                         a.bcc,      a.datum,           a.uhrzeit,    a.marker};
        const Ablageweise weise{a.automatisch, a.gesendet, a.benutzer, a.verschlagworten, a.skript};
        return legeInEloAb(elo, dok, angaben, rec, weise, id, f);
    }
    std::size_t anzahlDokumente() {
        // Counts only documents, reading the store's table directly rather than going through the
        // client.
        return static_cast<std::size_t>(store->db().scalar("SELECT count(*) FROM objects WHERE folder = 0").value_or(0));
    }

    // The document filed last (the highest id that is no folder).
    se::EloObjectRecord letztesDokument() {
        auto id = store->db().scalar("SELECT max(id) FROM objects WHERE folder = 0");
        return *store->object(static_cast<std::int32_t>(id.value_or(0)));
    }

    std::int32_t ablage = 0, privat = 0;
    zt::common::TExportRec rec;
    ObjectPtr elo;
};

TEST_F(Filing, IntoAFolderWithEverything) {
    Ablage a;
    a.anhangNamen = "bild.jpg\r";
    std::int32_t id = 0;
    rec.stdDest = ablage;
    ASSERT_TRUE(ablegen(a, id));
    auto doc = *store->object(id);
    EXPECT_EQ(doc.parent, ablage);
    EXPECT_FALSE(doc.inPostbox);
    EXPECT_EQ(doc.shortName, "Angebot");
    EXPECT_EQ(doc.flags, 6);  // mask flags 7 without 1 and 2, OR status 2
    EXPECT_EQ(doc.xdate, "14.12.2026");
    EXPECT_EQ(doc.memo, "Text der Mail");
    EXPECT_EQ(doc.attribs[0], "eMail");
    EXPECT_EQ(doc.attribs[1], "a@x.de");
    EXPECT_EQ(doc.attribs[2], "bert@y.de; carl@y.de");
    EXPECT_EQ(doc.attribs[3], "cc@y.de");
    EXPECT_EQ(doc.attribs[4], "09:30:00");
    EXPECT_EQ(doc.attribs[5], "wichtig");
    EXPECT_EQ(doc.acl, "R9,KY0");  // the folder's rights
    std::ifstream in(store->documentPath(doc), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "Nachricht");

    // Two notes: first type 3 listing the attachment references, then type 1 with the comment.
    auto notes = store->notes(id);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].type, 3);
    const std::string nbsp = "\xA0";
    EXPECT_EQ(notes[0].text,
              "Bei der Übernahme aus Brisel wurden Verweise auf die Anhänge der Mail erzeugt.\n\rSie können sich diese Verweise anschauen, indem Sie im Kontextmenu dieses Dokuments (rechte Maustaste) auf Link"_w +
                  nbsp + "->" + nbsp + "Liste" + nbsp + "sammeln klicken.\n\r\n\rFolgende Verweise wurden gespeichert:\n\rbild.jpg\r");
    EXPECT_EQ(notes[1].type, 1);
    EXPECT_EQ(notes[1].text, "Kommentar");
    EXPECT_EQ(rec.stdDest, ablage);
}

TEST_F(Filing, EmlStampNote) {
    Ablage a;
    // With AlsEml the attachment note is the short list text, and with an empty comment no comment
    // note is added, so only one note is left.
    a.anhangNamen = "a.pdf\rb.doc\r";
    a.kommentar.clear();
    rec.stdMethod = zt::common::anhangModus::AlsEml;
    rec.stdDest = ablage;
    std::int32_t id = 0;
    ASSERT_TRUE(ablegen(a, id));
    auto notes = store->notes(id);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].text, "Diese Mail enthält folgende Anhänge:\r\n\r\na.pdf\rb.doc\r"_w);
}

// What each target code does with the document, the result, the target
// written back and the notes.
TEST_F(Filing, TargetCodes) {
    struct Case {
        const char* name;
        std::int32_t ziel;
        bool automatisch;
        std::vector<std::optional<std::int32_t>> dialog;  // folder dialog answers
        std::int32_t selected;                            // GetEntryId(-12)
        bool currentIsDocumentInPrivat;                   // GetEntryId(-1)
        bool expected;
        std::int32_t expectedDest;                        // A, P: the folders "Ablage", "Privat"
        bool notes;
    };
    // resolve maps A and P to the ids of the two folders, known only after SetUp; any other value
    // passes through.
    const std::int32_t A = -100, P = -200;
    // Target 0 is the postbox, -1 asks with the folder dialog, and -3 takes the selected object or
    // else the folder of the current document. Asking when automatic fails with -1 kept. A dialog
    // that picks nothing files into the postbox with target 0. -3 with neither a selection nor a
    // current document fails.
    const Case cases[] = {
        {"postbox", 0, true, {}, 0, false, true, 0, true},
        {"ask, automatic", -1, true, {}, 0, false, false, -1, false},
        {"ask, nothing chosen", -1, false, {std::nullopt}, 0, false, true, 0, false},
        {"ask, folder chosen", -1, false, {A}, 0, false, true, A, true},
        {"selected folder", -3, true, {}, A, false, true, A, true},
        {"current document's folder", -3, true, {}, 0, true, true, P, true},
        {"nothing selected", -3, true, {}, 0, false, false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto resolve = [&](std::int32_t v) { return v == A ? ablage : v == P ? privat : v; };
        dialogs->folderChoices.clear();
        for (auto d : c.dialog) dialogs->folderChoices.push_back(d ? std::optional(resolve(*d)) : std::nullopt);
        store->setSelectedObject(resolve(c.selected));
        // The current object is reset each case; only the case that needs it inserts a document
        // under the second folder.
        store->setCurrentObject(0);
        if (c.currentIsDocumentInPrivat) {
            se::EloObjectRecord d;
            d.parent = privat;
            d.shortName = "Brief";
            store->setCurrentObject(store->insertObject(d));
        }
        std::size_t notesBefore = store->notes().size();
        Ablage a;
        a.automatisch = c.automatisch;
        a.anhangNamen = "x.txt\r";
        rec.stdDest = c.ziel;
        std::int32_t id = 0;
        EXPECT_EQ(ablegen(a, id), c.expected);
        auto doc = letztesDokument();
        std::int32_t folder = resolve(c.expectedDest);
        // A positive folder means the document was moved there and its id returned; otherwise it
        // is in the postbox and id stays 0.
        if (folder > 0) {
            EXPECT_EQ(doc.parent, folder);
            EXPECT_FALSE(doc.inPostbox);
            EXPECT_EQ(id, doc.id);
        } else {
            EXPECT_TRUE(doc.inPostbox);  // the file is in the postbox whatever the result
            EXPECT_EQ(id, 0);
        }
        // After a move the target holds that folder, otherwise the code the case expects, such as
        // -1 or 0.
        EXPECT_EQ(rec.stdDest, folder > 0 ? folder : c.expectedDest);
        EXPECT_EQ(store->notes().size() - notesBefore, c.notes ? 2u : 0u);
        if (c.notes && folder <= 0) {
            EXPECT_EQ(store->notes().back().object, 0);  // the id as passed in
        }
    }
    // Only the two ask cases that are not automatic open the folder dialog, so two captions are
    // recorded over all cases.
    EXPECT_EQ(dialogs->folderCaptions().size(), 2u);
    EXPECT_EQ(dialogs->folderCaptions()[0], "Bitte wählen Sie das Ablageziel"_w);
    EXPECT_TRUE(ui->messages().empty());
}

TEST_F(Filing, NegativeDialogAnswerFails) {
    // DoSelArcTree returning -2 is a negative dialog answer: the filing fails quietly and leaves
    // -2 as the target.
    answer("DoSelArcTree", -2);
    rec.stdDest = zt::common::ablageziel::Ablagedialog;
    Ablage a;
    a.automatisch = false;
    std::int32_t id = 0;
    EXPECT_FALSE(ablegen(a, id));
    EXPECT_EQ(rec.stdDest, -2);
    EXPECT_TRUE(ui->messages().empty());
}

TEST_F(Filing, ScriptKeepsTheDocumentInThePostboxAndRunsLast) {
    // With a script the document is neither moved nor given the folder's rights, and the target
    // becomes 0.
    store->addScript("Nachbearbeitung");
    rec.stdDest = ablage;
    Ablage a;
    a.skript = "Nachbearbeitung";
    std::int32_t id = 0;
    ASSERT_TRUE(ablegen(a, id));
    auto doc = letztesDokument();
    EXPECT_TRUE(doc.inPostbox);
    EXPECT_EQ(doc.acl, "");
    EXPECT_EQ(rec.stdDest, 0);
    EXPECT_EQ(store->scriptsRun(), std::vector<std::string>{"Nachbearbeitung"});
    auto log = calls();
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("RunEloScript"), std::string::npos);
    EXPECT_FALSE(called("MoveToArchive"));
}

TEST_F(Filing, AttachmentWithoutEntryTakesTheFolderRights) {
    // A Mailanhang under MitStempel is moved with an empty path and ends with parent 0 outside the
    // postbox, yet takes the target folder's rights. Nothing is made under that folder.
    rec.stdDest = ablage;
    rec.stdMethod = zt::common::anhangModus::MitStempel;
    Ablage a;
    a.typ = "Mailanhang";
    a.gesendet = true;  // no per-recipient folder for such attachments
    a.kommentar.clear();
    a.zusatztext.clear();
    std::int32_t id = 0;
    ASSERT_TRUE(ablegen(a, id));
    auto doc = *store->object(id);
    EXPECT_EQ(doc.parent, 0);
    EXPECT_FALSE(doc.inPostbox);
    EXPECT_EQ(doc.acl, "R9,KY0");
    EXPECT_TRUE(called("MoveToArchive(\"\")"));
    EXPECT_EQ(store->children(ablage).size(), 0u);
}

TEST_F(Filing, SentItemGoesToTheRecipientFolderAndTheBaseComesBack) {
    Ablage a;
    // A sent item goes into a path below the target: the user, the first letter of the main
    // recipient, then the recipient, joined by the delimiter. In automatic filing the base folder
    // comes back as the target even when AddNote fails.
    a.gesendet = true;
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        if (!ok) fail("AddNote");
        rec.stdDest = ablage;
        std::int32_t id = 0;
        EXPECT_EQ(ablegen(a, id), ok);
        EXPECT_EQ(rec.stdDest, ablage);
        auto doc = letztesDokument();
        EXPECT_EQ(store->pathOf(doc.parent), "\xBF" "Ablage\xBF" "Anna\xBF" "B\xBF" "bert@y.de");
    }
    EXPECT_TRUE(ui->messages().empty());  // automatic

    // Not automatic: the recipient folder stays the target of the message.
    zt::standin::clearFaultRules(store->db());
    a.automatisch = false;
    rec.stdDest = ablage;
    std::int32_t id = 0;
    ASSERT_TRUE(ablegen(a, id));
    EXPECT_EQ(rec.stdDest, letztesDokument().parent);
}

TEST_F(Filing, SentItemWithoutRecipientFolderStoresNothing) {
    // The target is a document, not a folder, so no recipient folder can be made and the filing
    // fails before anything reaches the postbox.
    se::EloObjectRecord d;
    d.shortName = "kein Ordner";
    rec.stdDest = store->insertObject(d);
    Ablage a;
    a.gesendet = true;
    a.automatisch = false;
    std::int32_t id = 0;
    EXPECT_FALSE(ablegen(a, id));
    EXPECT_TRUE(store->postbox().empty());
    EXPECT_FALSE(called("AddPostboxFile"));
    EXPECT_TRUE(ui->messages().empty());
}

TEST_F(Filing, SentItemToThePostboxMakesNoFolder) {
    Ablage a;
    a.gesendet = true;
    // With the postbox as target no folder is made, neither under the folder nor a user folder
    // under the root.
    rec.stdDest = 0;
    std::int32_t id = 0;
    ASSERT_TRUE(ablegen(a, id));
    EXPECT_TRUE(store->children(ablage).empty());
    EXPECT_FALSE(store->childFolder(se::RootId, "Anna"));
}

TEST_F(Filing, UnknownMaskFallsBackToMaskZeroAndStillWritesFields) {
    // Mask -1 is corrected to 0 in rec, and the configured field numbers still get the sender.
    rec.Mask = -1;
    rec.stdDest = ablage;
    std::int32_t id = 0;
    ASSERT_TRUE(ablegen(Ablage{}, id));
    EXPECT_EQ(rec.Mask, 0);
    auto doc = *store->object(id);
    EXPECT_EQ(doc.mask, 0);
    EXPECT_EQ(doc.attribs[1], "a@x.de");
}

TEST_F(Filing, KeywordingValuesGoIntoTheFollowingDocuments) {
    // The input for field 10 is kept in IndexWerte and written into the next filing, which opens
    // no keyword dialog. The input for the configured field 1 is not kept, so the second document
    // gets its own sender.
    store->setKeywordInput(10, "Projekt X");
    store->setKeywordInput(1, "vom Benutzer");  // a configured field: the message's own value wins later
    dialogs->keywordAnswers = {true};
    rec.stdDest = ablage;
    Ablage erst;
    erst.verschlagworten = true;
    std::int32_t id1 = 0;
    ASSERT_TRUE(ablegen(erst, id1));
    EXPECT_EQ(store->object(id1)->attribs[10], "Projekt X");
    EXPECT_EQ(IndexWerte[10], "Projekt X");
    EXPECT_EQ(IndexWerte[1], "");

    Ablage zweit;
    zweit.absender = "z@x.de";
    std::int32_t id2 = 0;
    ASSERT_TRUE(ablegen(zweit, id2));
    auto doc = *store->object(id2);
    EXPECT_EQ(doc.attribs[10], "Projekt X");
    EXPECT_EQ(doc.attribs[1], "z@x.de");
}

TEST_F(Filing, FailedMoveNeverDecoratesAnEarlierDocument) {
    rec.stdDest = ablage;
    std::int32_t frueher = 0;
    ASSERT_TRUE(ablegen(Ablage{}, frueher));
    std::size_t notes = store->notes(frueher).size();
    // The move fails and ELO still names the document moved before.
    answer("MoveToArchive", 0);
    answer("GetEntryId", frueher, std::vector<std::string>{"-2"});
    store->db().run("UPDATE objects SET acl = ? WHERE id = ?", std::string("R7,KY0"), privat);
    rec.stdDest = privat;
    Ablage a;
    a.anhangNamen = "n.txt\r";
    std::int32_t id = 0;
    EXPECT_FALSE(ablegen(a, id));
    EXPECT_EQ(id, 0);
    EXPECT_EQ(store->notes(frueher).size(), notes);
    EXPECT_EQ(store->object(frueher)->acl, "R9,KY0");
    EXPECT_TRUE(letztesDokument().inPostbox);
    EXPECT_TRUE(ui->messages().empty());
}

// A filing reports each step that applies as it is done, once and in order;
// the last one as the end. The store is reported before its id is asked,
// and once more with the id.
TEST_F(Filing, EachStepIsReportedOnceAsItIsDone) {
    Ablage a;
    a.anhangNamen = "x.txt\r";
    rec.stdDest = ablage;
    std::vector<std::pair<Ablageschritt, std::int32_t>> gemeldet;
    Dokumentfortschritt f;
    f.notiere = [&](const Dokumentfortschritt& s) { gemeldet.emplace_back(s.schritt, s.id); };
    std::int32_t id = 0;
    ASSERT_TRUE(ablegen(a, id, &f));
    // Gespeichert comes twice, first with id 0 and then with the new id; every later step carries
    // that id.
    const std::vector<std::pair<Ablageschritt, std::int32_t>> erwartet = {
        {Ablageschritt::Gespeichert, 0},  {Ablageschritt::Gespeichert, id}, {Ablageschritt::AmZiel, id},
        {Ablageschritt::Gestempelt, id},
        {Ablageschritt::Kommentiert, id}, {Ablageschritt::Fertig, id}};
    EXPECT_EQ(gemeldet, erwartet);
    EXPECT_EQ(f.ziel, ablage);
}

// A filing broken off at any step after the store goes on in a later
// program from that step: one document, each note and the script once.
TEST_F(Filing, AFilingBrokenOffAfterTheStoreGoesOnInALaterProgram) {
    store->addScript("Nachbearbeitung");
    struct Fall {
        const char* name;
        const char* member;
        int nach;
        bool skript;
    };
    // Each case throws once on the named member after the given number of calls: the move, the
    // second GetEntryId, the first or second AddNote, or the script run.
    const Fall faelle[] = {
        {"the move", "MoveToArchive", 0, false},
        {"the id after the move", "GetEntryId", 1, false},
        {"the stamp note", "AddNote", 0, false},
        {"the comment note", "AddNote", 1, false},
        {"the script", "RunEloScript", 0, true},
    };
    for (const auto& c : faelle) {
        SCOPED_TRACE(c.name);
        zt::standin::clearFaultRules(store->db());
        // A new connection each case, as the previous case ended on the one made for its later
        // program.
        elo = connect();
        fail(c.member, std::nullopt, c.nach, 1);
        Ablage a;
        a.anhangNamen = "x.txt\r";
        if (c.skript) a.skript = "Nachbearbeitung";
        const std::size_t dokumenteVorher = anzahlDokumente(), notizenVorher = store->notes().size(),
                          skripteVorher = store->scriptsRun().size();
        Dokumentfortschritt f;
        std::int32_t id = 0;
        rec.stdDest = ablage;
        const bool erster = ablegen(a, id, &f);
        // Only a lost id after the move goes unnoticed: the store named it.
        EXPECT_EQ(erster, std::string(c.member) == "GetEntryId");
        elo = connect();  // a later program, with an object of its own
        rec.stdDest = ablage;
        // The same progress is passed to the second filing, which goes on from the recorded step.
        EXPECT_TRUE(erster || ablegen(a, id, &f));
        EXPECT_EQ(f.schritt, Ablageschritt::Fertig);
        EXPECT_EQ(anzahlDokumente(), dokumenteVorher + 1);
        // Both notes exist once in all, whether written before or after the break.
        EXPECT_EQ(store->notes().size(), notizenVorher + 2);
        const auto doc = letztesDokument();
        // With a script the document stays in the postbox, so its id, folder, notes and rights are
        // not checked.
        if (c.skript) {
            EXPECT_TRUE(doc.inPostbox);
            EXPECT_EQ(store->scriptsRun().size(), skripteVorher + 1);
        } else {
            EXPECT_EQ(id, doc.id);
            EXPECT_EQ(doc.parent, ablage);
            EXPECT_EQ(store->notes(id).size(), 2u);
            EXPECT_EQ(doc.acl, "R9,KY0");
        }
    }
}

// A document the archive moved but never named is found in its folder by
// what the filing wrote on it; where two documents fit, neither is taken.
TEST_F(Filing, ADocumentTheArchiveNeverNamedIsFoundInItsFolder) {
    // Every GetEntryId(-2) throws here, so the move takes place but no id is learned: progress
    // stops at AmZiel with id 0.
    fail("GetEntryId", std::vector<std::string>{"-2"});
    rec.stdDest = ablage;
    Ablage a;
    Dokumentfortschritt f;
    std::int32_t id = 0;
    EXPECT_FALSE(ablegen(a, id, &f));
    EXPECT_EQ(f.schritt, Ablageschritt::AmZiel);
    EXPECT_EQ(f.id, 0);
    const std::int32_t abgelegt = letztesDokument().id;
    // A document of the same title from another day lies beside it.
    auto anderer = letztesDokument();
    anderer.id = 0;
    anderer.xdate = "13.12.2026";
    store->insertObject(anderer);

    elo = connect();
    // The new connection finds the moved document and adds only the comment note, as the default
    // Ablage has no attachments.
    EXPECT_TRUE(ablegen(a, id, &f));
    EXPECT_EQ(id, abgelegt);
    EXPECT_EQ(store->notes(abgelegt).size(), 1u);
    EXPECT_EQ(dokumentVorhanden(elo, abgelegt), std::optional<bool>(true));
    EXPECT_EQ(dokumentVorhanden(elo, 4711), std::optional<bool>(false));

    // The same document filed once more: now two fit.
    Dokumentfortschritt zweiter;
    EXPECT_FALSE(ablegen(a, id, &zweiter));
    elo = connect();
    EXPECT_FALSE(ablegen(a, id, &zweiter));
    EXPECT_TRUE(zweiter.unauffindbar);
    // nenntDokumentIds is false while the GetEntryId rule throws and true once the rules are
    // cleared.
    EXPECT_FALSE(nenntDokumentIds(elo));
    zt::standin::clearFaultRules(store->db());
    EXPECT_TRUE(nenntDokumentIds(elo));
}

TEST_F(Filing, Failures) {
    struct Case {
        const char* name;
        const char* member;
        bool automatisch;
        bool message;
    };
    // Interactive failures record the one access-lost message, while the automatic note failure is
    // quiet. The keywording case switches the dialog on only for its own member.
    const Case cases[] = {
        {"note fails, interactive", "AddNote", false, true},
        {"note fails, automatic", "AddNote", true, false},
        {"keywording dialog fails", "DoEditObjectEx", false, true},
        {"move fails with an error", "MoveToArchive", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zt::standin::clearFaultRules(store->db());
        ui = std::make_shared<zt::platform::RecordingUi>();
        zt::platform::setUi(ui);
        fail(c.member);
        rec.stdDest = ablage;
        Ablage a;
        a.automatisch = c.automatisch;
        a.verschlagworten = std::string(c.member) == "DoEditObjectEx";
        std::int32_t id = 0;
        EXPECT_FALSE(ablegen(a, id));
        if (c.message)
            EXPECT_EQ(ui->messages(), std::vector<std::string>{"Der Zugriff auf ELO ist nicht mehr möglich!"_w});
        else
            EXPECT_TRUE(ui->messages().empty());
    }
}

TEST_F(Filing, MissingFileIsAQuietFailure) {
    rec.stdDest = ablage;
    Ablage a;
    a.automatisch = false;
    std::int32_t id = 0;
    // A file that does not exist fails without a message and leaves the postbox empty.
    EXPECT_FALSE(ablegen(a, tmp() / "fehlt.txt", id));
    EXPECT_TRUE(ui->messages().empty());
    EXPECT_TRUE(store->postbox().empty());
}

TEST_F(Filing, OlderClientCopiesRightsWithChangeObjAcl) {
    // For office at 500224 the rights are copied with ChangeObjAcl, with 3 as the last argument,
    // and UpdateObject is not called.
    store->setClient(se::Client::Office);
    store->setVersion(500224);
    elo = connect();
    rec.stdDest = ablage;
    std::int32_t id = 0;
    ASSERT_TRUE(ablegen(Ablage{}, id));
    EXPECT_EQ(store->object(id)->acl, "R9,KY0");
    EXPECT_TRUE(called("ChangeObjAcl(" + std::to_string(id) + ", \"R9,KY0\", 3)"));
    EXPECT_FALSE(called("UpdateObject"));
}

TEST_F(Filing, LinksPassOverAFailingOne) {
    std::vector<std::int32_t> ids;
    for (int i = 0; i < 4; ++i) {
        se::EloObjectRecord d;
        d.shortName = "d" + std::to_string(i);
        ids.push_back(store->insertObject(d));
    }
    // AddLink throws only for the pair of the first and third document, so that one link is
    // skipped and the others are made.
    fail("AddLink", std::vector<std::string>{std::to_string(ids[0]), std::to_string(ids[2])});
    verknuepfeDokumente(elo, ids[0], {ids[1], ids[2], ids[3]}, 3);
    EXPECT_EQ(store->links(ids[0]), (std::vector<std::int32_t>{ids[1], ids[3]}));
    // The count bounds how many list entries are used: with 1, only the first of the two targets
    // is linked.
    verknuepfeDokumente(elo, ids[1], {ids[2], ids[3]}, 1);
    EXPECT_EQ(store->links(ids[1]), std::vector<std::int32_t>{ids[2]});
    // An attachment without a document of its own is not linked.
    verknuepfeDokumente(elo, ids[2], {0, ids[3]}, 2);
    EXPECT_EQ(store->links(ids[2]), std::vector<std::int32_t>{ids[3]});
    EXPECT_FALSE(called("AddLink(" + std::to_string(ids[2]) + ", 0)"));
}

}  // namespace
}  // namespace zt::elo::test
