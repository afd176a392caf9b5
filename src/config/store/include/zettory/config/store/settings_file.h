#pragma once
// The settings file "*.zt": an INI file, written and read with the profile
// rules of the platform layer, holding the general and exchange values, the
// filing settings of the seven message types and the rules (no
// structure-transfer values). Texts are Windows-1252 bytes, so a file written
// on Windows imports here and one written here imports there.
//
// IniDatei is the local path of the file; while it is empty nothing is read
// or written. The writers write key by key, each at once; a write the file
// refuses ends the export with ExportFehler.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "zettory/config/store/settings_store.h"
#include "zettory/platform/profile.h"

namespace zt::config {

// An export that could not be carried out. what() is the German message for
// the user, in Windows-1252: "In <file> kann nicht geschrieben werden" for a
// refused write, or which text cannot go into the file.
class ExportFehler : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The profile functions the settings file is read and written with:
// zt::platform::fileProfile() unless a test hands in another.
zt::platform::Profile& standardProfil();

// "COMMON" and "EXCHANGE", the values as given.
void schreibeAllgemeinIni(const std::filesystem::path& IniDatei, const TAllgemeinWerte& werte,
                          zt::platform::Profile& profil = standardProfil());
// The section of the type (its key name in upper case); the short form stops
// after "MoveToTrash".
void schreibeTypIni(const std::filesystem::path& IniDatei, const TExportRec& rec,
                    std::string_view key, bool full,
                    zt::platform::Profile& profil = standardProfil());
// The four keys of rule n in "RULES".
void schreibeRegelIni(const std::filesystem::path& IniDatei, const TRegel& regel, std::int32_t n,
                      zt::platform::Profile& profil = standardProfil());
// Removes the keys of rule n and of the rules after it, up to the first
// number without "Name", so that rules of an earlier, longer export do not
// come back with the next import.
void loescheRegelnIniAb(const std::filesystem::path& IniDatei, std::int32_t n,
                        zt::platform::Profile& profil = standardProfil());

// Fills rec from the section of the type: the defaults of initTyp, then all
// fifteen keys. rec stays untouched while IniDatei is empty.
void leseTypIni(const std::filesystem::path& IniDatei, std::string_view key, TExportRec& rec,
                zt::platform::Profile& profil = standardProfil());
// The ten values of "COMMON" and "EXCHANGE", each first set to its default;
// the structure values of werte stay as they are. TimerInt in milliseconds.
void leseAllgemeinIni(const std::filesystem::path& IniDatei, TAllgemeinWerte& werte,
                      zt::platform::Profile& profil = standardProfil());
// Empties the table, then appends the valid rules of "RULES" in the order of
// their numbers, up to the first number without "Name".
void leseRegelnIni(const std::filesystem::path& IniDatei, std::vector<TRegel>& regeln,
                   zt::platform::Profile& profil = standardProfil());

// Writes the window's values into the file: the general values ("useWorkflow"
// always "0"), the seven types (outbox and email in full, the other five
// short; with sameValues they hold the e-mail record), every rule, and then
// removes the rules of an earlier, longer export. A text with a line break
// is refused before anything is written. Throws ExportFehler.
void exportiereEinstellungen(const std::filesystem::path& IniDatei, const TEinstellungen& werte,
                             zt::platform::Profile& profil = standardProfil());

// What an import found in a file: the settings, a file that cannot be read
// to its end, or one that holds none of the settings' sections with a key in
// it.
enum class DateiBefund { Einstellungen, Unlesbar, OhneEinstellungen };

// Reads the file into the window's values, in one pass over it: the seven
// types, the general and exchange values and the rules, which replace the
// table; the structure values stay as the window had them. Memory grows with
// what the file holds for the settings, a few bytes per key beyond the
// values themselves; lines of no use are passed over. A file that cannot be
// read to its end leaves werte as it was; a file without settings gives
// every default and no rules, as the readers do.
DateiBefund importiereEinstellungen(const std::filesystem::path& IniDatei, TEinstellungen& werte,
                                    zt::platform::Profile& profil = standardProfil());

}  // namespace zt::config
