#include "mail_filing_fixture.h"
#include "zettory/test/failing_files.h"

using namespace zt::text::literals;

namespace zt::engine::test {
namespace {


class Attachments : public MailWelt {
protected:
    void SetUp() override {
        MailWelt::SetUp();
        setzeZahl("email", "stdMethod", zt::common::anhangModus::AlsLinks);
        setzeSchalter("email", "HTML", false);
    }
    static standin::MessageIn mail(std::vector<standin::AttachmentIn> anhaenge) {
        standin::MessageIn m;
        m.subject = "Unterlagen";
        m.srFrom = "anna@kunde.de";
        m.to = {"bert@firma.de"};
        m.content = "Text";
        m.attachments = std::move(anhaenge);
        return m;
    }
    std::vector<std::string> titel(std::string_view typ) {
        std::vector<std::string> out;
        for (const auto& d : dokumente())
            if (d.attribs[0] == typ) out.push_back(d.shortName);
        return out;
    }
};

TEST_F(Attachments, NamesFromTheMessageAreTitlesAndNeverPathsOnDisk) {
    auto m = mail({anhang("liesmich", "L"), anhang("../../boese.sh", "B"), anhang("..\\..\\win.bat", "W"),
                   anhang("a.pdf", "1"), anhang("a.pdf", "2")});
    EXPECT_TRUE(ablegen(liefere(m)).ok);
    EXPECT_EQ(titel("Mailanhang"),
              (std::vector<std::string>{"liesmich.txt", "../../boese.sh", "..\\..\\win.bat", "a.pdf", "a.pdf"}));
    std::vector<std::string> inhalte;
    for (const auto& d : dokumente())
        if (d.attribs[0] == "Mailanhang") inhalte.push_back(inhalt(d));
    EXPECT_EQ(inhalte, (std::vector<std::string>{"L", "B", "W", "1", "2"})) << "equal names do not overwrite";
    EXPECT_TRUE(fremdeDateien().empty());
    EXPECT_TRUE(tempInhalt().empty());
}

// A copy is made on this machine before anything of the message is filed:
// when one fails, nothing of the message is filed, so that its next attempt
// meets it whole. Also in mode 3, where nothing is filed, every attachment is
// copied, so a copy that fails is reported there too.
TEST_F(Attachments, ACopyThatFailsFilesNothingOfTheMessage) {
    for (std::int32_t modus : {1, 3}) {
        SCOPED_TRACE(modus);
        neuerFall();
        standin::clearFaultRules(server->db());
        brich("Attachment", "CopyOut", 1, 1);
        setzeZahl("email", "stdMethod", modus);
        ui = std::make_shared<platform::RecordingUi>();
        platform::setUi(ui);
        auto m = mail({anhang("eins.pdf"), anhang("zwei.pdf"), anhang("drei.pdf")});
        std::int64_t item = liefere(m);
        auto vorher = standin::readCallLog(server->db()).size();
        EXPECT_FALSE(ablegen(item).ok);
        EXPECT_TRUE(dokumente().empty());
        EXPECT_EQ(ui->messages(), std::vector<std::string>{"Der Anhang konnte nicht übertragen werden"_w});
        auto log = standin::readCallLog(server->db());
        int kopiert = 0;
        for (auto i = vorher; i < log.size(); ++i) kopiert += log[i].find("CopyOut") != std::string::npos;
        EXPECT_EQ(kopiert, 2) << "the third attachment is not touched";
        EXPECT_TRUE(tempInhalt().empty());
    }
}

TEST_F(Attachments, AnAttachmentThatCannotBeFiledIsReportedAndTheNextFollows) {
    brichElo("AddPostboxFile", 0, 1);
    auto m = mail({anhang("eins.pdf"), anhang("zwei.pdf")});
    EXPECT_FALSE(ablegen(liefere(m)).ok);
    EXPECT_EQ(titel("Mailanhang"), std::vector<std::string>{"zwei.pdf"});
    EXPECT_EQ(titel("eMail").size(), 1u);
    EXPECT_EQ(ui->messages(), std::vector<std::string>{"Fehler beim Speichern der Anhänge in ELO"_w});
    EXPECT_TRUE(tempInhalt().empty());
}

// What the server cannot answer of an attachment, and a picture's copy that
// cannot be read back into the web archive, end the message as unreadable.
TEST_F(Attachments, AnAttachmentThatCannotBeReadEndsTheMessage) {
    setzeSchalter("email", "HTML", true);
    for (const char* fall : {"flags", "picture"}) {
        SCOPED_TRACE(fall);
        standin::clearFaultRules(server->db());
        auto files = std::make_shared<platform::FailingFiles>();
        platform::setFiles(files);
        ui = std::make_shared<platform::RecordingUi>();
        platform::setUi(ui);
        if (fall == std::string("flags"))
            brich("Attachment", "Flags");
        else
            files->addFault({platform::FileOp::Read, 0, "bild.jpg", -1});
        auto m = mail({anhang("bild.$01", zt::test::smallJpeg(), 8, "bild@x"), anhang("zwei.pdf")});
        m.html = "<img src=\"cid:bild@x\">";
        EXPECT_FALSE(ablegen(liefere(m)).ok);
        EXPECT_EQ(ui->messages(), std::vector<std::string>{"Fehler beim Lesen der Nachricht aus Sarvo"});
        EXPECT_TRUE(dokumente().empty());
        EXPECT_TRUE(tempInhalt().empty());
    }
}

TEST_F(Attachments, EmlModeWithoutTheMailItemFilesNothing) {
    setzeZahl("email", "stdMethod", zt::common::anhangModus::AlsEml);
    brich("", "ItemFromID");
    EXPECT_FALSE(ablegen(liefere(mail({anhang("eins.pdf")}))).ok);
    EXPECT_EQ(ui->messages(), std::vector<std::string>{"Fehler beim Speichern der .eml-Datei"});
    EXPECT_TRUE(dokumente().empty());
    EXPECT_TRUE(tempInhalt().empty());
}

TEST_F(Attachments, TheKeywordingDialogOpensForTheFirstDocumentOnly) {
    EditFirst = true;
    standin::setCallLogEnabled(eloStore->db(), true);
    EXPECT_TRUE(ablegen(liefere(mail({anhang("eins.pdf"), anhang("zwei.pdf")}))).ok);
    int geoeffnet = 0;
    for (const auto& c : standin::readCallLog(eloStore->db())) geoeffnet += c.find("DoEditObjectEx") != std::string::npos;
    EXPECT_EQ(geoeffnet, 1);
}

// Where an inline picture ends up: in the web archive when its HTML refers
// to it, otherwise a document of its own, so it is never lost.
TEST_F(Attachments, InlinePictures) {
    struct Fall {
        const char* name;
        std::int32_t modus;
        std::string html;
        bool eingebettet;
        std::vector<std::string> anhaenge;
    };
    const Fall faelle[] = {
        {"referred to", 1, "<img src=\"cid:bild@x\">", true, {"b.pdf"}},
        {"mode 3 still embeds", 3, "<img src=\"cid:bild@x\">", true, {}},
        {"no cid in the HTML", 1, "<p>ohne Bild</p>", false, {"bild.jpg", "b.pdf"}},
        {"a cid the server does not map", 1, "<img src=\"cid:fremd@x\">", false, {"bild.jpg", "b.pdf"}},
        {"mode 4 saves no web archive", 4, "<img src=\"cid:bild@x\">", false, {"bild.jpg", "b.pdf"}},
    };
    setzeSchalter("email", "HTML", true);
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        neuerFall();
        setzeZahl("email", "stdMethod", f.modus);
        auto m = mail({anhang("bild.$01", zt::test::smallJpeg(), 8, "bild@x"), anhang("b.pdf")});
        m.html = f.html;
        EXPECT_TRUE(ablegen(liefere(m)).ok);
        EXPECT_EQ(titel("Mailanhang"), f.anhaenge);
        auto haupt = dokumente();
        std::erase_if(haupt, [](const auto& d) { return d.attribs[0] != "eMail"; });
        if (f.modus != 4) {
            ASSERT_EQ(haupt.size(), 1u);
            std::string mht = inhalt(haupt[0]);
            EXPECT_NE(mht.find("multipart/related"), std::string::npos);
            EXPECT_EQ(mht.find("Content-Type: image/jpeg; name=bild.jpg") != std::string::npos, f.eingebettet) << mht;
            EXPECT_EQ(mht.find("Content-Id: <bild@x>") != std::string::npos, f.eingebettet);
        } else {
            EXPECT_TRUE(haupt.empty());
        }
        EXPECT_TRUE(tempInhalt().empty());
    }
}

// The server's attachment list is read once, when the message is opened,
// and each attachment is taken from it once: asked anew per attachment, a
// message with thousands of parts costs the square of them.
TEST_F(Attachments, TheAttachmentListIsReadOncePerMessage) {
    for (std::int32_t modus : {zt::common::anhangModus::AlsLinks, zt::common::anhangModus::AlsEml}) {
        SCOPED_TRACE(modus);
        setzeZahl("email", "stdMethod", modus);
        std::int64_t item = liefere(mail({anhang("eins.pdf"), anhang("zwei.pdf"), anhang("drei.pdf")}));
        standin::clearCallLog(server->db());
        Ablagefolgen folgen;
        EXPECT_TRUE(uebernehmeNachricht(elo, TimerAttr.Account, id(item), auftrag(true, 0, -1), folgen));
        int gelesen = 0;
        std::vector<std::string> geholt;
        for (const auto& c : standin::readCallLog(server->db())) {
            gelesen += c == "Entry.Attachments";
            if (c.rfind("Attachments.Item", 0) == 0) geholt.push_back(c);
        }
        EXPECT_EQ(gelesen, 1);
        EXPECT_EQ(geholt, (std::vector<std::string>{"Attachments.Item(0)", "Attachments.Item(1)", "Attachments.Item(2)"}));
    }
}

// A count beyond 16 bits is the server's word for the whole message: every
// attachment it counts is asked for, none is cut off. When the list does not
// hold them all, the message fails as one that cannot be read, is reported
// and stays for the next attempt; once the server answers, it is filed.
TEST_F(Attachments, AMessageWithMoreAttachmentsThan16BitsCountIsTakenWhole) {
    std::int64_t item = liefere(mail({anhang("eins.pdf"), anhang("zwei.pdf")}));
    automation::FaultRule zaehlung;
    zaehlung.className = "Attachments";
    zaehlung.member = "Count";
    zaehlung.action = automation::FaultRule::Action::Return;
    zaehlung.result = Value(65538);  // 2 in its low 16 bits
    standin::addFaultRule(server->db(), zaehlung);
    Ablagefolgen folgen;
    EXPECT_FALSE(uebernehmeNachricht(elo, TimerAttr.Account, id(item), auftrag(false, 0, -1), folgen));
    EXPECT_EQ(ui->messages(), std::vector<std::string>{"Fehler beim Lesen der Nachricht aus Sarvo"});
    EXPECT_TRUE(dokumente().empty());
    const auto log = standin::readCallLog(server->db());
    EXPECT_NE(std::find(log.begin(), log.end(), "Attachments.Item(2)"), log.end()) << "the third is asked for";
    EXPECT_TRUE(tempInhalt().empty());

    standin::clearFaultRules(server->db());
    EXPECT_TRUE(uebernehmeNachricht(elo, TimerAttr.Account, id(item), auftrag(false, 0, -1), folgen));
    EXPECT_EQ(titel("Mailanhang"), (std::vector<std::string>{"eins.pdf", "zwei.pdf"}));
}

// The server keeps the instant a mail was sent in its own local time: the
// index fields show that time, and the web archive's date names the instant
// with the offset in force then.
TEST_F(Attachments, TheWebArchiveDateNamesTheInstantTheMailWasSent) {
    setzeSchalter("email", "HTML", true);
    struct Fall {
        const char* gesendet;
        const char* datum;
        const char* zeit;
        const char* kopf;
    };
    const Fall faelle[] = {
        {"Wed, 14 Jan 2026 08:00:00 +0000", "14.01.2026", "09:00:00", "14 Jan 2026 09:00:00 +0100"},
        {"Wed, 14 Jan 2026 17:30:00 -0500", "14.01.2026", "23:30:00", "14 Jan 2026 23:30:00 +0100"},
        {"Wed, 14 Jan 2026 20:00:00 -0500", "15.01.2026", "02:00:00", "15 Jan 2026 02:00:00 +0100"},
        {"Tue, 14 Jul 2026 08:00:00 +0000", "14.07.2026", "10:00:00", "14 Jul 2026 10:00:00 +0200"},
        {"Mon, 14 Dec 2026 09:30:00 +0100", "14.12.2026", "09:30:00", "14 Dec 2026 09:30:00 +0100"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.gesendet);
        neuerFall();
        const std::string eml = std::string("From: anna@kunde.de\r\nTo: bert@firma.de\r\nSubject: Termin\r\nDate: ") +
                                f.gesendet +
                                "\r\nMIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>Hallo</p>\r\n";
        EXPECT_TRUE(ablegen(liefere(standin::parseEml(eml))).ok);
        auto docs = dokumente();
        ASSERT_EQ(docs.size(), 1u);
        EXPECT_EQ(docs[0].xdate, f.datum);
        EXPECT_EQ(docs[0].attribs[5], f.zeit);
        EXPECT_NE(inhalt(docs[0]).find(std::string("\r\nDate: ") + f.kopf + "\r\n"), std::string::npos)
            << inhalt(docs[0]);
    }
}

// The server calls of filing one e-mail do not depend on how many messages
// its archive holds: the mail item of its inline pictures is looked up by id.
TEST_F(Attachments, FilingAnEmailCostsTheSameCallsInASmallAndALargeArchive) {
    setzeSchalter("email", "HTML", true);
    std::vector<std::size_t> aufrufe;
    for (int andere : {19, 199}) {
        SCOPED_TRACE(andere);
        neuerFall();
        const std::string archiv = server->createArchive(eingang(), "Archiv" + std::to_string(andere)).id;
        {
            standin::WriteTransaction tx(server->db());
            for (int i = 0; i < andere; ++i) liefere(mail({anhang("x.pdf")}), archiv);
            tx.commit();
        }
        auto m = mail({anhang("bild.$01", zt::test::smallJpeg(), 8, "bild@x"), anhang("b.pdf")});
        m.html = "<p><img src=\"cid:bild@x\"></p>";
        std::int64_t item = liefere(m, archiv);
        standin::clearCallLog(server->db());
        EXPECT_TRUE(ablegen(item).ok);
        aufrufe.push_back(standin::readCallLog(server->db()).size());
        auto haupt = dokumente();
        std::erase_if(haupt, [](const auto& d) { return d.attribs[0] != "eMail"; });
        ASSERT_EQ(haupt.size(), 1u);
        EXPECT_NE(inhalt(haupt[0]).find("Content-Id: <bild@x>"), std::string::npos) << "the item found is the message's";
    }
    EXPECT_EQ(aufrufe[0], aufrufe[1]);
}

// Each content id is asked of the server once per message, whatever the
// number of pictures, and the user's input is handled meanwhile.
TEST_F(Attachments, EachContentIdIsMappedOncePerMessage) {
    setzeSchalter("email", "HTML", true);
    auto m = mail({anhang("eins.$01", zt::test::smallJpeg(), 8, "p1"), anhang("zwei.$02", zt::test::smallJpeg(), 8, "p2"),
                   anhang("drei.$03", zt::test::smallJpeg(), 8, "p3")});
    // The unknown ids and the pictures in the reverse order come first: asked
    // anew for each picture, the list would cost 6 + 5 + 4 calls.
    m.html = "<img src=\"cid:x1\"><img src=\"cid:x2\"><img src=\"cid:x3\"><img src=\"cid:p3\">"
             "<img src=\"cid:p2\"><img src=\"cid:p1\"><img src=\"cid:p1\">";
    std::int64_t item = liefere(m);
    standin::clearCallLog(server->db());
    EXPECT_TRUE(ablegen(item).ok);
    int abgebildet = 0, gesucht = 0, gelistet = 0;
    for (const auto& c : standin::readCallLog(server->db())) {
        abgebildet += c.find("_MapResourceImageEx") != std::string::npos;
        gesucht += c.find("ItemFromID") != std::string::npos;
        gelistet += c.find("MailItems") != std::string::npos;
    }
    EXPECT_EQ(abgebildet, 6);
    EXPECT_EQ(gesucht, 1);
    EXPECT_EQ(gelistet, 0) << "no walk through the archive's mail items";
    auto haupt = dokumente();
    ASSERT_EQ(haupt.size(), 1u) << "every picture embedded";
    for (const char* cid : {"p1", "p2", "p3"})
        EXPECT_NE(inhalt(haupt[0]).find("Content-Id: <" + std::string(cid) + ">"), std::string::npos) << cid;
    int gepumpt = 0;
    for (const auto& e : ui->events()) gepumpt += e.kind == platform::UiEvent::Kind::ProcessMessages;
    EXPECT_GE(gepumpt, 6);
}

}  // namespace
}  // namespace zt::engine::test
