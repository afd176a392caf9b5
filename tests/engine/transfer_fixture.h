#pragma once
// The stand-in world of the transfer engine: the mail world (server, ELO with
// "Ablage", settings in memory, recording Ui, scripted dialogs) plus the media
// types, an exchange archive below the user's inbox and a run context as the
// start-up fills it for timer mode.
#include <algorithm>
#include <string>
#include <vector>

#include "mail_filing_fixture.h"
#include "zettory/engine/dispatch.h"
#include "zettory/engine/startup.h"
#include "zettory/engine/transfer_run.h"

namespace zt::engine::test {

using namespace zt::text::literals;

class TransferWelt : public MailWelt {
protected:
    void SetUp() override {
        MailWelt::SetUp();
        standin::setCallLogEnabled(server->db(), true);
        StopFlag = false;
        ScriptArg.clear();
        TimerInterval = 0;
        common::gibMsgListFrei(MsgList);
        for (const char* key : {"fax", "voice", "video"}) richteTypEin(key);
        exchange = server->createArchive(eingang(), "Exchange").id;
        setzeText("exchange", "Source", exchange);
        setzeRundruf({});

        auto& ta = TimerAttr;
        ta.EloObjekt = elo;
        ta.useExchangeFolder = true;
        ta.useOutbox = true;
        ta.useWv = false;
        ta.useWorkflow = false;
        ta.selFolder = false;
        ta.exMoveToTrash = false;
        ta.exSource = exchange;
        ta.exDest = -1;
        ta.exStatus = 1;
        ta.noDialog = true;
        ta.tempFolder = temp;
        ta.eloScript.clear();
    }

    void TearDown() override {
        common::gibMsgListFrei(MsgList);
        TimerAttr = common::TTimerAttr{};
        setzeRundruf({});
        MailWelt::TearDown();
    }

    void setzeText(const std::string& key, const std::string& name, const std::string& wert) {
        platform::RegValue v;
        v.text = wert;
        registry->openKey(std::string(common::ProduktSchluessel) + key, true)->writeValue(name, v);
    }
    void setzeAllgemein(const std::string& name, std::int32_t wert) { setzeZahl("", name, wert); }
    void setzeAllgemeinSchalter(const std::string& name, bool an) { setzeSchalter("", name, an); }
    void regel(int nr, const std::string& text, int condition, std::int32_t dest) {
        const std::string n = std::to_string(nr);
        setzeText("rules", "Text" + n, text);
        setzeZahl("rules", "Condition" + n, condition);
        setzeZahl("rules", "Dest" + n, dest);
    }

    // A media message with its stored file.
    standin::MessageIn medien(int typ, std::string betreff, std::string inhalt = "RIFF....") {
        standin::MessageIn m;
        m.type = typ;
        m.subject = std::move(betreff);
        m.srFrom = "+49 30 1234";
        m.srTo = "Benutzer";
        m.storedFile = std::move(inhalt);
        return m;
    }
    standin::MessageIn mail(std::string betreff, int typ = standin::kEmail) {
        standin::MessageIn m;
        m.type = typ;
        m.subject = std::move(betreff);
        m.srFrom = "kunde@example.org";
        m.srTo = "benutzer@example.org";
        m.to = {"benutzer@example.org"};
        m.content = "Hallo";
        return m;
    }

    // Files through the dispatcher, as the phases and the start-up do.
    Ausgang verteile(std::int64_t item, bool automatic = true, std::int32_t target = 0, std::int32_t status = -1,
                     bool selFolder = false) {
        Ausgang a;
        Ablagefolgen folgen;
        a.ok = uebernehmeNachricht(elo, TimerAttr.Account, id(item), auftrag(automatic, target, status, nullptr, selFolder),
                                   folgen);
        a.trash = folgen.moveToTrash;
        a.skipped = folgen.skipped;
        return a;
    }

    bool markiert(std::int64_t item) { return server->item(item)->symNumber == server::ArchiviertMarker; }
    bool imPapierkorb(std::int64_t item) {
        return server->item(item)->archive == server->specialArchive(standin::kTrash)->key;
    }
    // Short names of the filed documents, in the order filed.
    std::vector<std::string> titel() {
        std::vector<std::string> out;
        for (const auto& d : dokumente()) out.push_back(d.shortName);
        return out;
    }
    bool hatTitel(const std::string& t) {
        auto v = titel();
        return std::find(v.begin(), v.end(), t) != v.end();
    }
    // The folder of the document with that title; 0 when none was filed.
    std::int32_t ablageOrdner(const std::string& t) {
        for (const auto& d : dokumente())
            if (d.shortName == t) return d.parent;
        return 0;
    }
    std::vector<std::string> meldungen() { return ui->messages(); }
    bool serverGerufen(const std::string& teil) {
        for (const auto& c : standin::readCallLog(server->db()))
            if (c.find(teil) != std::string::npos) return true;
        return false;
    }

    std::string exchange;
};

}  // namespace zt::engine::test
