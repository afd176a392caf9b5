/*
 * Reads and writes the settings tree in the current user's registry, below the product key. The
 * readers open each key with oeffneZumLesen and pass the handle, possibly null, to small helpers.
 * These overwrite a default only with a value of the expected registry type. The writers take a
 * Registry so that speichereEinstellungen can run them all inside one batch: first the general
 * values, then the seven per-type keys, then the rules numbered from 1. Last comes the removal of
 * rule numbers beyond the new count, since leseRegeln reads on until the first missing "Name"+n.
 */
#include "zettory/config/store/settings_store.h"

#include <memory>
#include <optional>

#include "zettory/common/settings.h"
#include "zettory/platform/registry.h"
#include "zettory/platform/text.h"

namespace zt::config {

namespace {

using zt::platform::RegistryError;
using zt::platform::RegistryKey;
using zt::platform::RegType;
using namespace zt::text::literals;

// Appends the name to the product key's path as it stands; no separator is added between them.
std::string schluessel(std::string_view name) {
    std::string path(zt::common::ProduktSchluessel);
    path += name;
    return path;
}

// Opens a key of the product for reading; a key that cannot be opened gives
// nullptr, and its values keep their defaults.
std::unique_ptr<RegistryKey> oeffneZumLesen(std::string_view path) {
    try {
        // Only RegistryError becomes nullptr; any other exception leaves to the caller.
        return zt::platform::currentRegistry()->openKey(path, true);
    } catch (const RegistryError&) {
        return nullptr;
    }
}

// A switch is stored as text, and only exactly "1" reads as true, so "0", "true" or an empty text
// all give false. A null key, a missing value or a value of another type leaves wert unchanged.
void leseSchalter(const RegistryKey* key, std::string_view name, bool& wert) {
    if (!key) return;
    std::optional<zt::platform::RegValue> v = key->readValue(name);
    if (v && v->type == RegType::String) wert = v->text == "1";
}

void leseZahl(const RegistryKey* key, std::string_view name, std::int32_t& wert) {
    if (!key) return;
    std::optional<zt::platform::RegValue> v = key->readValue(name);
    // The DWORD's bits are taken as signed: 0xFFFFFFFF reads as -1. This lets a stdDest of -1 come
    // back as written.
    if (v && v->type == RegType::Dword) wert = static_cast<std::int32_t>(v->dword);
}

void leseText(const RegistryKey* key, std::string_view name, std::string& wert) {
    if (!key) return;
    std::optional<zt::platform::RegValue> v = key->readValue(name);
    if (v && v->type == RegType::String) wert = v->text;
}

void schreibeSchalter(RegistryKey& key, std::string_view name, bool wert) {
    // Stored as text "1" or "0", the form leseSchalter compares against.
    key.writeString(name, wert ? "1" : "0");
}

std::string nummeriert(std::string_view name, std::int32_t n) {
    // Decimal with no padding: nummeriert("Name", 3) gives "Name3", the form leseRegeln and the
    // removal look for.
    return std::string(name) + std::to_string(n);
}

}  // namespace

TAllgemeinWerte leseAllgemein() {
    TAllgemeinWerte w;
    {
        // Each key is read in its own block, so its handle is released before the next key is
        // opened. Values of a key that cannot be opened keep the struct's defaults, e.g. TimerInt
        // 2.
        auto key = oeffneZumLesen(zt::common::ProduktSchluessel);
        leseSchalter(key.get(), "useExchangeFolder", w.useExchangeFolder);
        leseSchalter(key.get(), "useOutbox", w.useOutbox);
        leseSchalter(key.get(), "sameValues", w.sameValues);
        leseSchalter(key.get(), "useWv", w.useWv);
        leseSchalter(key.get(), "useWorkflow", w.useWorkflow);
        leseZahl(key.get(), "TimerInt", w.TimerInt);
    }
    {
        auto key = oeffneZumLesen(schluessel(zt::common::ExchangeSchluessel));
        leseText(key.get(), "Source", w.Source);
        leseZahl(key.get(), "stdDest", w.stdDest);
        leseZahl(key.get(), "Status", w.Status);
        leseSchalter(key.get(), "MoveToTrash", w.MoveToTrash);
    }
    {
        auto key = oeffneZumLesen(schluessel(zt::common::StrukturSchluessel));
        leseSchalter(key.get(), "ignoreFlag", w.ignoreFlag);
        leseSchalter(key.get(), "SubArchives", w.SubArchives);
        leseSchalter(key.get(), "useRules", w.useRules);
    }
    return w;
}

void leseRegeln(std::vector<TRegel>& regeln) {
    auto key = oeffneZumLesen(schluessel(zt::common::RegelSchluessel));
    if (!key) return;
    // Appends without clearing the table. A rule that fails a test is skipped, but the numbering
    // goes on; only a missing "Name"+n stops it. Example: Name1, an empty Name2, Name3 and no
    // Name4 give two rules, from 1 and 3.
    for (std::int32_t n = 1; key->valueExists(nummeriert("Name", n)); ++n) {
        auto name = key->readValue(nummeriert("Name", n));
        auto text = key->readValue(nummeriert("Text", n));
        auto condition = key->readValue(nummeriert("Condition", n));
        auto dest = key->readValue(nummeriert("Dest", n));
        if (!name || name->type != RegType::String || name->text.empty()) continue;
        if (!text || text->type != RegType::String || text->text.empty()) continue;
        // The whole 32 bits are tested before the value is narrowed to the
        // 8-bit field: 256 must not come back as condition 0, nor -1 as 255.
        if (!condition || condition->type != RegType::Dword || condition->dword > 7) continue;
        // Compared as signed, so -1 passes and -2 is passed over.
        if (!dest || dest->type != RegType::Dword || static_cast<std::int32_t>(dest->dword) < -1)
            continue;
        regeln.push_back(TRegel{name->text, text->text, static_cast<std::uint8_t>(condition->dword),
                                static_cast<std::int32_t>(dest->dword)});
    }
}

void initRegel(TRegel& regel) {
    regel.Name = "neue Regel"_w;
    regel.Text.clear();
    regel.Condition = 0;
    // -2 lies below -1, the lowest target leseRegeln accepts.
    regel.Dest = -2;
}

namespace {

using zt::platform::Registry;

// Opens the product, exchange and structure keys in turn. A key that cannot be opened returns
// false at once, and the keys written before it stay written. Any std::exception also gives false.
bool schreibeAllgemeinIn(Registry& registry, const TAllgemeinWerte& w) {
    try {
        {
            auto key = registry.openKey(zt::common::ProduktSchluessel, true);
            if (!key) return false;
            schreibeSchalter(*key, "useExchangeFolder", w.useExchangeFolder);
            schreibeSchalter(*key, "useOutbox", w.useOutbox);
            schreibeSchalter(*key, "sameValues", w.sameValues);
            schreibeSchalter(*key, "useWv", w.useWv);
            schreibeSchalter(*key, "useWorkflow", w.useWorkflow);
            key->writeInteger("TimerInt", w.TimerInt);
        }
        {
            auto key = registry.openKey(schluessel(zt::common::ExchangeSchluessel), true);
            if (!key) return false;
            schreibeSchalter(*key, "MoveToTrash", w.MoveToTrash);
            key->writeString("Source", w.Source);
            key->writeInteger("stdDest", w.stdDest);
            key->writeInteger("Status", w.Status);
        }
        {
            auto key = registry.openKey(schluessel(zt::common::StrukturSchluessel), true);
            if (!key) return false;
            schreibeSchalter(*key, "ignoreFlag", w.ignoreFlag);
            schreibeSchalter(*key, "SubArchives", w.SubArchives);
            schreibeSchalter(*key, "useRules", w.useRules);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool schreibeTypIn(Registry& registry, const TExportRec& rec, std::string_view name, bool full) {
    try {
        auto key = registry.openKey(schluessel(name), true);
        if (!key) return false;
        key->writeInteger("stdDest", rec.stdDest);
        key->writeInteger("Mask", rec.Mask);
        key->writeInteger("TimeID", rec.TimeID);
        key->writeInteger("Status", rec.Status);
        key->writeInteger("TypeID", rec.TypeID);
        key->writeInteger("FromID", rec.FromID);
        key->writeInteger("ToID", rec.ToID);
        key->writeInteger("MarkerID", rec.MarkerID);
        schreibeSchalter(*key, "MoveToTrash", rec.MoveToTrash);
        // Without full, these six values of the key are left as they are.
        if (full) {
            key->writeInteger("stdMethod", rec.stdMethod);
            key->writeInteger("CcID", rec.CcID);
            key->writeInteger("BccID", rec.BccID);
            schreibeSchalter(*key, "withStamp", rec.withStamp);
            schreibeSchalter(*key, "HTML", rec.HTML);
            schreibeSchalter(*key, "addMemo", rec.addMemo);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool schreibeRegelIn(Registry& registry, const TRegel& regel, std::int32_t n) {
    try {
        auto key = registry.openKey(schluessel(zt::common::RegelSchluessel), true);
        if (!key) return false;
        // n is the rule's position counted from 1, the number leseRegeln starts at.
        key->writeString(nummeriert("Name", n), regel.Name);
        key->writeString(nummeriert("Text", n), regel.Text);
        key->writeInteger(nummeriert("Condition", n), regel.Condition);
        key->writeInteger(nummeriert("Dest", n), regel.Dest);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void loescheRegelnAbIn(Registry& registry, std::int32_t n) {
    try {
        auto key = registry.openKey(schluessel(zt::common::RegelSchluessel), true);
        if (!key) return;
        // Runs while "Name"+k exists. A value that cannot be removed does not stop the loop,
        // because k advances anyway. A failure outside the inner try, such as in valueExists, ends
        // the removal.
        for (std::int32_t k = n; key->valueExists(nummeriert("Name", k)); ++k) {
            for (std::string_view name : {"Name", "Text", "Condition", "Dest"}) {
                try {
                    key->deleteValue(nummeriert(name, k));
                } catch (const std::exception&) {
                    // A value that cannot be removed stays; the next one is tried.
                }
            }
        }
    } catch (const std::exception&) {
        // Nothing to report: leftovers above the new count are never read.
    }
}

}  // namespace

bool schreibeAllgemein(const TAllgemeinWerte& w) {
    try {
        // This try also catches a failure of currentRegistry() itself. schreibeTyp and
        // schreibeRegel below do not add one.
        return schreibeAllgemeinIn(*zt::platform::currentRegistry(), w);
    } catch (const std::exception&) {
        return false;
    }
}

bool schreibeTyp(const TExportRec& rec, std::string_view name, bool full) {
    return schreibeTypIn(*zt::platform::currentRegistry(), rec, name, full);
}

bool schreibeRegel(const TRegel& regel, std::int32_t n) {
    return schreibeRegelIn(*zt::platform::currentRegistry(), regel, n);
}

void loescheRegelnAb(std::int32_t n) { loescheRegelnAbIn(*zt::platform::currentRegistry(), n); }

TEinstellungen ladeEinstellungen() {
    TEinstellungen werte;
    // TypSchluessel has the same order as TypIndex, so index i fills the matching record.
    for (std::size_t i = 0; i < TypAnzahl; ++i)
        werte.typen[i] = zt::common::leseTyp(zt::common::TypSchluessel[i]);
    werte.allgemein = leseAllgemein();
    leseRegeln(werte.regeln);
    return werte;
}

bool speichereEinstellungen(const TEinstellungen& werte) {
    TAllgemeinWerte allgemein = werte.allgemein;
    // The main program ignores the workflow switch; the window never turns it on.
    allgemein.useWorkflow = false;

    // One batch: the registry is read once and written once for the whole
    // save, however many rules there are, and a program that reads meanwhile
    // sees the settings before or after the save, never half of it.
    bool gespeichert = false;
    try {
        zt::platform::currentRegistry()->batch([&](Registry& registry) {
            bool kette = schreibeAllgemeinIn(registry, allgemein);
            // The chain stops at the first failing key. If Fax fails, Sarvomail through Video stay
            // as they were, yet the rules are still written.
            for (std::size_t i = 0; kette && i < TypAnzahl; ++i) {
                const bool full = i == Outbox || i == Email;
                // With sameValues, Fax, Sarvomail, Sms, Voice and Video get the e-mail record.
                // They are written without full, so their six extra values stay.
                const TExportRec& rec = (!full && allgemein.sameValues) ? werte.typen[Email] : werte.typen[i];
                kette = schreibeTypIn(registry, rec, zt::common::TypSchluessel[i], full);
            }

            bool regelnGeschrieben = true;
            std::int32_t n = 0;
            for (const TRegel& regel : werte.regeln) {
                // A failed rule does not stop the loop, so later rules keep their numbers.
                if (!schreibeRegelIn(registry, regel, ++n)) regelnGeschrieben = false;
            }
            // After three rules the removal starts at number 4. Any rules left from a longer list
            // are gone, and the reader stops after rule 3.
            loescheRegelnAbIn(registry, n + 1);
            gespeichert = kette && regelnGeschrieben;
        });
    } catch (const std::exception&) {
        // The registry could not be read or written as a whole: nothing of
        // the save has been stored.
        return false;
    }
    // gespeichert is set only inside the batch's callback; if the callback never sets it, the
    // result stays false.
    return gespeichert;
}

}  // namespace zt::config
