// The transfer run with its four phases.
#include "zettory/engine/transfer_run.h"

#include <exception>
#include <functional>
#include <string>

#include "zettory/elo/elo.h"
#include "zettory/engine/dispatch.h"
#include "zettory/engine/filing_journal.h"
#include "zettory/engine/filing_state.h"
#include "zettory/engine/run_lock.h"
#include "zettory/engine/state.h"
#include "zettory/engine/structure_transfer.h"
#include "zettory/engine/unfiled_messages.h"
#include "zettory/platform/ui.h"
#include "zettory/server/server_access.h"

namespace zt::engine {

using zt::automation::ObjectPtr;

namespace {

bool laeuft = false;

// Marks the run in progress for as long as it lasts, however it is left.
class LaufMarke {
public:
    LaufMarke() { laeuft = true; }
    ~LaufMarke() { laeuft = false; }
    LaufMarke(const LaufMarke&) = delete;
    LaufMarke& operator=(const LaufMarke&) = delete;
};

// The lists belong to one phase. A phase left by an error must not hand its
// ids to the next listing, which appends: those messages would be filed a
// second time within the same run.
class PhasenListen {
public:
    explicit PhasenListen(zt::common::BccListHead& bcc) : bcc_(bcc) {}
    ~PhasenListen() {
        zt::common::gibMsgListFrei(MsgList);
        zt::common::gibBccListFrei(bcc_);
    }
    PhasenListen(const PhasenListen&) = delete;
    PhasenListen& operator=(const PhasenListen&) = delete;

private:
    zt::common::BccListHead& bcc_;
};

// What the phase does with a message after its filing; false ends the phase.
using Nachbehandlung = std::function<bool(const std::string& id, bool ok, bool moveToTrash, bool skipped)>;

void entferneKopf() {
    zt::common::MsgListHead rest = std::move(MsgList->next);
    MsgList = std::move(rest);
}

// The message loop of phases A and B: before every message, the first
// included, a stop or an open ELO edit dialog ends it.
void verarbeiteListe(const Ablageauftrag& auftrag, const Nachbehandlung& danach) {
    auto& ta = TimerAttr;
    while (MsgList && !StopFlag && !zt::elo::eloDialogOffen(ta.EloObjekt)) {
        const std::string id = MsgList->value;
        if (!id.empty()) {
            Ablagefolgen folgen;
            const bool ok = uebernehmeNachricht(ta.EloObjekt, ta.Account, id, auftrag, folgen);
            if (!danach(id, ok, folgen.moveToTrash, folgen.skipped)) break;
        }
        entferneKopf();
        zt::platform::ui().processMessages();
    }
    zt::common::gibMsgListFrei(MsgList);
}

// Marks a filed message archived and, when asked, moves it to the trash.
void markiereUndVerschiebe(const std::string& id, bool verschieben) {
    markiereAbgelegt(TimerAttr.Account, id, verschieben, TimerAttr.noDialog);
}

bool beideErreichbar() {
    return zt::server::serverErreichbar(TimerAttr.Account) && zt::elo::eloErreichbar(TimerAttr.EloObjekt);
}

// A server or ELO that no longer answers ends the program once the run is
// over; the run itself goes on, so that it still restores and logs off.
void pruefeVerbindungen() {
    if (!beideErreichbar()) zt::platform::ui().requestEnd();
}

void phaseA(zt::common::BccListHead& bcc, std::uint32_t& zaehler) {
    auto& ta = TimerAttr;
    PhasenListen listen(bcc);
    if (!ta.useExchangeFolder ||
        !zt::server::sammleNachrichten(ta.Account, ta.exSource, MsgList, bcc, false, false, zaehler, nullptr)) {
        pruefeVerbindungen();
        return;
    }
    verarbeiteListe(auftragDesLaufs(ta.exDest, ta.exStatus, ta.eloScript, bcc),
                    [&](const std::string& id, bool ok, bool, bool skipped) {
                        if (!ok)
                            pruefeVerbindungen();
                        else if (!skipped)
                            markiereUndVerschiebe(id, ta.exMoveToTrash);
                        return true;
                    });
}

void phaseB(zt::common::BccListHead& bcc, std::uint32_t& zaehler) {
    auto& ta = TimerAttr;
    PhasenListen listen(bcc);
    if (!ta.useOutbox || !zt::server::sammleNachrichten(ta.Account, std::string(zt::server::GesendeteObjekte),
                                                        MsgList, bcc, false, false, zaehler, nullptr))
        return;
    verarbeiteListe(auftragDesLaufs(ZielGesendet, StatusDesTyps, ScriptArg, bcc),
                    [&](const std::string& id, bool ok, bool moveToTrash, bool skipped) {
                        // Here a lost connection ends only the sent items.
                        if (!ok) return beideErreichbar();
                        if (!skipped) markiereUndVerschiebe(id, moveToTrash);
                        return true;
                    });
}

void phaseC() {
    auto& ta = TimerAttr;
    if (!StopFlag && (ta.useWorkflow || ta.useWv) && zt::elo::pruefeEloVersion(ta.EloObjekt, true) &&
        !zt::elo::eloDialogOffen(ta.EloObjekt))
        zt::elo::exportiereWiedervorlagen(ta.EloObjekt, ta.useWorkflow, ta.useWv, ta.Account);
}

// The end of every run that logged on, however it is left: ELO's postbox
// selection is given back, the account logged off and dropped.
class LaufEnde {
public:
    LaufEnde() = default;
    ~LaufEnde() {
        auto& ta = TimerAttr;
        // A destructor lets nothing out: whatever goes wrong here is caught.
        try {
            if (postboxZeile >= 0) zt::elo::waehlePostboxZeile(ta.EloObjekt, postboxZeile);
        } catch (const std::exception&) {
            // The user's selection is a courtesy; the run is over either way.
        }
        try {
            if (ta.Account) ta.Account->call("Logoff");
        } catch (const std::exception&) {
            // A server that is gone has logged us off already.
        }
        ta.Account.reset();
    }
    LaufEnde(const LaufEnde&) = delete;
    LaufEnde& operator=(const LaufEnde&) = delete;

    // The line noted at the start, -1 for none.
    std::int32_t postboxZeile = -1;
};

}  // namespace

bool uebernahmeLaeuft() { return laeuft; }

void uebernehmeNachrichten() {
    if (laeuft) return;
    LaufMarke marke;
    // Another program of the user transfers now: it files what is due, and
    // this program's next run finds the rest. The structure transfer the
    // user asked for waits for it instead (the program it found running was
    // told to end after its message).
    Uebernahmesperre sperre(StructMode ? Uebernahmesperre::Art::Warten : Uebernahmesperre::Art::Versuchen);
    if (!sperre.gehalten()) return;
    // A journal that failed in the last run is tried again, and the archive
    // is asked its name anew.
    journal().neuerLauf();
    vergesseArchivname();
    beginneFehlerzeilen();
    auto& ta = TimerAttr;

    // Every run after the first logs on anew: each run ends with a logoff.
    if (!ta.Account) {
        if (!zt::server::verbindeServer(ta.Account, true)) {
            zt::platform::ui().requestEnd();
            return;
        }
    }

    LaufEnde ende;
    ende.postboxZeile = zt::elo::gibPostboxZeile(ta.EloObjekt);
    zt::common::BccListHead bcc;
    std::uint32_t zaehler = 0;

    phaseA(bcc, zaehler);
    phaseB(bcc, zaehler);
    phaseC();
    if (StructMode) {
        PhasenListen listen(bcc);
        uebertrageStruktur(bcc, zaehler);
    }
}

}  // namespace zt::engine
