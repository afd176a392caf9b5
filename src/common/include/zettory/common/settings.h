#pragma once
// The settings tree in the current user's registry and the readers that
// serve both programs. Switches are REG_SZ values that count as true only
// when they read "1"; numbers are REG_DWORD values; a value that is missing
// or of another type keeps its default.
#include <cstdint>
#include <string_view>

#include "zettory/common/types.h"

namespace zt::common {

// The product key, with its trailing backslash; a sub-key is this followed
// directly by the key name.
inline constexpr std::string_view ProduktSchluessel = "Software\\Kelvorn\\zettory\\";
inline constexpr std::string_view ExchangeSchluessel = "exchange";
inline constexpr std::string_view StrukturSchluessel = "structure";
inline constexpr std::string_view RegelSchluessel = "rules";
inline constexpr std::string_view OutboxSchluessel = "outbox";
// The per-type keys, in the order the configuration program shows them.
inline constexpr std::string_view TypSchluessel[] = {"outbox", "email", "fax", "sarvomail",
                                                     "sms", "voice", "video"};

// The ELO clients' own keys; "ActiveUser" is non-empty while a user is logged on.
inline constexpr std::string_view EloProfessionalSchluessel = "Software\\ELO Digital\\Elo32.1\\Options";
inline constexpr std::string_view EloOfficeSchluessel = "Software\\ELO Digital\\Elo32.2\\Options";
inline constexpr std::string_view EloAktiverBenutzer = "ActiveUser";

// The general, exchange and structure values as the main program reads them;
// the initialisers are the main program's defaults.
struct TAllgemein {
    bool useExchangeFolder = false;
    bool useOutbox = false;
    std::int32_t stdDest = -1;        // "exchange"
    std::string Source;               // "exchange"
    std::int32_t Status = 1;          // "exchange"
    bool MoveToTrash = false;         // "exchange"
    bool useWorkflow = true;          // always delivered as false
    bool useWv = true;
    std::uint32_t TimerInt = 0;       // milliseconds
    bool SubArchives = true;          // "structure"
    bool ignoreFlag = false;          // "structure"
    bool useRules = true;             // "structure"
};

// Fills the record with the defaults of the filing settings.
void initTyp(TExportRec& rec);

// The filing settings of the key "Software\Kelvorn\zettory\" + key. Registry
// failures (zt::platform::RegistryError) leave to the caller.
TExportRec leseTyp(std::string_view key);

// The main program's general values. A "TimerInt" of 2^31 ms or more raises
// zt::automation::RangeError to the caller, with a German message that names
// the setting and its range; registry failures leave too.
TAllgemein leseAllgemein();

// Stores the accepted rules of the key "rules" in Regeln from position 0 on,
// in the order of their numbers (called once, while the table is empty). A
// key that cannot be opened leaves the table as it was; a failure while a
// value is read leaves to the caller with the rules so far in the table.
void leseRegeln();

// 1 ELO professional, 2 ELO office, 0 when neither client has a user. Never
// fails: a registry that cannot be read counts as no user, and with 0 the
// reason (Windows-1252) goes to registryFehler, empty when every key could
// be read.
std::uint8_t gibEloClient(std::string* registryFehler = nullptr);

}  // namespace zt::common
