#include "zettory/config/store/settings_file.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <unordered_set>

#include "zettory/common/integers.h"
#include "zettory/common/settings.h"
#include "zettory/platform/text.h"

namespace zt::config {

namespace {

using zt::platform::Profile;
using zt::platform::ProfileWriteError;
using namespace zt::text::literals;
namespace fs = std::filesystem;

constexpr std::string_view Allgemein = "COMMON";
constexpr std::string_view Austausch = "EXCHANGE";
constexpr std::string_view Regelteil = "RULES";

std::string nummeriert(std::string_view name, std::int32_t n) {
    return std::string(name) + std::to_string(n);
}

std::string abschnitt(std::string_view key) { return zt::text::asciiUpper(key); }


ExportFehler schreibenVerweigert(const fs::path& datei) {
    // The path is a local file name; the message is Windows-1252 text.
    return ExportFehler("In "_w + zt::text::fromUtf8Lossy(datei.string()) + " kann nicht geschrieben werden"_w);
}

// Writes key by key and turns a refusal of the file into the user's message.
class Schreiber {
public:
    Schreiber(Profile& profil, const fs::path& datei) : profil_(profil), datei_(datei) {}

    void text(std::string_view section, std::string_view key, std::string_view value) {
        try {
            profil_.writeString(datei_, section, key, value);
        } catch (const ProfileWriteError&) {
            throw verweigert();
        }
    }
    void zahl(std::string_view section, std::string_view key, std::int32_t value) {
        text(section, key, std::to_string(value));
    }
    void schalter(std::string_view section, std::string_view key, bool value) {
        text(section, key, value ? "1" : "0");
    }
    void loesche(std::string_view section, std::string_view key) {
        try {
            profil_.deleteKey(datei_, section, key);
        } catch (const ProfileWriteError&) {
            throw verweigert();
        }
    }

private:
    ExportFehler verweigert() const { return schreibenVerweigert(datei_); }

    Profile& profil_;
    const fs::path& datei_;
};

// Reads from the file as it was read once: an import takes all its values
// from one reading of the file.
class Leser {
public:
    explicit Leser(const zt::platform::ProfileReader& datei) : datei_(datei) {}

    std::string text(std::string_view section, std::string_view key, std::string_view fallback = {}) {
        return datei_.readString(section, key, fallback);
    }
    std::int32_t zahl(std::string_view section, std::string_view key, std::int32_t fallback) {
        // Read as text so that "$10" counts as well as "0x10"; a missing key
        // reads as the empty text, which is no number.
        return zt::common::alsGanzzahlOderHex(text(section, key)).value_or(fallback);
    }
    bool schalter(std::string_view section, std::string_view key, bool fallback) {
        return text(section, key, fallback ? "1" : "0") == "1";
    }
    bool gibt(std::string_view section, std::string_view key) { return datei_.hasKey(section, key); }

private:
    const zt::platform::ProfileReader& datei_;
};

bool hatZeilenumbruch(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// A rule's name as the message shows it: a line break would break the message.
std::string einzeilig(std::string s) {
    std::replace_if(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return s;
}

// A line break in a value would start new lines, sections or keys in the
// file, which the next import would trust; such a text is refused before
// anything is written.
void pruefeTexte(const TEinstellungen& werte) {
    if (hatZeilenumbruch(werte.allgemein.Source))
        throw ExportFehler(
            "Der Brisel Austauschordner enthält einen Zeilenumbruch und kann nicht exportiert werden."_w);
    std::int32_t n = 0;
    for (const TRegel& regel : werte.regeln) {
        ++n;
        const std::string bezeichnung = "Regel "_w + std::to_string(n) + " \"" + einzeilig(regel.Name) + "\"";
        if (hatZeilenumbruch(regel.Name))
            throw ExportFehler("Der Name der "_w + bezeichnung +
                               " enthält einen Zeilenumbruch und kann nicht exportiert werden."_w);
        if (hatZeilenumbruch(regel.Text))
            throw ExportFehler("Der Suchtext der "_w + bezeichnung +
                               " enthält einen Zeilenumbruch und kann nicht exportiert werden."_w);
    }
}

}  // namespace

zt::platform::Profile& standardProfil() {
    static const std::shared_ptr<Profile> profil = zt::platform::fileProfile();
    return *profil;
}

void schreibeAllgemeinIni(const fs::path& IniDatei, const TAllgemeinWerte& w, Profile& profil) {
    if (IniDatei.empty()) return;
    Schreiber s(profil, IniDatei);
    s.schalter(Allgemein, "useExchangeFolder", w.useExchangeFolder);
    s.schalter(Allgemein, "useOutbox", w.useOutbox);
    s.schalter(Allgemein, "sameValues", w.sameValues);
    s.schalter(Allgemein, "useWv", w.useWv);
    s.schalter(Allgemein, "useWorkflow", w.useWorkflow);
    s.zahl(Allgemein, "TimerInt", w.TimerInt);
    s.schalter(Austausch, "MoveToTrash", w.MoveToTrash);
    s.text(Austausch, "Source", w.Source);
    s.zahl(Austausch, "stdDest", w.stdDest);
    s.zahl(Austausch, "Status", w.Status);
}

void schreibeTypIni(const fs::path& IniDatei, const TExportRec& rec, std::string_view key, bool full,
                    Profile& profil) {
    if (IniDatei.empty()) return;
    Schreiber s(profil, IniDatei);
    const std::string sec = abschnitt(key);
    s.zahl(sec, "stdDest", rec.stdDest);
    s.zahl(sec, "Mask", rec.Mask);
    s.zahl(sec, "TimeID", rec.TimeID);
    s.zahl(sec, "Status", rec.Status);
    s.zahl(sec, "TypeID", rec.TypeID);
    s.zahl(sec, "FromID", rec.FromID);
    s.zahl(sec, "ToID", rec.ToID);
    s.zahl(sec, "MarkerID", rec.MarkerID);
    s.schalter(sec, "MoveToTrash", rec.MoveToTrash);
    if (!full) return;
    s.zahl(sec, "stdMethod", rec.stdMethod);
    s.zahl(sec, "CcID", rec.CcID);
    s.zahl(sec, "BccID", rec.BccID);
    s.schalter(sec, "withStamp", rec.withStamp);
    s.schalter(sec, "HTML", rec.HTML);
    s.schalter(sec, "addMemo", rec.addMemo);
}

void schreibeRegelIni(const fs::path& IniDatei, const TRegel& regel, std::int32_t n, Profile& profil) {
    if (IniDatei.empty()) return;
    Schreiber s(profil, IniDatei);
    s.text(Regelteil, nummeriert("Name", n), regel.Name);
    s.text(Regelteil, nummeriert("Text", n), regel.Text);
    s.zahl(Regelteil, nummeriert("Condition", n), regel.Condition);
    s.zahl(Regelteil, nummeriert("Dest", n), regel.Dest);
}

void loescheRegelnIniAb(const fs::path& IniDatei, std::int32_t n, Profile& profil) {
    if (IniDatei.empty()) return;
    Schreiber s(profil, IniDatei);
    std::unordered_set<std::string> vorhanden;
    for (const std::string& key : profil.keys(IniDatei, Regelteil)) vorhanden.insert(zt::text::asciiLower(key));
    auto gibt = [&](const std::string& key) { return vorhanden.contains(zt::text::asciiLower(key)); };
    for (std::int32_t k = n; gibt(nummeriert("Name", k)); ++k) {
        for (std::string_view name : {"Name", "Text", "Condition", "Dest"}) {
            const std::string key = nummeriert(name, k);
            if (gibt(key)) s.loesche(Regelteil, key);
        }
    }
}

namespace {

void leseTypAus(Leser& l, std::string_view key, TExportRec& rec) {
    const std::string sec = abschnitt(key);
    TExportRec r;
    zt::common::initTyp(r);
    r.stdDest = l.zahl(sec, "stdDest", r.stdDest);
    r.Mask = l.zahl(sec, "Mask", r.Mask);
    r.TimeID = l.zahl(sec, "TimeID", r.TimeID);
    r.Status = l.zahl(sec, "Status", r.Status);
    r.TypeID = l.zahl(sec, "TypeID", r.TypeID);
    r.FromID = l.zahl(sec, "FromID", r.FromID);
    r.ToID = l.zahl(sec, "ToID", r.ToID);
    r.MarkerID = l.zahl(sec, "MarkerID", r.MarkerID);
    r.MoveToTrash = l.schalter(sec, "MoveToTrash", r.MoveToTrash);
    r.stdMethod = l.zahl(sec, "stdMethod", r.stdMethod);
    r.CcID = l.zahl(sec, "CcID", r.CcID);
    r.BccID = l.zahl(sec, "BccID", r.BccID);
    r.withStamp = l.schalter(sec, "withStamp", r.withStamp);
    r.HTML = l.schalter(sec, "HTML", r.HTML);
    r.addMemo = l.schalter(sec, "addMemo", r.addMemo);
    rec = r;
}

void setzeAllgemeineStandards(TAllgemeinWerte& w) {
    const TAllgemeinWerte standard;
    w.useExchangeFolder = standard.useExchangeFolder;
    w.useOutbox = standard.useOutbox;
    w.sameValues = standard.sameValues;
    w.useWv = standard.useWv;
    w.useWorkflow = standard.useWorkflow;
    w.TimerInt = standard.TimerInt;
    w.Source = standard.Source;
    w.stdDest = standard.stdDest;
    w.Status = standard.Status;
    w.MoveToTrash = standard.MoveToTrash;
}

void leseAllgemeinAus(Leser& l, TAllgemeinWerte& w) {
    w.useExchangeFolder = l.schalter(Allgemein, "useExchangeFolder", w.useExchangeFolder);
    w.useOutbox = l.schalter(Allgemein, "useOutbox", w.useOutbox);
    w.sameValues = l.schalter(Allgemein, "sameValues", w.sameValues);
    w.useWv = l.schalter(Allgemein, "useWv", w.useWv);
    w.useWorkflow = l.schalter(Allgemein, "useWorkflow", w.useWorkflow);
    w.TimerInt = l.zahl(Allgemein, "TimerInt", w.TimerInt);
    w.Source = l.text(Austausch, "Source");
    w.stdDest = l.zahl(Austausch, "stdDest", w.stdDest);
    w.Status = l.zahl(Austausch, "Status", w.Status);
    w.MoveToTrash = l.schalter(Austausch, "MoveToTrash", w.MoveToTrash);
}

void leseRegelnAus(Leser& l, std::vector<TRegel>& regeln) {
    for (std::int32_t n = 1; l.gibt(Regelteil, nummeriert("Name", n)); ++n) {
        TRegel regel;
        regel.Name = l.text(Regelteil, nummeriert("Name", n));
        regel.Text = l.text(Regelteil, nummeriert("Text", n));
        // The whole value is tested before it is narrowed to the 8-bit field.
        const std::int32_t condition = l.zahl(Regelteil, nummeriert("Condition", n), 7);
        regel.Dest = l.zahl(Regelteil, nummeriert("Dest", n), zt::common::ablageziel::KeineAktion);
        if (regel.Name.empty() || regel.Text.empty() || condition < 0 || condition > 7 ||
            regel.Dest < zt::common::ablageziel::NichtUebernehmen)
            continue;
        regel.Condition = static_cast<std::uint8_t>(condition);
        regeln.push_back(std::move(regel));
    }
}

}  // namespace

void leseTypIni(const fs::path& IniDatei, std::string_view key, TExportRec& rec, Profile& profil) {
    if (IniDatei.empty()) return;
    auto datei = profil.reader(IniDatei);
    Leser l(*datei);
    leseTypAus(l, key, rec);
}

void leseAllgemeinIni(const fs::path& IniDatei, TAllgemeinWerte& w, Profile& profil) {
    setzeAllgemeineStandards(w);
    if (IniDatei.empty()) return;
    auto datei = profil.reader(IniDatei);
    Leser l(*datei);
    leseAllgemeinAus(l, w);
}

void leseRegelnIni(const fs::path& IniDatei, std::vector<TRegel>& regeln, Profile& profil) {
    regeln.clear();
    if (IniDatei.empty()) return;
    auto datei = profil.reader(IniDatei);
    Leser l(*datei);
    leseRegelnAus(l, regeln);
}

void exportiereEinstellungen(const fs::path& IniDatei, const TEinstellungen& werte, Profile& profil) {
    if (IniDatei.empty()) return;
    pruefeTexte(werte);
    TAllgemeinWerte allgemein = werte.allgemein;
    allgemein.useWorkflow = false;
    // One batch: the file is read once and written once, not once per key.
    try {
        profil.batch(IniDatei, [&](Profile& datei) {
            schreibeAllgemeinIni(IniDatei, allgemein, datei);
            for (std::size_t i = 0; i < TypAnzahl; ++i) {
                const bool full = i == Outbox || i == Email;
                const TExportRec& rec = (!full && allgemein.sameValues) ? werte.typen[Email] : werte.typen[i];
                schreibeTypIni(IniDatei, rec, zt::common::TypSchluessel[i], full, datei);
            }
            std::int32_t n = 0;
            for (const TRegel& regel : werte.regeln) schreibeRegelIni(IniDatei, regel, ++n, datei);
            loescheRegelnIniAb(IniDatei, n + 1, datei);
        });
    } catch (const ProfileWriteError&) {
        // The batch's own write at its end.
        throw schreibenVerweigert(IniDatei);
    }
}

DateiBefund pruefeEinstellungsdatei(const fs::path& IniDatei, Profile& profil) {
    std::error_code fehler;
    std::ifstream datei(IniDatei, std::ios::binary);
    char zeichen = 0;
    if (!fs::is_regular_file(IniDatei, fehler) || !datei || (!datei.get(zeichen) && !datei.eof()))
        return DateiBefund::Unlesbar;
    std::vector<std::string> abschnitte{std::string(Allgemein), std::string(Austausch), std::string(Regelteil)};
    for (std::size_t i = 0; i < TypAnzahl; ++i) abschnitte.push_back(abschnitt(zt::common::TypSchluessel[i]));
    // The file is read once for all its sections.
    const auto inhalt = profil.reader(IniDatei);
    for (const auto& name : abschnitte)
        if (!inhalt->keys(name).empty()) return DateiBefund::Einstellungen;
    return DateiBefund::OhneEinstellungen;
}

void importiereEinstellungen(const fs::path& IniDatei, TEinstellungen& werte, Profile& profil) {
    werte.regeln.clear();
    setzeAllgemeineStandards(werte.allgemein);
    if (IniDatei.empty()) return;
    // The file is read once for the whole import.
    auto datei = profil.reader(IniDatei);
    Leser l(*datei);
    for (std::size_t i = 0; i < TypAnzahl; ++i) leseTypAus(l, zt::common::TypSchluessel[i], werte.typen[i]);
    leseAllgemeinAus(l, werte.allgemein);
    leseRegelnAus(l, werte.regeln);
}

}  // namespace zt::config
