/*
 * Files single messages through MailWelt and checks what ends up in the archive store: documents,
 * their index fields, notes, links, references and postbox state, along with the Ui messages and
 * the temporary folder. Each test sets registry values, rules or scripted dialog answers first,
 * builds a message from mail(), delivers it to the inbox or sent items, calls ablegen and inspects
 * the results. Tests that file several cases call neuerFall before each one, so dokumente shows
 * only that case's documents. Failure tests swap in FailingFiles, fault rules or a faulty registry
 * to check where errors are reported and that the temporary folder is left empty.
 */
#include "mail_filing_fixture.h"

#include <algorithm>

#include "zettory/common/rules.h"
#include "zettory/test/failing_files.h"
#include "zettory/test/recording_ui.h"

using namespace zt::text::literals;

namespace zt::engine::test {
namespace {

class MailFiling : public MailWelt {
protected:
    // A received e-mail with two To addresses, one CC, a comment and symbol number 3; the tests
    // compare index fields against these exact values.
    static standin::MessageIn mail() {
        standin::MessageIn m;
        m.type = standin::kEmail;
        m.subject = "Angebot Müller"_w;
        m.srFrom = "anna@kunde.de";
        m.srTo = "bert@firma.de";
        m.to = {"bert@firma.de", "carl@firma.de"};
        m.cc = {"dora@firma.de"};
        // CRLF line ends and non-ASCII text let the first test check that the text document keeps
        // the content byte for byte.
        m.content = "Hallo,\r\nanbei das Angebot über 5 €.\r\n"_w;
        m.comment = "Rückruf"_w;
        m.symNumber = 3;
        return m;
    }
    // Filters by the type field attribs[0], e.g. "eMail" for main documents and "Mailanhang" for
    // filed attachments.
    std::vector<se::EloObjectRecord> dokumenteVom(std::string_view typ) {
        std::vector<se::EloObjectRecord> out;
        for (auto& d : dokumente())
            if (d.attribs[0] == typ) out.push_back(d);
        return out;
    }
};

TEST_F(MailFiling, APlainMailBecomesATextDocumentWithIndexFieldsNoteAndAdditionalText) {
    setzeSchalter("email", "MoveToTrash", true);
    auto m = mail();
    // Automatic mode from the inbox, so the email type's settings and its target folder apply.
    Ausgang a = ablegen(liefere(m));
    EXPECT_TRUE(a.ok);
    EXPECT_TRUE(a.trash);
    EXPECT_FALSE(a.skipped);

    auto docs = dokumente();
    ASSERT_EQ(docs.size(), 1u);
    const auto& d = docs[0];
    EXPECT_EQ(d.parent, ablage);
    EXPECT_EQ(d.shortName, "Angebot Müller"_w);
    EXPECT_EQ(inhalt(d), m.content) << "the text document holds the message text unchanged";
    EXPECT_EQ(d.memo, m.content);
    EXPECT_EQ(d.xdate, "14.12.2026");
    EXPECT_EQ(d.attribs[0], "eMail");
    EXPECT_EQ(d.attribs[1], "anna@kunde.de");
    // The To list is joined with "; " in delivery order.
    EXPECT_EQ(d.attribs[2], "bert@firma.de; carl@firma.de");
    EXPECT_EQ(d.attribs[3], "dora@firma.de");
    // A received mail has no BCC, so that field stays empty.
    EXPECT_EQ(d.attribs[4], "");
    EXPECT_EQ(d.attribs[5], "09:30:00");
    EXPECT_EQ(d.attribs[6], "3") << "without marker names the number stands";
    auto notes = eloStore->notes(d.id);
    // The comment becomes one note of type 1; type 3 is the attachment note checked in the next
    // test.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].type, 1);
    EXPECT_EQ(notes[0].text, "Rückruf"_w);
    EXPECT_TRUE(ui->messages().empty());
    EXPECT_TRUE(tempInhalt().empty());
}

// What each attachment mode makes of a mail with two attachments.
TEST_F(MailFiling, AttachmentModes) {
    struct Fall {
        std::int32_t modus;
        std::size_t anhaenge;      // "Mailanhang" documents
        bool haupt;                // a main document
        std::size_t links;         // links from the main document to filed attachments
        std::string stempel;       // the attachment note (type 3), '' none
    };
    // The mode 0 note lists the filed attachment names after a header line, each ending in \r.
    const std::string hinweis = "Folgende Verweise wurden gespeichert:\n\ra.pdf\rb.doc\r";
    // From the table: mode 1 files both attachments with links and no note, mode 2 without links,
    // mode 3 none, mode 4 the attachments without a main document, and mode 5 keeps them inside
    // the .eml.
    const Fall faelle[] = {
        {0, 2, true, 2, hinweis},
        {1, 2, true, 2, ""},
        {2, 2, true, 0, ""},
        {3, 0, true, 0, ""},
        {4, 2, false, 0, ""},
        {5, 0, true, 0, "Diese Mail enthält folgende Anhänge:\r\n\r\na.pdf\rb.doc\r"_w},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE("Modus " + std::to_string(f.modus));
        // Marks a new case so dokumente shows only this mode's documents.
        neuerFall();
        setzeZahl("email", "stdMethod", f.modus);
        setzeSchalter("email", "HTML", false);
        auto m = mail();
        m.attachments = {anhang("a.pdf", "%PDF"), anhang("b.doc", "DOC")};
        Ausgang a = ablegen(liefere(m));
        EXPECT_TRUE(a.ok);
        auto anhaenge = dokumenteVom("Mailanhang");
        auto haupt = dokumenteVom("eMail");
        EXPECT_EQ(anhaenge.size(), f.anhaenge);
        ASSERT_EQ(haupt.size(), f.haupt ? 1u : 0u);
        if (!anhaenge.empty()) {
            // Attachments are filed in the order given, so a.pdf comes first.
            EXPECT_EQ(anhaenge[0].shortName, "a.pdf");
            EXPECT_EQ(inhalt(anhaenge[0]), "%PDF");
            EXPECT_EQ(anhaenge[1].attribs[1], "anna@kunde.de") << "attachments carry the message's index fields";
        }
        if (f.haupt) {
            std::size_t echteLinks = 0;
            // links() may hold entries that are not above 0; only positive ids count as links to
            // filed attachments.
            for (auto l : eloStore->links(haupt[0].id)) echteLinks += l > 0;
            EXPECT_EQ(echteLinks, f.links);
            std::string stempel;
            for (const auto& n : eloStore->notes(haupt[0].id))
                if (n.type == 3) stempel = n.text;
            if (f.stempel.empty()) {
                EXPECT_EQ(stempel, "");
            } else {
                // The note only has to contain the expected text, so lines around it are allowed.
                EXPECT_NE(stempel.find(f.stempel), std::string::npos) << stempel;
            }
        }
        if (f.modus == 5) {
            // In mode 5 the main document is the .eml itself, with headers and the attachment
            // names inside.
            std::string eml = inhalt(haupt[0]);
            EXPECT_NE(eml.find("Subject:"), std::string::npos);
            EXPECT_NE(eml.find("b.doc"), std::string::npos) << "the .eml holds the attachments";
        }
        EXPECT_TRUE(ui->messages().empty());
        EXPECT_TRUE(tempInhalt().empty());
    }
}

TEST_F(MailFiling, WithoutAttachmentsEveryModeButEmlFilesTheMessageAlone) {
    // Mode 4, which filed no main document when there were attachments, files the message as the
    // single eMail document here.
    for (std::int32_t modus : {0, 1, 2, 4, 5}) {
        SCOPED_TRACE(modus);
        neuerFall();
        setzeZahl("email", "stdMethod", modus);
        EXPECT_TRUE(ablegen(liefere(mail())).ok);
        auto docs = dokumente();
        ASSERT_EQ(docs.size(), 1u);
        EXPECT_EQ(docs[0].attribs[0], "eMail");
        EXPECT_EQ(eloStore->notes(docs[0].id).size(), 1u) << "the comment only, no attachment note";
        // Even without attachments, mode 5 stores a full message with headers.
        if (modus == 5) {
            EXPECT_NE(inhalt(docs[0]).find("Subject:"), std::string::npos);
        }
    }
}

TEST_F(MailFiling, SmsAndSarvoMailAreTextDocumentsOfTheirOwnType) {
    for (int typ : {standin::kSms, standin::kSarvoMail}) {
        neuerFall();
        const std::string key = typ == standin::kSms ? "sms" : "sarvomail";
        // This mode files no attachment here, as the single document below shows.
        setzeZahl(key, "stdMethod", zt::common::anhangModus::AlsLinks);
        auto m = mail();
        m.type = typ;
        // HTML is given, yet for these types the document holds the plain content.
        m.html = "<p>Hallo</p>";
        m.attachments = {anhang("a.pdf")};
        EXPECT_TRUE(ablegen(liefere(m)).ok);
        auto docs = dokumente();
        ASSERT_EQ(docs.size(), 1u) << "mode 3: the attachment is not filed";
        EXPECT_EQ(docs[0].attribs[0], typ == standin::kSms ? "SMS" : "SarvoMail");
        EXPECT_EQ(inhalt(docs[0]), m.content) << "never a web archive";
        // Only srTo is used for the recipients field, not the To list, and CC stays empty for
        // these types.
        EXPECT_EQ(docs[0].attribs[2], "bert@firma.de") << "the recipients text is the primary recipient";
        EXPECT_EQ(docs[0].attribs[3], "") << "no CC";
        EXPECT_TRUE(tempInhalt().empty());
    }
}

TEST_F(MailFiling, RoutingIdStandsInForAMissingSenderOrRecipient) {
    // A sent item without sender: the routing id is the sender.
    auto m = mail();
    // A sent item with an empty sender and an empty To list; its recipients field comes from srTo.
    m.srFrom.clear();
    m.routingId = "route@firma.de";
    m.to.clear();
    m.srTo = "kunde@x.de";
    setzeZahl("outbox", "stdDest", 0);
    EXPECT_TRUE(ablegen(liefere(m, gesendet()), true, ZielGesendet).ok);
    // A received message without recipient: the routing id is the recipient.
    auto r = mail();
    r.srTo.clear();
    r.to.clear();
    r.routingId = "route@firma.de";
    EXPECT_TRUE(ablegen(liefere(r)).ok);
    // Documents come back in filing order, so the sent item is first.
    auto docs = dokumente();
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[0].attribs[1], "route@firma.de");
    EXPECT_EQ(docs[0].attribs[2], "kunde@x.de");
    EXPECT_EQ(docs[1].attribs[1], "anna@kunde.de");
    EXPECT_EQ(docs[1].attribs[2], "route@firma.de");
}

TEST_F(MailFiling, TheMetaTextIsDeletedOnceAndOnlyInItsExactForm) {
    const std::string meta = "<META http-equiv=Content-Type content=\"text/html; charset=utf-8\">";
    // No attachments, but HTML still yields a web archive.
    setzeZahl("email", "stdMethod", zt::common::anhangModus::KeineAnhaenge);
    auto m = mail();
    // Two exact copies of the meta text and one written in lower case.
    m.html = "<html>" + meta + "<p>x</p>" + meta + "<meta http-equiv=Content-Type content=\"text/html; charset=utf-8\"></html>";
    EXPECT_TRUE(ablegen(liefere(m)).ok);
    auto docs = dokumente();
    ASSERT_EQ(docs.size(), 1u);
    std::string mht = inhalt(docs[0]);
    // The web archive is quoted-printable, so each "=" reads "=3D"; the copy before <p>x</p> must
    // be gone.
    EXPECT_EQ(mht.find("<META http-equiv=3DContent-Type content=3D\"text/html; charset=3Dutf-8\"><p>x</p>"),
              std::string::npos)
        << "the first one is gone";
    EXPECT_NE(mht.find("<p>x</p><META"), std::string::npos) << "the second one stays";
    EXPECT_NE(mht.find("<meta http-equiv"), std::string::npos) << "another letter case stays";
}

TEST_F(MailFiling, LongAddressTextsAreCutForTheIndexFieldsAfterTheRulesSawThemWhole) {
    auto m = mail();
    m.html = "<p>Hallo</p>";
    m.to.clear();
    // Each address has 20 characters, so ten joined with "; " make 218, over the 128 that the
    // ASSERT requires.
    for (int i = 0; i < 10; ++i) m.to.push_back("empfaenger" + std::to_string(i) + "@firma.de");
    m.cc = m.to;
    std::string ganz;
    for (const auto& t : m.to) ganz += (ganz.empty() ? "" : "; ") + t;
    ASSERT_GT(ganz.size(), 128u);
    // A rule that only matches the end of the whole text.
    common::Regeln.push_back({"", "empfaenger9@", 1, ablage});
    EXPECT_TRUE(ablegen(liefere(m)).ok);
    auto docs = dokumente();
    ASSERT_EQ(docs.size(), 1u);
    // A cut text keeps the first 125 characters plus "...", 128 in all.
    EXPECT_EQ(docs[0].attribs[2], ganz.substr(0, 125) + "...");
    EXPECT_EQ(docs[0].attribs[3], ganz.substr(0, 125) + "...");
    EXPECT_EQ(docs[0].parent, ablage);
    // The web archive's headers name every address whole.
    const std::string mht = inhalt(docs[0]);
    const auto cc = mht.find("\r\nCc:");
    ASSERT_NE(cc, std::string::npos) << mht;
    // kopf runs from the Cc header to the end of the line holding the last address, so a header
    // folded over several lines is still covered.
    const std::string kopf = mht.substr(cc, mht.find("\r\n", mht.find("empfaenger9@firma.de", cc)) - cc);
    for (const auto& t : m.to) EXPECT_NE(kopf.find("<" + t + ">"), std::string::npos) << t << kopf;
    EXPECT_EQ(kopf.find("..."), std::string::npos) << kopf;
}

TEST_F(MailFiling, RulesDecideInTheAutomaticModes) {
    // Not transferred: skipped, nothing filed, no temporary file.
    common::Regeln = {{"", "Angebot", 4, -1}};
    // Without faults, FailingFiles only counts calls; zero Create calls means no temporary file
    // was even started.
    auto files = std::make_shared<platform::FailingFiles>();
    platform::setFiles(files);
    Ausgang a = ablegen(liefere(mail()));
    EXPECT_TRUE(a.ok);
    EXPECT_TRUE(a.skipped);
    EXPECT_TRUE(dokumente().empty());
    EXPECT_EQ(files->calls(platform::FileOp::Create), 0);

    // Into the postbox on a sent mail with links: mode 2, no note, no
    // per-recipient folder and no references.
    common::Regeln = {{"", "anna@", 0, 0}};
    setzeZahl("outbox", "stdMethod", zt::common::anhangModus::AlsLinks);
    auto m = mail();
    m.attachments = {anhang("a.pdf")};
    // The BCC list is keyed by the message id; auftrag keeps only the pointer, so the list is
    // freed after ablegen returns.
    common::BccListHead bcc;
    std::int64_t item = liefere(m, gesendet());
    common::fuegeBccHinzu("geheim@x.de", bcc, id(item));
    a = ablegen(item, true, ZielGesendet, -1, bcc.get());
    common::gibBccListFrei(bcc);
    EXPECT_TRUE(a.ok);
    EXPECT_FALSE(a.skipped);
    auto docs = dokumente();
    // The message and its attachment, both checked to be in the postbox.
    ASSERT_EQ(docs.size(), 2u);
    for (const auto& d : docs) {
        EXPECT_TRUE(d.inPostbox);
        EXPECT_TRUE(eloStore->referencesOf(d.id).empty());
    }
    // The root still holds only the folder from SetUp.
    EXPECT_EQ(eloStore->children(se::RootId).size(), 1u) << "no folder was made for a recipient";
    EXPECT_EQ(eloStore->postboxUpdates(), 0);

    // "/R" with a matching rule: the rule's folder wins.
    neuerFall();
    // A second folder, so the rule's target differs from the type's target.
    std::int32_t anderer = eloStore->addFolder(se::RootId, "Regel");
    common::Regeln = {{"", "Angebot", 4, anderer}};
    EXPECT_TRUE(ablegen(liefere(mail()), true, 0, -1, nullptr, true).ok);
    ASSERT_EQ(dokumente().size(), 1u);
    EXPECT_EQ(dokumente()[0].parent, anderer);

    // In a structure transfer without rules the type's target holds.
    neuerFall();
    // Structure mode with rules switched off in its options; F_Transfer is a progress window from
    // the scripted dialogs.
    StructMode = true;
    F_StructOpt = std::make_shared<ScriptedStrukturOptionen>();
    F_StructOpt->setUseRules(false);
    F_Transfer = dialoge->erzeugeFortschritt();
    EXPECT_TRUE(ablegen(liefere(mail())).ok);
    ASSERT_EQ(dokumente().size(), 1u);
    EXPECT_EQ(dokumente()[0].parent, ablage);
}

TEST_F(MailFiling, SentMailGoesToTheFirstRecipientsFolderWithReferencesForTheOthers) {
    auto m = mail();
    m.to = {"a@x.de", "b@x.de", "c@x.de"};
    m.cc = {"d@x.de"};
    std::int64_t item = liefere(m, gesendet());
    common::BccListHead bcc;
    common::fuegeBccHinzu("e@x.de", bcc, id(item));
    Ausgang a = ablegen(item, true, ZielGesendet, -1, bcc.get());
    common::gibBccListFrei(bcc);
    ASSERT_TRUE(a.ok);
    auto docs = dokumente();
    ASSERT_EQ(docs.size(), 1u);
    // The parent folder is named after the first To address.
    EXPECT_EQ(eloStore->object(docs[0].parent)->shortName, "a@x.de");
    EXPECT_EQ(docs[0].attribs[4], "e@x.de");
    std::vector<std::string> verweise;
    // The reference targets are folders named after the other To, CC and BCC addresses; sorting
    // ignores their order.
    for (auto f : eloStore->referencesOf(docs[0].id)) verweise.push_back(eloStore->object(f)->shortName);
    std::sort(verweise.begin(), verweise.end());
    EXPECT_EQ(verweise, (std::vector<std::string>{"b@x.de", "c@x.de", "d@x.de", "e@x.de"}));
}

class MailDialog : public MailFiling {};

TEST_F(MailDialog, AbortSkipsTheMessageAndTheCloseBoxFilesItAsShown) {
    // Abort skips the message but still counts as ok.
    dialoge->optionenAntworten.push_back({ModalErgebnis::Abort, std::nullopt});
    Ausgang a = ablegen(liefere(mail()), false);
    EXPECT_TRUE(a.ok);
    EXPECT_TRUE(a.skipped);
    EXPECT_TRUE(dokumente().empty());

    // A record with target 0, status 0 and no memo, answered with Cancel: the close box files with
    // these options, into the postbox.
    common::TExportRec rec;
    common::initTyp(rec);
    rec.stdDest = 0;
    rec.Status = 0;
    rec.addMemo = false;
    dialoge->optionenAntworten.push_back({ModalErgebnis::Cancel, rec});
    a = ablegen(liefere(mail()), false, ZielEinzelnachricht);
    EXPECT_TRUE(a.ok);
    EXPECT_FALSE(a.skipped);
    auto docs = dokumente();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_TRUE(docs[0].inPostbox);
    EXPECT_EQ(docs[0].memo, "");
    EXPECT_EQ(eloStore->postboxUpdates(), 1) << "the single message filed into the postbox shows there";

    // Into the archive through ELO's folder dialog: no postbox refresh.
    neuerFall();
    // With this target the filing asks the archive's folder dialog, which is scripted to return
    // the folder from SetUp.
    rec.stdDest = zt::common::ablageziel::Ablagedialog;
    eloDialoge->folderChoices.push_back(ablage);
    dialoge->optionenAntworten.push_back({ModalErgebnis::Ok, rec});
    EXPECT_TRUE(ablegen(liefere(mail()), false, ZielEinzelnachricht).ok);
    ASSERT_EQ(dokumente().size(), 1u);
    EXPECT_EQ(dokumente()[0].parent, ablage);
    // The count stays at 1 from the previous case.
    EXPECT_EQ(eloStore->postboxUpdates(), 1);
}

TEST_F(MailDialog, TheDialogIsToldWhatDoesNotApply) {
    auto m = mail();
    m.type = standin::kSms;
    // An SMS first; its request turns HTML, memo and stamp off, sets mode 3 and counts no
    // attachment.
    ablegen(liefere(m), false);
    auto e = mail();
    e.html = "<p>x</p>";
    e.attachments = {anhang("a.pdf")};
    // An HTML e-mail with one attachment and selFolder set; its request allows HTML and memo and
    // has a fixed target.
    ablegen(liefere(e), false, 0, -1, nullptr, true);
    const auto& anfragen = dialoge->optionenAnfragen();
    ASSERT_EQ(anfragen.size(), 2u);
    EXPECT_EQ(anfragen[0].caption, ">zettory< for SarvoSoftware - Exportoptionen für ELOoffice"_w);
    EXPECT_FALSE(anfragen[0].htmlEnabled);
    EXPECT_FALSE(anfragen[0].memoEnabled);
    EXPECT_FALSE(anfragen[0].rec.HTML);
    EXPECT_FALSE(anfragen[0].rec.withStamp);
    EXPECT_FALSE(anfragen[0].rec.addMemo);
    EXPECT_EQ(anfragen[0].rec.stdMethod, 3);
    EXPECT_EQ(anfragen[0].attCount, 0);
    EXPECT_TRUE(anfragen[1].htmlEnabled);
    EXPECT_TRUE(anfragen[1].memoEnabled);
    EXPECT_TRUE(anfragen[1].rec.withStamp);
    EXPECT_EQ(anfragen[1].attCount, 1);
    EXPECT_TRUE(anfragen[1].fixedTarget);
    EXPECT_EQ(anfragen[1].rec.stdDest, -3);
}

TEST_F(MailDialog, SelectedFolderStaysTheTargetWhateverTheDialogSays) {
    std::int32_t gewaehlt = eloStore->addFolder(se::RootId, "Gewählt"_w);
    // The new folder is both the current and the selected object in the archive store.
    eloStore->setCurrentFolder(gewaehlt);
    eloStore->setSelectedObject(gewaehlt);
    common::TExportRec rec;
    // The dialog answers target 0, yet the document goes to the selected folder and the postbox is
    // left untouched.
    rec.stdDest = 0;
    dialoge->optionenAntworten.push_back({ModalErgebnis::Ok, rec});
    EXPECT_TRUE(ablegen(liefere(mail()), false, ZielEinzelnachricht, -1, nullptr, true).ok);
    auto docs = dokumente();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].parent, gewaehlt);
    EXPECT_EQ(eloStore->postboxUpdates(), 0);
}

TEST_F(MailDialog, ModeThreeFromTheDialogCopiesNoAttachment) {
    auto m = mail();
    m.html = "<p><img src=\"cid:bild@x\"></p>";
    // A picture that the HTML references by cid, and a PDF.
    m.attachments = {anhang("bild.$01", std::string("\xFF\xD8\xFF", 3), 8, "bild@x"), anhang("a.pdf")};
    common::TExportRec rec;
    rec.stdMethod = zt::common::anhangModus::KeineAnhaenge;
    rec.stdDest = ablage;
    // FailingFiles counts Create calls: exactly one means only the web archive was written.
    auto files = std::make_shared<platform::FailingFiles>();
    platform::setFiles(files);
    dialoge->optionenAntworten.push_back({ModalErgebnis::Ok, rec});
    EXPECT_TRUE(ablegen(liefere(m), false).ok);
    auto docs = dokumente();
    ASSERT_EQ(docs.size(), 1u);
    // With no attachments, the web archive stays multipart/related but has no image part.
    EXPECT_EQ(inhalt(docs[0]).find("image/"), std::string::npos) << "no picture in the web archive";
    EXPECT_NE(inhalt(docs[0]).find("multipart/related"), std::string::npos);
    EXPECT_TRUE(eloStore->links(docs[0].id).empty());
    EXPECT_EQ(files->calls(platform::FileOp::Create), 1) << "the web archive is written, no copy is made";
}

// Where each failure is reported, by mode.
TEST_F(MailFiling, FailuresAreReportedByBoxByLogLineOrNotAtAll) {
    // Every AddPostboxFile call in the archive store fails, so all three filings below fail at the
    // same step.
    brichElo("AddPostboxFile");
    std::int64_t item = liefere(mail());
    EXPECT_FALSE(ablegen(item).ok);
    EXPECT_EQ(ui->messages(), std::vector<std::string>{"Fehler beim Speichern in ELO"});

    // In timer mode the failure is silent; the count stays at the one box from the first filing.
    TimerMode = true;
    EXPECT_FALSE(ablegen(item).ok);
    EXPECT_EQ(ui->messages().size(), 1u) << "nothing in timer mode";

    // In structure mode the failure goes to the progress window's log, with the message id and the
    // archive name set here.
    StructMode = true;
    F_Transfer = dialoge->erzeugeFortschritt();
    F_Transfer->setCurrentArchive("Kunden");
    EXPECT_FALSE(ablegen(item).ok);
    auto log = dialoge->fortschrittsFenster().back()->log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "Fehler beim Speichern in ELO (" + id(item) + ", Archiv Kunden)");
    EXPECT_EQ(ui->messages().size(), 1u);
    EXPECT_TRUE(tempInhalt().empty());
}

TEST_F(MailFiling, UnreadableFieldsOrUserGiveUpTheMessage) {
    for (const char* member : {"Name", "Comment"}) {
        SCOPED_TRACE(member);
        // Fault rules and the Ui are reset for each member, so each round sees only its own box.
        standin::clearFaultRules(server->db());
        ui = std::make_shared<platform::RecordingUi>();
        platform::setUi(ui);
        std::int64_t item = liefere(mail());
        if (std::string(member) == "Name") {
            brich("User", "Name");
        } else {
            // Reading Item("Comment") fails; the argument is matched in its display form.
            automation::FaultRule r;
            r.member = "Item";
            r.args = std::vector<std::string>{Value("Comment").toDisplay()};
            r.message = "kaputt";
            standin::addFaultRule(server->db(), r);
        }
        EXPECT_FALSE(ablegen(item).ok);
        EXPECT_EQ(ui->messages(), std::vector<std::string>{"Fehler beim Lesen der Nachricht aus Sarvo"});
    }
    // Neither round filed anything.
    EXPECT_TRUE(dokumente().empty());
}

// The main document is written before anything is filed: a message whose
// text cannot be written files nothing, not even its attachments.
TEST_F(MailFiling, AMainDocumentThatCannotBeWrittenIsReportedAndNothingIsFiled) {
    setzeZahl("email", "stdMethod", zt::common::anhangModus::AlsLinks);
    setzeSchalter("email", "HTML", false);
    auto m = mail();
    m.attachments = {anhang("a.pdf")};
    auto files = std::make_shared<platform::FailingFiles>();
    // Create calls matching "klmsg" fail with no space on device; the text document is written
    // first, so the attachment is never filed.
    files->addFault({platform::FileOp::Create, 0, "klmsg", -1, std::errc::no_space_on_device});
    platform::setFiles(files);
    EXPECT_FALSE(ablegen(liefere(m)).ok);
    EXPECT_EQ(ui->messages(), std::vector<std::string>{"Der Export konnte nicht durchgeführt werden!"_w});
    EXPECT_TRUE(dokumente().empty());
    EXPECT_TRUE(tempInhalt().empty());
}

TEST_F(MailFiling, FailuresOfTheSettingsOrTheWebArchiveLeaveAsExceptionsAfterTheCleanUp) {
    auto m = mail();
    m.html = "<p><img src=\"cid:bild@x\"></p>";
    m.attachments = {anhang("bild.$01", "GIF89a", 8, "bild@x")};
    std::int64_t item = liefere(m);
    auto files = std::make_shared<platform::FailingFiles>();
    // Creating the .mht fails after the picture was copied to temp; the exception leaves ablegen,
    // but only after the copy is removed.
    files->addFault({platform::FileOp::Create, 0, ".mht", -1, std::errc::no_space_on_device});
    platform::setFiles(files);
    EXPECT_THROW(ablegen(item), std::system_error);
    EXPECT_TRUE(tempInhalt().empty()) << "the picture's copy is gone too";
    EXPECT_TRUE(dokumente().empty());

    platform::setFiles(platform::localFiles());
    // A registry that fails when Mask is read under the email key; the RegistryError passes out of
    // ablegen.
    platform::setCurrentRegistry(platform::faultyRegistry(registry, {{}, {{"Software\\Kelvorn\\zettory\\email", "Mask"}}, {}}));
    EXPECT_THROW(ablegen(item), platform::RegistryError);
}

}  // namespace
}  // namespace zt::engine::test
