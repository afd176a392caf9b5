// The start-up sequence of the main program.
#include "zettory/engine/startup.h"

#include <string>
#include <utility>

#include "zettory/common/paths.h"
#include "zettory/common/settings.h"
#include "zettory/common/temp_files.h"
#include "zettory/elo/elo.h"
#include "zettory/engine/command_line.h"
#include "zettory/engine/dialogs.h"
#include "zettory/engine/dispatch.h"
#include "zettory/engine/run_lock.h"
#include "zettory/engine/state.h"
#include "zettory/engine/transfer_run.h"
#include "zettory/platform/automation.h"
#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"
#include "zettory/server/server_access.h"

using namespace zt::text::literals;

namespace zt::engine {

using zt::automation::ObjectPtr;

namespace {

Rundruf& rundruf() {
    static Rundruf r;
    return r;
}

// Asks the user to close ELO's edit dialog for as long as it is open. false
// when the user gave the wait up, or the program is told to end: its box
// then answers as by its default button, which would ask again at once.
bool warteAufEloDialoge(const ObjectPtr& elo) {
    while (zt::elo::eloDialogOffen(elo)) {
        if (!zt::platform::ui().confirmOkCancel("Bitte schließen Sie alle Dialoge in ELO!"_w, "Bestätigung"_w) ||
            zt::platform::ui().endRequested())
            return false;
    }
    return true;
}

// The message named on the command line: filed, then marked archived and,
// when its type says so, moved to the trash. A skipped or failed message is
// left as it is, to be met again at the next start.
void uebernehmeEinzelnachricht(ObjectPtr& elo, const ObjectPtr& account, const std::string& nachricht,
                               const std::filesystem::path& tempOrdner, bool automatisch, bool gewaehlterOrdner) {
    // A run of another program may be filing the same message just now.
    Uebernahmesperre sperre(Uebernahmesperre::Art::Warten);
    if (!sperre.gehalten()) return;
    Ablageauftrag auftrag;
    auftrag.tempFolder = tempOrdner;
    auftrag.automatisch = automatisch;
    auftrag.ziel = ZielEinzelnachricht;
    auftrag.gewaehlterOrdner = gewaehlterOrdner;
    auftrag.skript = ScriptArg;
    Ablagefolgen folgen;
    if (!uebernehmeNachricht(elo, account, nachricht, auftrag, folgen) || folgen.skipped) return;
    // A failed move is told in every mode: the user must know the entry is
    // still in its archive.
    markiereAbgelegt(account, nachricht, folgen.moveToTrash, false);
}

// Releases the structure-transfer windows however the transfer ends.
class StrukturFenster {
public:
    StrukturFenster() {
        F_StructOpt = dialoge().erzeugeStrukturOptionen();
        F_Transfer = dialoge().erzeugeFortschritt();
    }
    ~StrukturFenster() {
        F_Transfer.reset();
        F_StructOpt.reset();
    }
    StrukturFenster(const StrukturFenster&) = delete;
    StrukturFenster& operator=(const StrukturFenster&) = delete;
};

void strukturModus(const zt::common::TAllgemein& allgemein, const std::string& archiv) {
    StrukturFenster fenster;
    F_StructOpt->setInclSubs(allgemein.SubArchives);
    F_StructOpt->setUseRules(allgemein.useRules);
    F_StructOpt->setIgnoreFlag(allgemein.ignoreFlag);

    // Only phase D: the archive tree. Its messages all take the exchange
    // archive's document status.
    auto& ta = TimerAttr;
    ta.exSource = archiv;
    ta.exDest = -1;
    ta.useOutbox = false;
    ta.useExchangeFolder = false;
    ta.useWorkflow = false;
    ta.useWv = false;

    if (F_StructOpt->zeigeModal() == ModalErgebnis::Ok) uebernehmeNachrichten();
}

// The general values. A "TimerInt" out of range leaves the start-up with no
// interval: a timer-mode program would then sit in the tray for ever without
// transferring anything, so the error is told and the end asked for; the
// error then leaves the start-up. Told first: a program that is ending shows
// no more boxes.
zt::common::TAllgemein leseAllgemeineWerte() {
    try {
        return zt::common::leseAllgemein();
    } catch (const zt::automation::RangeError& e) {
        const std::string meldung = std::string(e.what()) + "\n\rDas Programm wird beendet."_w;
        zt::platform::ui().message(meldung);
        zt::platform::ui().requestEnd();
        throw zt::automation::RangeError(meldung);
    }
}

}  // namespace

void setzeRundruf(Rundruf r) { rundruf() = std::move(r); }

void starteProgramm(std::uint32_t nachricht, std::int64_t fenster, std::int64_t wert) {
    TimerInterval = 0;
    TimerAttr.selFolder = false;

    std::string argument;
    bool automatisch = false;
    bool gewaehlterOrdner = false;
    leseParameter(argument, automatisch, gewaehlterOrdner, ScriptArg);

    // A new timer or structure start ends a timer-mode instance that runs.
    if ((TimerMode || StructMode) && rundruf()) rundruf()(nachricht, fenster, wert);

    const std::filesystem::path tempOrdner = zt::common::gibTempOrdner(true, automatisch);
    if (tempOrdner.empty()) return;

    // Each of these has told the user what is wrong, in every mode.
    ObjectPtr account;
    if (!zt::server::verbindeServer(account, false)) return;
    ObjectPtr elo;
    if (!zt::elo::verbindeElo(elo, false)) return;
    if (!zt::elo::pruefeEloVersion(elo, false)) return;
    TimerAttr.Account = account;

    if (automatisch) zt::common::leseRegeln();

    if (!argument.empty()) {
        std::string eingang;
        zt::server::gibEingangsArchiv(account, eingang);
        argument = zt::common::loeseArchivPfad(argument, eingang);
        if (warteAufEloDialoge(elo) && !StructMode)
            uebernehmeEinzelnachricht(elo, account, argument, tempOrdner, automatisch, gewaehlterOrdner);
    }

    if (!TimerMode && !StructMode) return;

    const zt::common::TAllgemein allgemein = leseAllgemeineWerte();
    auto& ta = TimerAttr;
    ta.EloObjekt = elo;
    ta.useExchangeFolder = allgemein.useExchangeFolder;
    ta.useOutbox = allgemein.useOutbox;
    ta.useWv = allgemein.useWv;
    ta.useWorkflow = allgemein.useWorkflow;
    ta.selFolder = false;
    ta.exMoveToTrash = allgemein.MoveToTrash;
    ta.exSource = allgemein.Source;
    ta.exDest = allgemein.stdDest;
    ta.exStatus = allgemein.Status;
    ta.noDialog = automatisch;
    ta.tempFolder = tempOrdner;
    ta.eloScript = ScriptArg;

    if (StructMode) {
        strukturModus(allgemein, argument);
        return;
    }
    warteAufEndendeUebernahme();
    uebernehmeNachrichten();
    TimerInterval = allgemein.TimerInt;
}

}  // namespace zt::engine
