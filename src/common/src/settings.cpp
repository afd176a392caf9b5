/*
 * Reads the product's settings from the registry: the filing record of one message type, the
 * general, exchange and structure switches, the rule table, and which of two client products has
 * an active user. Each reader opens its key below ProduktSchluessel with creation allowed. It
 * copies over its defaults only those values that have the expected registry type. A key that
 * cannot be opened leaves the defaults in place. leseRegeln fills the shared Regeln table, which
 * pruefeRegeln searches in order.
 */
#include "zettory/common/settings.h"

#include <memory>
#include <string>

#include "zettory/platform/registry.h"
#include "zettory/platform/text.h"

namespace zt::common {

using zt::platform::RegistryKey;
using zt::platform::RegType;
using namespace zt::text::literals;

namespace {

// An empty key name gives the product key itself, which leseAllgemein uses for the general values.
std::string produktPfad(std::string_view key) {
    std::string path(ProduktSchluessel);
    path += key;
    return path;
}

// Opens a key of the product with creation allowed; nullptr when the
// registry refuses, and the caller keeps its defaults.
std::unique_ptr<RegistryKey> oeffneProduktSchluessel(std::string_view key) {
    try {
        // Only RegistryError is turned into nullptr here; other exceptions from the registry layer
        // pass on to the caller.
        return zt::platform::currentRegistry()->openKey(produktPfad(key), true);
    } catch (const zt::platform::RegistryError&) {
        return nullptr;
    }
}

// A switch is a REG_SZ that reads exactly "1"; any other type keeps the default.
void leseSchalter(const RegistryKey& key, std::string_view name, bool& out) {
    auto v = key.readValue(name);
    // "1" gives true, while "0" or "yes" gives false. A DWORD 1 is not a string, so it leaves out
    // unchanged.
    if (v && v->type == RegType::String) out = v->text == "1";
}

void leseZahl(const RegistryKey& key, std::string_view name, std::int32_t& out) {
    auto v = key.readValue(name);
    // The DWORD bits are reinterpreted, so 0xFFFFFFFF reads as -1; leseAllgemein relies on this to
    // spot a TimerInt above the signed range.
    if (v && v->type == RegType::Dword) out = static_cast<std::int32_t>(v->dword);
}

void leseText(const RegistryKey& key, std::string_view name, std::string& out) {
    auto v = key.readValue(name);
    if (v && v->type == RegType::String) out = v->text;
}

}  // namespace

void initTyp(TExportRec& rec) { rec = TExportRec{}; }

TExportRec leseTyp(std::string_view keyName) {
    TExportRec rec;
    // rec is reset to its default state, which is what a missing key or a missing value leaves in
    // place.
    initTyp(rec);
    auto key = oeffneProduktSchluessel(keyName);
    if (!key) return rec;
    leseZahl(*key, "stdDest", rec.stdDest);
    leseZahl(*key, "Mask", rec.Mask);
    leseZahl(*key, "Status", rec.Status);
    leseZahl(*key, "TimeID", rec.TimeID);
    leseZahl(*key, "TypeID", rec.TypeID);
    leseZahl(*key, "FromID", rec.FromID);
    leseZahl(*key, "ToID", rec.ToID);
    leseZahl(*key, "CcID", rec.CcID);
    leseZahl(*key, "BccID", rec.BccID);
    leseZahl(*key, "MarkerID", rec.MarkerID);
    leseZahl(*key, "stdMethod", rec.stdMethod);
    leseSchalter(*key, "MoveToTrash", rec.MoveToTrash);
    leseSchalter(*key, "HTML", rec.HTML);
    leseSchalter(*key, "withStamp", rec.withStamp);
    leseSchalter(*key, "addMemo", rec.addMemo);
    return rec;
}

TAllgemein leseAllgemein() {
    TAllgemein a;
    if (auto key = oeffneProduktSchluessel("")) {
        leseSchalter(*key, "useExchangeFolder", a.useExchangeFolder);
        leseSchalter(*key, "useOutbox", a.useOutbox);
        leseSchalter(*key, "useWorkflow", a.useWorkflow);
        leseSchalter(*key, "useWv", a.useWv);
        // timer starts at 0, so a missing TimerInt, or one that is not a DWORD, gives an interval
        // of 0 whatever TAllgemein holds by default.
        std::int32_t timer = 0;
        leseZahl(*key, "TimerInt", timer);
        // The interval is unsigned; a value that only fits as a negative
        // signed number is refused rather than turned into a huge interval,
        // and the user learns which setting it is and what it may hold.
        if (timer < 0)
            throw zt::automation::RangeError(
                "Die Einstellung \"TimerInt\" hat den Wert "_w + std::to_string(static_cast<std::uint32_t>(timer)) +
                " und liegt damit außerhalb des erlaubten Bereichs von 0 bis 2147483647 Millisekunden."_w);
        // Only values from 0 to 2147483647 reach this line. A stored 4294967295 reads as -1 and
        // throws, with the message showing it as 4294967295.
        a.TimerInt = static_cast<std::uint32_t>(timer);
    }
    // The exchange and structure keys are opened separately, so one that fails to open leaves only
    // its own values at their defaults.
    if (auto key = oeffneProduktSchluessel(ExchangeSchluessel)) {
        leseText(*key, "Source", a.Source);
        leseZahl(*key, "stdDest", a.stdDest);
        leseZahl(*key, "Status", a.Status);
        leseSchalter(*key, "MoveToTrash", a.MoveToTrash);
    }
    if (auto key = oeffneProduktSchluessel(StrukturSchluessel)) {
        leseSchalter(*key, "ignoreFlag", a.ignoreFlag);
        leseSchalter(*key, "SubArchives", a.SubArchives);
        leseSchalter(*key, "useRules", a.useRules);
    }
    // Workflow dates are not exported by the main program.
    a.useWorkflow = false;
    return a;
}

void leseRegeln() {
    auto key = oeffneProduktSchluessel(RegelSchluessel);
    if (!key) return;
    std::size_t accepted = 0;
    // Rules are numbered from 1 without gaps: the first n with no "Text<n>" value ends the scan,
    // so a missing Text3 also hides Text4 and every later rule.
    for (unsigned n = 1;; ++n) {
        const std::string nr = std::to_string(n);
        if (!key->valueExists("Text" + nr)) break;
        TRegel regel;
        bool valid = true;
        auto text = key->readValue("Text" + nr);
        if (text && text->type == RegType::String)
            regel.Text = text->text;
        else
            valid = false;
        auto cond = key->readValue("Condition" + nr);
        std::uint32_t condition = 0;
        if (cond && cond->type == RegType::Dword)
            condition = cond->dword;
        else
            valid = false;
        auto dest = key->readValue("Dest" + nr);
        if (dest && dest->type == RegType::Dword)
            regel.Dest = static_cast<std::int32_t>(dest->dword);
        else
            valid = false;
        // A rule is skipped, but the scan goes on, when any of its three values is missing or has
        // the wrong type. The same holds when its text is empty, its condition is above 7 or its
        // destination is below ablageziel::NichtUebernehmen.
        if (!valid || regel.Text.empty() || condition > 7 || regel.Dest < ablageziel::NichtUebernehmen) continue;
        regel.Condition = static_cast<std::uint8_t>(condition);
        // Regeln is written from index 0 and grown only as needed; entries from index accepted
        // onward keep what they held before this call.
        if (Regeln.size() < accepted + 1) Regeln.resize(accepted + 1);
        Regeln[accepted] = std::move(regel);
        ++accepted;
    }
}

// Returns 1 when EloProfessionalSchluessel has a non-empty EloAktiverBenutzer string, otherwise 2
// for EloOfficeSchluessel, otherwise 0.
std::uint8_t gibEloClient(std::string* registryFehler) {
    std::string fehler;
    auto hatBenutzer = [&fehler](std::string_view path) {
        try {
            auto key = zt::platform::currentRegistry()->openKey(path, false);
            if (!key) return false;
            auto v = key->readValue(EloAktiverBenutzer);
            return v && v->type == RegType::String && !v->text.empty();
        } catch (const zt::platform::RegistryError& e) {
            // Only the first error message is kept, so a failure on the first key is not
            // overwritten by one on the second.
            if (fehler.empty()) fehler = e.what();
            return false;
        }
    };
    if (hatBenutzer(EloProfessionalSchluessel)) return 1;
    if (hatBenutzer(EloOfficeSchluessel)) return 2;
    // registryFehler is written only when the result is 0; a result of 1 or 2 leaves it untouched
    // even if the first probe failed.
    if (registryFehler) *registryFehler = fehler;
    return 0;
}

}  // namespace zt::common
