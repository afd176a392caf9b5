#pragma once
// The configuration program's side of the settings tree in the current
// user's registry: its reading of the general values and of the rules, the
// writers of every value and rule, and a save in the order the main program
// relies on. The per-type keys are read with zt::common::leseTyp, which both
// programs share.
//
// Readers report nothing: a key that cannot be opened leaves the defaults, a
// value of another type keeps its default, and only a failure while a value
// is fetched (zt::platform::RegistryError) leaves to the caller. Writers
// catch every failure, show nothing and return false; what they wrote before
// the failure stays.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zettory/common/types.h"

namespace zt::config {

using zt::common::TExportRec;
using zt::common::TRegel;

// The general values of the product key and of the keys "exchange" and
// "structure", as one set; the initialisers are the configuration program's
// defaults. TimerInt is in milliseconds, taken as any signed value.
struct TAllgemeinWerte {
    bool useExchangeFolder = false;
    bool useOutbox = false;
    bool sameValues = true;      // one set of filing values for all message types
    bool useWv = true;
    bool useWorkflow = true;
    std::int32_t TimerInt = 2;
    std::string Source;          // "exchange": id of the exchange archive
    std::int32_t stdDest = -1;   // "exchange"
    std::int32_t Status = 1;     // "exchange"
    bool MoveToTrash = false;    // "exchange"
    bool ignoreFlag = false;     // "structure"
    bool SubArchives = true;     // "structure"
    bool useRules = true;        // "structure"

    friend bool operator==(const TAllgemeinWerte&, const TAllgemeinWerte&) = default;
};

// Positions of the per-type records in TEinstellungen::typen; the same order
// as zt::common::TypSchluessel.
enum TypIndex : std::size_t { Outbox, Email, Fax, Sarvomail, Sms, Voice, Video, TypAnzahl };

// Every value the settings window shows: the filing settings of the seven
// message-type keys, the general values and the rule table. The window fills
// it from its controls and shows what the readers deliver; nothing else
// passes between the window and the stores.
struct TEinstellungen {
    std::array<TExportRec, TypAnzahl> typen{};
    TAllgemeinWerte allgemein;
    std::vector<TRegel> regeln;   // in priority order; position i is rule number i + 1

    friend bool operator==(const TEinstellungen&, const TEinstellungen&) = default;
};

// The general, exchange and structure values. Unlike the main program's
// reader it also reads "sameValues", takes any "TimerInt" and delivers
// "useWorkflow" as stored.
TAllgemeinWerte leseAllgemein();

// Appends the valid rules of the key "rules" to the table, in the order of
// their numbers. The reading runs while "Name"+n exists and stops at the
// first gap; a rule needs a non-empty text name and search text, a condition
// from 0 to 7 and a target of -1 or more, else it is passed over.
void leseRegeln(std::vector<TRegel>& regeln);

// A new rule: "neue Regel", no text, condition 0, target -2 (not chosen yet).
void initRegel(TRegel& regel);

bool schreibeAllgemein(const TAllgemeinWerte& werte);
// full: also "stdMethod", "CcID", "BccID", "withStamp", "HTML", "addMemo";
// without it those values of the key stay as they are.
bool schreibeTyp(const TExportRec& rec, std::string_view key, bool full);
bool schreibeRegel(const TRegel& regel, std::int32_t n);
// Removes the values of rule n and of the rules after it, up to the first
// number without "Name". Reports nothing.
void loescheRegelnAb(std::int32_t n);

// The window's values as stored: the seven per-type keys, the general values
// and the rules.
TEinstellungen ladeEinstellungen();

// Saves everything: the general values (with "useWorkflow" always off) and
// the seven per-type keys as one chain that stops at the first failure; then
// every rule, whatever the chain did; then the removal of the rules left over
// from a longer list. With sameValues the five short keys receive the e-mail
// record. True only when the chain ran to its end and every rule was written.
bool speichereEinstellungen(const TEinstellungen& werte);

}  // namespace zt::config
