#include "zettory/config/store/settings_file.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_set>
#include <utility>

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

// The keys the readers take from the fixed sections; the file's other keys
// there are passed over.
constexpr std::string_view AllgemeinNamen[] = {"useExchangeFolder", "useOutbox", "sameValues",
                                                "useWv", "useWorkflow", "TimerInt"};
constexpr std::string_view AustauschNamen[] = {"MoveToTrash", "Source", "stdDest", "Status"};
constexpr std::string_view TypNamen[] = {"stdDest", "Mask", "TimeID", "Status", "TypeID",
                                         "FromID", "ToID", "MarkerID", "MoveToTrash", "stdMethod",
                                         "CcID", "BccID", "withStamp", "HTML", "addMemo"};

template <std::size_t N>
bool einerVon(const std::string_view (&namen)[N], std::string_view key) {
    return std::any_of(std::begin(namen), std::end(namen),
                       [&](std::string_view name) { return zt::text::equalsIgnoreAsciiCase(name, key); });
}

// The values of the fixed sections that the readers ask for, each as its
// first key in the file gives it.
class Festwerte {
public:
    void nimm(std::string_view section, std::string_view key, std::string_view value) {
        const bool gefragt = section == Allgemein   ? einerVon(AllgemeinNamen, key)
                             : section == Austausch ? einerVon(AustauschNamen, key)
                                                    : einerVon(TypNamen, key);
        if (gefragt) werte_.try_emplace(name(section, key), value);
    }
    std::string text(std::string_view section, std::string_view key, std::string_view fallback) const {
        auto it = werte_.find(name(section, key));
        return std::string(it == werte_.end() ? fallback : std::string_view(it->second));
    }

private:
    static std::string name(std::string_view section, std::string_view key) {
        return zt::text::asciiLower(section) + '\n' + zt::text::asciiLower(key);
    }
    std::map<std::string, std::string> werte_;
};

// The keys of the rules as the file holds them, in any order and number:
// every value in one text and, per key, its rule's number, its kind and
// where its value lies. A file of a million rules so costs sixteen bytes a
// key beyond its values, not a string and a map entry for each.
class Regelschluessel {
public:
    void nimm(std::string_view key, std::string_view value) {
        const auto art = regelSchluessel(key);
        if (!art) return;
        const auto laenge = static_cast<std::uint32_t>(value.size());
        schluessel_.push_back(Wert{werte_.size(), art->first, art->second, laenge});
        // Each value ends with a zero byte, so that every key's value starts
        // further on than the one before: the place orders the keys as the
        // file does.
        werte_ += value;
        werte_ += '\0';
    }

    // The valid rules, read as the numbers run from 1 up to the first one
    // without "Name"; of a key named twice the first counts.
    std::vector<TRegel> regeln() {
        auto ordnung = [](const Wert& w) {
            return std::tuple<std::uint32_t, unsigned, std::uint64_t>(w.n, w.feld, w.stelle);
        };
        std::sort(schluessel_.begin(), schluessel_.end(),
                  [&](const Wert& a, const Wert& b) { return ordnung(a) < ordnung(b); });
        std::size_t anzahl = 0;
        fuerJedeRegel([&](std::string_view, std::string_view, std::uint8_t, std::int32_t) { ++anzahl; });
        std::vector<TRegel> regeln;
        regeln.reserve(anzahl);
        fuerJedeRegel([&](std::string_view name, std::string_view text, std::uint8_t condition, std::int32_t dest) {
            regeln.push_back(TRegel{std::string(name), std::string(text), condition, dest});
        });
        return regeln;
    }

private:
    enum Feld : std::uint8_t { Name, Text, Condition, Dest, FeldAnzahl };
    // Sixteen bytes a key.
    struct Wert {
        std::uint64_t stelle : 62;  // in werte_
        std::uint64_t feld : 2;     // a Feld
        std::uint32_t n;
        std::uint32_t laenge;
    };

    // "Name", "Text", "Condition" or "Dest" with a number as the readers
    // write it (no sign, no leading zero, within 31 bits); nullopt for any
    // other key, which no rule reads.
    static std::optional<std::pair<Feld, std::uint32_t>> regelSchluessel(std::string_view key) {
        static constexpr std::string_view namen[FeldAnzahl] = {"Name", "Text", "Condition", "Dest"};
        for (std::uint8_t f = 0; f < FeldAnzahl; ++f) {
            const std::string_view name = namen[f];
            if (key.size() <= name.size() || !zt::text::equalsIgnoreAsciiCase(key.substr(0, name.size()), name))
                continue;
            const std::string_view ziffern = key.substr(name.size());
            auto ziffer = [](char c) { return c >= '0' && c <= '9'; };
            const bool ziffernAllein = ziffern.front() != '0' && std::all_of(ziffern.begin(), ziffern.end(), ziffer);
            const auto n = ziffernAllein ? zt::common::alsGanzzahl(ziffern) : std::nullopt;
            if (!n) return std::nullopt;
            return std::pair{static_cast<Feld>(f), static_cast<std::uint32_t>(*n)};
        }
        return std::nullopt;
    }

    // Calls regel with each valid rule in the order of the numbers.
    template <class F>
    void fuerJedeRegel(F&& regel) const {
        auto it = schluessel_.begin();
        for (std::uint32_t n = 1; it != schluessel_.end() && it->n == n && it->feld == Name; ++n) {
            std::optional<std::string_view> werte[FeldAnzahl];
            for (; it != schluessel_.end() && it->n == n; ++it)
                if (!werte[it->feld]) werte[it->feld] = std::string_view(werte_).substr(it->stelle, it->laenge);
            const std::string_view name = *werte[Name];
            const std::string_view text = werte[Text].value_or("");
            // The whole value is tested before it is narrowed to the 8-bit field.
            const std::int32_t condition = zahl(werte[Condition], 7);
            const std::int32_t dest = zahl(werte[Dest], zt::common::ablageziel::KeineAktion);
            if (name.empty() || text.empty() || condition < 0 || condition > 7 ||
                dest < zt::common::ablageziel::NichtUebernehmen)
                continue;
            regel(name, text, static_cast<std::uint8_t>(condition), dest);
        }
    }

    static std::int32_t zahl(std::optional<std::string_view> wert, std::int32_t fallback) {
        return wert ? zt::common::alsGanzzahlOderHex(*wert).value_or(fallback) : fallback;
    }

    std::string werte_;
    // A deque grows without moving what it holds: no second copy of
    // millions of keys while it grows.
    std::deque<Wert> schluessel_;
};

// What the readers take from a settings file, gathered in one pass over it.
struct Dateiinhalt {
    Festwerte fest;
    Regelschluessel regeln;
    bool einstellungen = false;  // one of the settings' sections holds a key
};

// The sections of the settings file.
std::vector<std::string> alleAbschnitte() {
    std::vector<std::string> namen{std::string(Allgemein), std::string(Austausch)};
    for (std::string_view key : zt::common::TypSchluessel) namen.push_back(abschnitt(key));
    namen.emplace_back(Regelteil);
    return namen;
}

// Reads the named sections of the file; nullopt when it cannot be read to
// its end.
std::optional<Dateiinhalt> liesDatei(Profile& profil, const fs::path& datei,
                                     const std::vector<std::string>& abschnitte) {
    Dateiinhalt inhalt;
    const bool gelesen = profil.scan(datei, abschnitte, [&](const zt::platform::ProfileEntry& e) {
        inhalt.einstellungen = true;
        if (e.section == Regelteil) inhalt.regeln.nimm(e.key, e.value);
        else inhalt.fest.nimm(e.section, e.key, e.value);
        return true;
    });
    if (!gelesen) return std::nullopt;
    return inhalt;
}

// Reads the fixed sections' values as the readers do.
class Leser {
public:
    explicit Leser(const Festwerte& werte) : werte_(werte) {}

    std::string text(std::string_view section, std::string_view key, std::string_view fallback = {}) const {
        return werte_.text(section, key, fallback);
    }
    std::int32_t zahl(std::string_view section, std::string_view key, std::int32_t fallback) const {
        // Read as text so that "$10" counts as well as "0x10"; a missing key
        // reads as the empty text, which is no number.
        return zt::common::alsGanzzahlOderHex(text(section, key)).value_or(fallback);
    }
    bool schalter(std::string_view section, std::string_view key, bool fallback) const {
        return text(section, key, fallback ? "1" : "0") == "1";
    }

private:
    const Festwerte& werte_;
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

}  // namespace

void leseTypIni(const fs::path& IniDatei, std::string_view key, TExportRec& rec, Profile& profil) {
    if (IniDatei.empty()) return;
    // A file that cannot be read gives the defaults, as one without the section.
    const auto inhalt = liesDatei(profil, IniDatei, {abschnitt(key)}).value_or(Dateiinhalt{});
    Leser l(inhalt.fest);
    leseTypAus(l, key, rec);
}

void leseAllgemeinIni(const fs::path& IniDatei, TAllgemeinWerte& w, Profile& profil) {
    setzeAllgemeineStandards(w);
    if (IniDatei.empty()) return;
    const auto inhalt =
        liesDatei(profil, IniDatei, {std::string(Allgemein), std::string(Austausch)}).value_or(Dateiinhalt{});
    Leser l(inhalt.fest);
    leseAllgemeinAus(l, w);
}

void leseRegelnIni(const fs::path& IniDatei, std::vector<TRegel>& regeln, Profile& profil) {
    regeln.clear();
    if (IniDatei.empty()) return;
    if (auto inhalt = liesDatei(profil, IniDatei, {std::string(Regelteil)})) regeln = inhalt->regeln.regeln();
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

DateiBefund importiereEinstellungen(const fs::path& IniDatei, TEinstellungen& werte, Profile& profil) {
    if (IniDatei.empty()) {
        werte.regeln.clear();
        setzeAllgemeineStandards(werte.allgemein);
        return DateiBefund::OhneEinstellungen;
    }
    // One pass over the file, all of it read before any value changes.
    auto inhalt = liesDatei(profil, IniDatei, alleAbschnitte());
    if (!inhalt) return DateiBefund::Unlesbar;
    Leser l(inhalt->fest);
    for (std::size_t i = 0; i < TypAnzahl; ++i) leseTypAus(l, zt::common::TypSchluessel[i], werte.typen[i]);
    setzeAllgemeineStandards(werte.allgemein);
    leseAllgemeinAus(l, werte.allgemein);
    werte.regeln = inhalt->regeln.regeln();
    return inhalt->einstellungen ? DateiBefund::Einstellungen : DateiBefund::OhneEinstellungen;
}

}  // namespace zt::config
