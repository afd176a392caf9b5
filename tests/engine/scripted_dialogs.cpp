/*
 * Scripted versions of the engine's dialogs for tests. ScriptedDialoge creates every window and
 * keeps a shared reference to each, so a test can still read them after the engine has dropped its
 * own. It also hands each structure-options window a callback that pops the next StrukturSkript
 * from its own deque. ScriptedStrukturOptionen records the presets on every zeigeModal and takes
 * the scripted boxes only on Ok. ScriptedFortschritt passes every count through
 * Fortschrittszaehlung and keeps the labels, bar values and log lines that come back. The
 * destructor clears the callbacks, so windows that outlive it answer Ok and keep their presets.
 */
#include "scripted_dialogs.h"

#include <utility>

namespace zt::engine {

ModalErgebnis ScriptedStrukturOptionen::zeigeModal() {
    // Recorded before the answer is taken, so gezeigt() holds what the engine set, not what the
    // script returns.
    gezeigt_.push_back(optionen_);
    // Without a callback, as after ~ScriptedDialoge, the answer is Ok with no input, so the
    // presets stay.
    const Antwort antwort = naechsteAntwort_ ? naechsteAntwort_() : Antwort{ModalErgebnis::Ok, std::nullopt};
    // Only OK takes the boxes into the fields; every other close leaves the
    // presets.
    if (antwort.ergebnis == ModalErgebnis::Ok && antwort.eingabe) optionen_ = *antwort.eingabe;
    return antwort.ergebnis;
}

void ScriptedFortschritt::aktArchive(std::int32_t n) {
    // Labels and bars are exactly what Fortschrittszaehlung returns; this window does no counting
    // of its own.
    auto stand = zaehlung_.zaehleArchive(n);
    archivLabel_ = std::move(stand.zeile);
    archivBalken_ = stand.prozent;
}

void ScriptedFortschritt::aktNachrichten(std::int32_t n) {
    auto stand = zaehlung_.zaehleNachrichten(n);
    nachrichtenLabel_ = std::move(stand.zeile);
    nachrichtenBalken_ = stand.prozent;
    // The hook runs after the labels and bar are updated, so it sees the state that includes this
    // message.
    if (nachAktNachrichten) nachAktNachrichten(*this);
}

void ScriptedFortschritt::schreibeLog(std::string_view zeile) {
    // Empty lines are dropped, so every entry in log() has text.
    if (!zeile.empty()) log_.emplace_back(zeile);
}

void ScriptedFortschritt::zeige() {
    sichtbar_ = true;
    ++malGezeigt_;
}

void ScriptedFortschritt::benutzerSchliesst() {
    if (!sichtbar_) return;
    // A hidden window is left alone; otherwise the counter decides whether the close is allowed.
    if (zaehlung_.darfSchliessen()) sichtbar_ = false;
}

void ScriptedFortschritt::warteBisGeschlossen() {
    benutzerSchliesst();
    // The window is hidden even when the counter refused, so waiting never blocks a test.
    sichtbar_ = false;
}

ScriptedDialoge::~ScriptedDialoge() {
    // The windows ask this object for their answers; one the engine still
    // holds must not reach it after it is gone.
    for (auto& fenster : strukturFenster_) fenster->naechsteAntwort_ = nullptr;
}

OptionenAntwort ScriptedDialoge::zeigeOptionen(const OptionenAnfrage& anfrage) {
    optionenAnfragen_.push_back(anfrage);
    OptionenSkript skript;
    if (!optionenAntworten.empty()) {
        skript = optionenAntworten.front();
        optionenAntworten.pop_front();
    }
    // When the script is used up, skript keeps its defaults: Ok, and the request's own rec comes
    // back.
    return {skript.ergebnis, skript.rec ? *skript.rec : anfrage.rec};
}

std::shared_ptr<StrukturOptionenFenster> ScriptedDialoge::erzeugeStrukturOptionen() {
    auto fenster = std::make_shared<ScriptedStrukturOptionen>();
    // The lambda captures this, so it is valid only while the ScriptedDialoge lives; the
    // destructor clears it for that reason.
    fenster->naechsteAntwort_ = [this] {
        StrukturSkript skript;
        if (!strukturAntworten.empty()) {
            skript = strukturAntworten.front();
            strukturAntworten.pop_front();
        }
        return ScriptedStrukturOptionen::Antwort{skript.ergebnis, skript.eingabe};
    };
    strukturFenster_.push_back(fenster);
    return fenster;
}

std::shared_ptr<FortschrittsFenster> ScriptedDialoge::erzeugeFortschritt() {
    auto fenster = std::make_shared<ScriptedFortschritt>();
    fortschrittsFenster_.push_back(fenster);
    return fenster;
}

}  // namespace zt::engine
