#pragma once
// What the settings window asks the archive client (ELO): its filing masks,
// the index fields of a mask, the archive's top-level folders, the display
// path of a folder and the folder the user picks in ELO's own dialog; and a
// few small helpers of the window. Texts are Windows-1252.
//
// The look-ups swallow every failure of ELO: the lists keep what was found
// before it, getFeldIndex gives -1, getELOPfad '' and waehleZiel -1.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zettory/platform/automation.h"

class QWidget;

namespace zt::config {

using zt::automation::ObjectPtr;

// The masks ELO knows, in ascending order of their numbers; the name at
// position p belongs to the mask number MaskenNummern[p].
extern std::vector<std::string> MaskenNamen;
extern std::vector<std::uint8_t> MaskenNummern;
extern std::uint8_t MaskenAnzahl;
// The archive's top-level folders; the name at position i belongs to the
// folder OrdnerIds[i].
extern std::vector<std::string> OrdnerNamen;
extern std::vector<std::uint32_t> OrdnerIds;
// The index fields of the mask read last: the name at position k is field k.
extern std::vector<std::string> FeldNamen;
extern std::uint8_t FelderAnzahl;

// Replaces the mask list with the masks 0 to 250 that exist.
void leseMaskenListe(const ObjectPtr& elo);
// The folders among the children of the archive root. True when ELO named
// any children at all, folders or not.
bool leseOrdnerListe(const ObjectPtr& elo);
// The folder list: from the child list, else by walking the archive view.
void leseOrdner(const ObjectPtr& elo);
// Appends the field names of the named mask, up to the first unnamed field.
void leseFelder(const ObjectPtr& elo, std::string_view maske);
// The number of the first field of the mask with exactly that name; -1 when none.
std::int32_t getFeldIndex(const ObjectPtr& elo, std::int32_t maske, std::string_view feld);
// Archive name and path of the object, the delimiter shown as " // "; '' on failure.
std::string getELOPfad(const ObjectPtr& elo, std::int32_t id);
// ELO's folder dialog "Bitte wählen Sie das Ablageziel": what it returns, -1 on failure.
std::int32_t waehleZiel(const ObjectPtr& elo);

// Every occurrence of the character becomes " // ".
std::string ersetzeTrenner(std::string_view text, char trenner);
// Brings the window back in front after ELO's dialog; true when it is active.
bool erzwingeVordergrund(QWidget* fenster);
// The path up to and including its last backslash.
std::string extractPfad(std::string_view pfad);
// The parts of the text between the separators; an empty part in the middle
// counts, an empty rest at the end does not.
void zerlegeString(std::string_view text, char trenner, std::vector<std::string>& teile);

}  // namespace zt::config
