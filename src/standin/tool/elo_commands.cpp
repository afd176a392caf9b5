// The archive client's commands of the stand-in tool: who is logged on to
// which client, the archive's masks, folders, rights, follow-ups and list
// lines, the state of the client's view and dialogs, and a listing of the
// whole archive with every document.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "command_table.h"
#include "zettory/platform/text.h"
#include "zettory/standin/elo/elo_standin.h"

using namespace zt::text::literals;

namespace zt::standin::tool {

namespace {

using Args = std::vector<std::string>;
namespace se = zt::standin::elo;

// Narrows a parsed number to std::int32_t, the width the archive store uses for ids and settings.
// A value that parseNumber accepts, such as "3000000000", is refused here, and the text as typed
// appears in the message.
std::int32_t id32(std::string_view text, std::string_view what) {
    long long v = parseNumber(text, what);
    if (v < INT32_MIN || v > INT32_MAX) throw CommandError("Zahl außerhalb des Bereichs: "_w + std::string(text));
    return static_cast<std::int32_t>(v);
}

// Returns a copy of the record only if the id names a folder. An unknown id and a document id both
// throw, so elo-ordner can call it purely as a check and ignore the result.
se::EloObjectRecord requireFolder(se::EloStore& store, std::int32_t id) {
    auto o = store.object(id);
    if (!o || !o->folder) throw CommandError("Kein Ordner mit der ID "_w + std::to_string(id));
    return *o;
}

// Maps a user name to its store id. An unknown name throws instead of yielding an id, so
// follow-ups and list lines are only ever filed under users that exist.
std::int32_t requireUser(se::EloStore& store, const std::string& name) {
    auto id = store.userId(name);
    if (!id) throw CommandError("Unbekannter ELO-Benutzer: "_w + name);
    return *id;
}

// None breaks out of the switch, so "keiner" is also what any value outside the three cases
// prints.
std::string clientName(se::Client c) {
    switch (c) {
        case se::Client::Professional: return "professional";
        case se::Client::Office: return "office";
        case se::Client::None: break;
    }
    return "keiner";
}

// Control characters of notes and texts shown readably on one line.
std::string oneLine(std::string_view s) {
    // A CR becomes the two characters \r and an LF becomes \n, so a multi-line note fits on one
    // output line; every other character passes through unchanged.
    std::string out;
    for (char c : s) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

// Prints one document: a header line, then details indented two more spaces. These are the rights,
// each non-empty field with its mask-specific name, the memo, notes, links, folders that reference
// it, and the file path. Empty fields are skipped, so a document with two fields filled prints
// only those two field lines.
void showDocument(se::EloStore& store, const se::EloObjectRecord& d, const std::string& indent, Output& out) {
    out.line(indent + "Dokument " + std::to_string(d.id) + ": " + d.shortName + "  (Maske " + std::to_string(d.mask) +
             " " + store.maskName(d.mask) + ", Flags " + std::to_string(d.flags) + ", Datum " + d.xdate + ")");
    if (!d.acl.empty()) out.line(indent + "  Rechte: " + d.acl);
    for (int f = 0; f < se::FieldCount; ++f) {
        const std::string& v = d.attribs[static_cast<std::size_t>(f)];
        if (v.empty()) continue;
        // fieldName may return an empty name; then only the number is shown, as in "Feld 3: ...".
        std::string name = store.fieldName(d.mask, f);
        out.line(indent + "  Feld " + std::to_string(f) + (name.empty() ? "" : " " + name) + ": " + oneLine(v));
    }
    if (!d.memo.empty()) out.line(indent + "  Zusatztext: " + oneLine(d.memo));
    for (const auto& n : store.notes(d.id))
        out.line(indent + "  Notiz (" + std::to_string(n.type) + "): " + oneLine(n.text));
    for (auto l : store.links(d.id)) out.line(indent + "  Link auf " + std::to_string(l));
    for (auto r : store.referencesOf(d.id)) out.line(indent + "  Verweis in Ordner " + std::to_string(r));
    // Only this line goes through utf8Line, because documentPath is already UTF-8; the
    // Windows-1252 indent is converted on its own before it is joined to the path.
    if (!d.file.empty()) out.utf8Line(zt::text::toUtf8(indent) + "  Datei: " + store.documentPath(d).string());
}

// Depth-first walk over the store's children of a folder. A subfolder prints its line and the
// documents it references, then recurses with two more spaces of indent. Documents are printed
// where they appear among the children, so the indent shows the nesting.
void showTree(se::EloStore& store, std::int32_t folder, const std::string& indent, Output& out) {
    for (const auto& c : store.children(folder)) {
        if (c.folder) {
            out.line(indent + "Ordner " + std::to_string(c.id) + ": " + c.shortName +
                     (c.acl.empty() ? "" : "  Rechte: " + c.acl) + (c.flags ? "  Flags " + std::to_string(c.flags) : ""));
            for (auto doc : store.referencesIn(c.id)) out.line(indent + "  Verweis auf Dokument " + std::to_string(doc));
            showTree(store, c.id, indent + "  ", out);
        } else {
            showDocument(store, c, indent, out);
        }
    }
}

void show(se::EloStore& store, Output& out) {
    // A negative activeUser means nobody is logged on, which selects "niemand" below; a user id
    // without a name prints "?".
    std::int32_t user = store.activeUser();
    out.line("ELO " + clientName(store.client()) + ", Version " + std::to_string(store.version()) + ", Archiv " +
             store.archiveName() + ", Tiefe " + std::to_string(store.archiveDepth()));
    out.line("Angemeldet: "_w + (user >= 0 ? store.userName(user).value_or("?") + " (" + std::to_string(user) + ")"
                                          : std::string("niemand")));
    out.line("Ansicht " + std::to_string(store.view()) + ", aktuell " + std::to_string(store.currentObject()) +
             ", ausgewählt "_w + std::to_string(store.selectedObject()));
    out.line("Archiv:");
    // The walk starts with the children of RootId, so the root itself never gets a folder line.
    showTree(store, se::RootId, "  ", out);
    out.line("Postbox:");
    auto sel = store.selectedPostboxLines();
    auto box = store.postbox();
    for (std::size_t i = 0; i < box.size(); ++i) {
        // A postbox line is marked when its index appears among the selected line numbers. A
        // selected number that is not below box.size() is never printed.
        bool selected = std::find(sel.begin(), sel.end(), static_cast<std::int32_t>(i)) != sel.end();
        out.line("  Zeile " + std::to_string(i) + (selected ? " (ausgewählt)"_w : ""));
        showDocument(store, *store.object(box[i]), "    ", out);
    }
    // Documents filed without a folder, and notes that belong to no document.
    bool headed = false;
    // Objects whose parent is 0 are the unfiled ones. Folders and the root id are left out. The
    // heading is printed only before the first such document, so it is absent when there are none.
    for (const auto& o : store.children(0)) {
        if (o.folder || o.id == se::RootId) continue;
        if (!headed) out.line("Ohne Ordner:");
        headed = true;
        showDocument(store, o, "  ", out);
    }
    // Notes stored under object 0 belong to no document and are listed after the unfiled
    // documents.
    for (const auto& n : store.notes(0)) out.line("Notiz ohne Dokument (" + std::to_string(n.type) + "): " + oneLine(n.text));
}

using Run = std::function<void(se::EloStore&, const Args&, Output&)>;

// Wraps a handler so that every run first checks the argument count against min and max, then
// opens a fresh EloStore. Each command therefore works on the current state, and nothing is kept
// between runs. c is captured while its run is still empty; the copy only supplies name and usage
// to requireCount's message.
void add(CommandTable& table, std::string name, std::string usage, std::string help, std::size_t min, std::size_t max,
         Run run) {
    Command c{std::move(name), std::move(usage), std::move(help), {}};
    c.run = [c, min, max, run = std::move(run)](const Args& args, Output& out) {
        requireCount(args, min, max, c);
        se::EloStore store;
        run(store, args, out);
    };
    table.add(std::move(c));
}

}  // namespace

// The min/max pair given with each command is the only count check; the handlers index a[0] up to
// a[max-1] relying on it.
void registerEloCommands(CommandTable& table) {
    add(table, "elo-zeige", "", "Zeigt Client, Anmeldung, Ordnerbaum mit allen Dokumenten und die Postbox."_w, 0, 0,
        [](se::EloStore& s, const Args&, Output& out) { show(s, out); });
    add(table, "elo-client", "<professional|office|keiner>", "Wählt den laufenden ELO-Client."_w, 1, 1,
        [](se::EloStore& s, const Args& a, Output& out) {
            // The throw in the last branch of the conditional makes an unknown name fail before
            // setClient is called, so the client stays as it was.
            se::Client c = a[0] == "professional" ? se::Client::Professional
                           : a[0] == "office"     ? se::Client::Office
                           : a[0] == "keiner"     ? se::Client::None
                                                  : throw CommandError("Unbekannter Client: "_w + a[0]);
            s.setClient(c);
            out.line("ELO-Client: " + clientName(c));
        });
    add(table, "elo-anmelden", "<Benutzer>", "Meldet einen Benutzer an ELO an (setzt ActiveUser)."_w, 1, 1,
        [](se::EloStore& s, const Args& a, Output& out) {
            // An empty name is refused before logOn, so ActiveUser is never set for a nameless
            // user.
            if (a[0].empty()) throw CommandError("Der Benutzername ist leer."_w);
            s.logOn(a[0]);
            out.line("Angemeldet: " + a[0] + " (" + std::to_string(s.activeUser()) + ")");
        });
    add(table, "elo-abmelden", "", "Meldet den Benutzer von ELO ab (leert ActiveUser)."_w, 0, 0,
        [](se::EloStore& s, const Args&, Output& out) {
            s.logOff();
            out.line("Abgemeldet.");
        });
    add(table, "elo-benutzer", "<Name>", "Legt einen ELO-Benutzer an."_w, 1, 1,
        [](se::EloStore& s, const Args& a, Output& out) {
            // Prints the id that addUser returns for the name.
            out.line("Benutzer " + a[0] + ": " + std::to_string(s.addUser(a[0])));
        });
    add(table, "elo-version", "<Zahl>", "Setzt die Version des Clients (5.00.224 ist 500224)."_w, 1, 1,
        [](se::EloStore& s, const Args& a, Output& out) {
            // The version is one number (the help's example maps 5.00.224 to 500224); the output
            // echoes the argument as typed.
            s.setVersion(parseNumber(a[0], "Version"));
            out.line("Version " + a[0]);
        });
    add(table, "elo-archivname", "<Name>", "Setzt den Namen des Archivs."_w, 1, 1,
        [](se::EloStore& s, const Args& a, Output&) { s.setArchiveName(a[0]); });
    add(table, "elo-trenner", "<Text>", "Setzt, was ELO als Pfadtrenner meldet (leer oder Blank: ¿)."_w, 1, 1,
        [](se::EloStore& s, const Args& a, Output&) { s.setDelimiterText(a[0]); });
    add(table, "elo-tiefe", "<Zahl>", "Setzt die Archivtiefe."_w, 1, 1,
        [](se::EloStore& s, const Args& a, Output&) { s.setArchiveDepth(id32(a[0], "Tiefe")); });
    // Between 3 and 53 arguments: number, name and flags, then at most 50 field names that are
    // passed on in order.
    add(table, "elo-maske", "<Nummer> <Name> <Flags> [Feldname...]", "Legt eine Maske mit ihren Feldnamen an."_w, 3, 53,
        [](se::EloStore& s, const Args& a, Output& out) {
            std::int32_t n = id32(a[0], "Maske");
            // Mask numbers outside 0 to 250 are refused before anything is defined.
            if (n < 0 || n > 250) throw CommandError("Die Maskennummer muss zwischen 0 und 250 liegen."_w);
            s.defineMask(n, a[1], id32(a[2], "Flags"), Args(a.begin() + 3, a.end()));
            out.line("Maske " + a[0] + ": " + a[1]);
        });
    add(table, "elo-ordner", "<Eltern-ID> <Name> [Rechte] [Flags]",
        "Legt einen Ordner an (die Wurzel hat die ID 1) und zeigt seine ID."_w, 2, 4,
        [](se::EloStore& s, const Args& a, Output& out) {
            // Checks run in this order: the parent is a folder, the name is not empty and does not
            // contain the path delimiter, and the new level fits the archive depth. Only then is
            // the folder added, so a refused call leaves the tree unchanged. For example, with
            // depth 3 and a parent at level 3, 3+1 > 3 fails.
            std::int32_t parent = id32(a[0], "Eltern-ID");
            requireFolder(s, parent);
            if (a[1].empty() || a[1].find(s.delimiter()) != std::string::npos)
                throw CommandError("Der Ordnername ist leer oder enthält den Pfadtrenner."_w);
            if (s.level(parent) + 1 > s.archiveDepth()) throw CommandError("Das Archiv ist dafür nicht tief genug."_w);
            // Without the optional arguments, the rights are empty and the flags are 0.
            std::int32_t id = s.addFolder(parent, a[1], a.size() > 2 ? a[2] : "", a.size() > 3 ? id32(a[3], "Flags") : 0);
            out.line("Ordner " + std::to_string(id) + ": " + s.pathOf(id));
        });
    add(table, "elo-rechte", "<ID> <Rechte>", "Setzt die Zugriffsliste eines Objekts."_w, 2, 2,
        [](se::EloStore& s, const Args& a, Output&) {
            // Read-modify-write: the copied record gets the new access list, and updateObject
            // stores it back with its other fields as they were.
            auto o = s.object(id32(a[0], "ID"));
            if (!o) throw CommandError("Kein Objekt mit der ID "_w + a[0]);
            o->acl = a[1];
            s.updateObject(*o);
        });
    // Defaults: priority 2 without a fifth argument, and the sender is the recipient without a
    // sixth. Every user named must already exist, or requireUser throws before the follow-up is
    // added.
    add(table, "elo-wiedervorlage", "<Benutzer> <Datum> <Kurztext> [Beschreibung] [Priorität] [von Benutzer]"_w,
        "Legt eine Wiedervorlage mit ihrer Listenzeile an."_w, 3, 6, [](se::EloStore& s, const Args& a, Output& out) {
            se::FollowUpRecord r;
            r.user = requireUser(s, a[0]);
            r.date = a[1];
            r.shortText = a[2];
            if (a.size() > 3) r.desc = a[3];
            r.prio = a.size() > 4 ? id32(a[4], "Priorität"_w) : 2;
            r.userFrom = a.size() > 5 ? requireUser(s, a[5]) : r.user;
            out.line("Wiedervorlage " + std::to_string(s.addFollowUp(r)));
        });
    add(table, "elo-listenzeile", "<Benutzer> <Zeile>",
        "Fügt der Terminliste eines Benutzers eine Zeile hinzu (Aktivität, Workflow)."_w, 2, 2,
        [](se::EloStore& s, const Args& a, Output&) { s.addListLine(requireUser(s, a[0]), a[1]); });
    add(table, "elo-skript", "<Name>", "Macht ein ELO-Skript bekannt."_w, 1, 1,
        [](se::EloStore& s, const Args& a, Output&) { s.addScript(a[0]); });
    add(table, "elo-dialog", "<Zustand...>",
        "Zustände des Bearbeitungsdialogs, je Abfrage einer (1 offen, 0 zu); der letzte bleibt."_w, 1, 100,
        [](se::EloStore& s, const Args& a, Output&) {
            // All states are parsed before setEditDialogStates, so one bad number leaves the
            // previous list in force.
            std::vector<std::int32_t> states;
            for (const auto& v : a) states.push_back(id32(v, "Zustand"));
            s.setEditDialogStates(states);
        });
    add(table, "elo-ansicht", "<archiv|postbox> [aktuelle ID] [ausgewählte ID]"_w,
        "Setzt die Ansicht von ELO und das aktuelle und ausgewählte Objekt."_w, 1, 3,
        [](se::EloStore& s, const Args& a, Output&) {
            if (a[0] != "archiv" && a[0] != "postbox") throw CommandError("Unbekannte Ansicht: "_w + a[0]);
            // "archiv" is view 1 and "postbox" is view 3. The current and selected ids are only
            // set when given and otherwise keep their values.
            s.setView(a[0] == "postbox" ? 3 : 1);
            if (a.size() > 1) s.setCurrentObject(id32(a[1], "aktuelle ID"));
            if (a.size() > 2) s.setSelectedObject(id32(a[2], "ausgewählte ID"_w));
        });
    add(table, "elo-postbox-auswahl", "<Zeile...>", "Wählt Zeilen der Postbox aus (keine: keine Auswahl)."_w, 0, 100,
        [](se::EloStore& s, const Args& a, Output&) {
            // Selection and focus are cleared first, so with no arguments the postbox ends with
            // nothing selected, and the given lines replace any earlier selection.
            s.unselectPostboxLines();
            s.clearPostboxFocus();
            for (const auto& v : a) s.selectPostboxLine(id32(v, "Zeile"));
        });
    add(table, "elo-stichwort", "<Feld> <Wert>",
        "Was der Benutzer im Verschlagwortungsdialog in ein Feld (0 bis 49) einträgt."_w, 2, 2,
        [](se::EloStore& s, const Args& a, Output&) {
            // The field is checked against FieldCount before the input is stored, so a refused
            // field leaves the keyword input untouched.
            std::int32_t f = id32(a[0], "Feld");
            if (f < 0 || f >= se::FieldCount) throw CommandError("Das Feld muss zwischen 0 und 49 liegen."_w);
            s.setKeywordInput(f, a[1]);
        });
}

}  // namespace zt::standin::tool
