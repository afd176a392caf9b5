// Commands for the communication server's stand-in: archives, messages of
// every type, sent items with BCC copies, versions, user, marker file, and
// listings of entries, trash and tasks. Each command is one transaction:
// bad input leaves nothing half made.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

#include "command_table.h"
#include "generated_messages.h"
#include "zettory/common/types.h"
#include "zettory/platform/clock.h"
#include "zettory/platform/files.h"
#include "zettory/platform/paths.h"
#include "zettory/platform/profile.h"
#include "zettory/platform/text.h"
#include "zettory/server/server_access.h"
#include "zettory/standin/server.h"
#include "zettory/standin/server_mime.h"
#include "zettory/standin/server_store.h"

using namespace zt::text::literals;

namespace zt::standin::tool {

namespace {

using Args = std::vector<std::string>;

// Arguments are Windows-1252, but paths are handed to std::filesystem as UTF-8, so each file name
// is converted first.
std::filesystem::path localFile(const std::string& w1252) { return std::filesystem::path(text::toUtf8(w1252)); }

// The reason in German for the common cases; the system's own text otherwise.
std::string reason(const std::error_code& ec) {
    // Compares against std::errc conditions, so the German texts match whatever error category the
    // file layer reports. Other errors show their number and the system message, converted lossily
    // to Windows-1252.
    if (ec == std::errc::no_such_file_or_directory) return "Die Datei gibt es nicht."_w;
    if (ec == std::errc::permission_denied) return "Zugriff verweigert."_w;
    if (ec == std::errc::is_a_directory) return "Das ist ein Ordner."_w;
    return "Systemfehler "_w + std::to_string(ec.value()) + " (" + text::fromUtf8Lossy(ec.message()) + ").";
}

// name: how the error names the file, in Windows-1252.
std::string readFileNamed(const std::filesystem::path& file, const std::string& name) {
    // readFile returns an error code rather than throwing; it becomes a CommandError that names
    // the file the way the caller passes it in.
    std::string bytes;
    if (auto ec = platform::files().readFile(file, bytes))
        throw CommandError("Die Datei "_w + name + " kann nicht gelesen werden: "_w + reason(ec));
    return bytes;
}

std::string readLocal(const std::string& w1252) { return readFileNamed(localFile(w1252), w1252); }

// Takes what follows the last "/" or "\", so both separators work. "C:\\scan\\fax.tif" gives
// "fax.tif", and a name without a separator is returned whole.
std::string baseName(const std::string& w1252) {
    auto p = w1252.find_last_of("/\\");
    return p == std::string::npos ? w1252 : w1252.substr(p + 1);
}

// An archive given as special number (100, 102, 107, ...) or as its id.
ArchiveRow archive(ServerStore& store, const std::string& arg) {
    // All digits and at most three characters means a special archive number: "107" is looked up
    // only as a special archive and never as an id. Any other text is tried with archiveById, then
    // archiveByIdFolded, and finally fails.
    if (!arg.empty() && arg.find_first_not_of("0123456789") == std::string::npos && arg.size() <= 3) {
        if (auto a = store.specialArchive(static_cast<int>(parseNumber(arg, "Sonderarchiv")))) return *a;
        throw CommandError("Kein Sonderarchiv "_w + arg);
    }
    if (auto a = store.archiveById(arg)) return *a;
    if (auto a = store.archiveByIdFolded(arg)) return *a;
    throw CommandError("Das Archiv "_w + arg + " gibt es nicht."_w);
}

// The current time from the platform clock in German date-time form, used as the status time of
// the messages made here.
std::string now() { return platform::formatGermanDateTime(platform::clock().now()); }

template <typename F>
auto storeCall(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const DatabaseError& e) {
        throw CommandError(e.what());
    } catch (const MailError& e) {
        throw CommandError(e.what());
    }
}

void printDelivered(ServerStore& store, std::int64_t id, Output& out) {
    // Looks the item up again after delivery to print its stored file name and the number of
    // attachments the store recorded.
    auto row = store.item(id);
    out.line("Nachricht " + row->fileName + " zugestellt (" + std::to_string(store.attachments(id).size()) +
             " Anhänge)."_w);
}

// The kind is lower-cased first, so "FAX" and "fax" both map to kFax.
int mediaType(const std::string& kind) {
    static const std::map<std::string, int> kinds = {{"fax", kFax}, {"voice", kVoice}, {"video", kVideo}, {"audio", kAudio}};
    auto it = kinds.find(text::asciiLower(kind));
    if (it == kinds.end()) throw CommandError("Unbekannte Medienart \""_w + kind + "\": fax, voice, video oder audio."_w);
    return it->second;
}

// "?" is returned for any value outside the three kinds.
const char* kindName(ItemKind k) {
    switch (k) {
        case ItemKind::Message: return "Nachricht";
        case ItemKind::Copy: return "Kopie";
        case ItemKind::Task: return "Aufgabe";
    }
    return "?";
}

// Prints one header line, then one line per item of the archive; an id whose item no longer loads
// is skipped. Tasks show subject, place, times, priority, reminder, recipients and text. Messages
// and copies show type, mark, status, validity and file. A copy also shows its SRTo and takes its
// subject from the message it refers to through r->message.
void listArchive(ServerStore& store, const ArchiveRow& a, Output& out) {
    out.line("[" + a.id + "] " + a.name + (a.special ? " (Sonderarchiv " + std::to_string(a.special) + ")" : ""));
    for (std::int64_t id : store.items(a.key, false)) {
        auto r = store.item(id);
        if (!r) continue;
        std::string line = "  " + std::to_string(r->id) + " " + kindName(r->kind);
        if (r->kind == ItemKind::Task) {
            line += " Betreff=\"" + r->subject + "\" Ort=\"" + r->location + "\" Beginn=" + r->startTime +
                    " Ende=" + r->stopTime + " Priorität="_w + std::to_string(r->priority) +
                    " Erinnerung=" + std::to_string(r->reminder);
            for (auto& [addr, name] : store.recipients(r->id)) line += " An=\"" + name + " <" + addr + ">\"";
            line += " Text=\"" + r->content + "\"";
        } else {
            auto msg = r->kind == ItemKind::Copy ? store.item(r->message) : r;
            line += " Typ=" + std::to_string(r->type) + " Marke=" + std::to_string(r->symNumber) + " Status=" +
                    std::to_string(r->status) +
                    " Gültig="_w + (r->validation ? std::to_string(*r->validation) : std::string("unlesbar")) +
                    " Datei=" + r->fileName;
            if (r->kind == ItemKind::Copy) line += " SRTo=" + r->srTo;
            if (msg) line += " Betreff=\"" + msg->subject + "\"";
        }
        out.line(line);
    }
}

// Steps in order: refuse names containing line breaks, map the server path to a local one, create
// its folder, remove the old file, then write one key per name. Removing first means the file
// holds only the new names, and with no names it simply stays removed. Keys are two-digit below
// ten: name 1 is Flag01, name 12 is Flag12.
void writeMarkerFile(ServerStore& store, const Args& names) {
    // Checked before the old file goes: a refused name leaves it as it was.
    for (const auto& n : names)
        if (n.find_first_of("\r\n") != std::string::npos)
            throw CommandError("Ein Markername darf keinen Zeilenumbruch enthalten."_w);
    auto local = platform::serverPathToLocal(store.markerFilePath());
    if (!local) throw CommandError("Die Markerdatei liegt unter keinem Laufwerk der Zuordnung."_w);
    if (platform::files().createFolders(local->parent_path()))
        throw CommandError("Der Ordner der Markerdatei kann nicht angelegt werden."_w);
    std::error_code ec;
    // The error code is passed and not checked, so a marker file that does not exist yet is not an
    // error.
    std::filesystem::remove(*local, ec);
    auto profile = platform::fileProfile();
    try {
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::string number = std::to_string(i + 1);
            std::string key = "Flag" + (number.size() < 2 ? "0" + number : number);
            profile->writeString(*local, "MarkFlags", key, names[i]);
        }
    } catch (const platform::ProfileWriteError&) {
        // No half-written marker file: the names would be shifted.
        std::filesystem::remove(*local, ec);
        throw CommandError("Die Markerdatei kann nicht geschrieben werden (Name mit Zeilenumbruch?)."_w);
    }
}

// Many messages at once: one transaction for every 500, so a large world
// costs a commit per batch, not per message.
constexpr std::size_t kBatchSize = 500;

// Counts off batches of kBatchSize, each in its own write transaction. With count 1200, the
// batches are 0–499, 500–999 and 1000–1199, giving three commits. A storeCall that throws leaves
// its batch without commit(), while earlier batches stay committed.
template <typename Next>
void deliverInBatches(ServerStore& store, const ArchiveRow& a, std::size_t count, Next next) {
    for (std::size_t start = 0; start < count; start += kBatchSize) {
        WriteTransaction tx(store.db());
        for (std::size_t i = start; i < count && i < start + kBatchSize; ++i)
            storeCall([&] { return store.deliver(a.id, next(i)); });
        tx.commit();
    }
}

// Collects the regular files whose extension is ".eml" in any case, sorts them by path so delivery
// follows the names, and refuses a folder that cannot be read or holds no such file.
void deliverFolder(const Args& args, Output& out) {
    if (args.size() != 2) throw CommandError("Aufruf: ztstandin server-mails <Archiv> <Ordner>"_w);
    ServerStore store;
    auto a = archive(store, args[0]);
    std::vector<std::filesystem::path> emlFiles;
    std::error_code ec;
    // The same error code goes to the iterator and to is_regular_file and is checked once after
    // the loop, so either kind of failure ends the command.
    for (const auto& e : std::filesystem::directory_iterator(localFile(args[1]), ec)) {
        if (text::asciiLower(e.path().extension().string()) == ".eml" && e.is_regular_file(ec))
            emlFiles.push_back(e.path());
    }
    if (ec) throw CommandError("Der Ordner "_w + args[1] + " kann nicht gelesen werden: "_w + reason(ec));
    if (emlFiles.empty()) throw CommandError("Im Ordner "_w + args[1] + " liegen keine .eml-Dateien."_w);
    std::sort(emlFiles.begin(), emlFiles.end());
    auto readMail = [&](const std::filesystem::path& file) {
        std::string name = text::fromUtf8Lossy(file.string());
        std::string bytes = readFileNamed(file, name);
        try {
            return parseEml(bytes);
        } catch (const MailError& e) {
            throw CommandError("Die Datei "_w + name + ": " + e.what());
        }
    };
    // Every file is read once before the first is delivered: a file that is
    // no message leaves the archive as it was.
    for (const auto& d : emlFiles) readMail(d);
    // Each file is read and parsed again here. The first pass only checked that every file parses,
    // so a bad file is reported before anything is delivered.
    deliverInBatches(store, a, emlFiles.size(), [&](std::size_t i) { return readMail(emlFiles[i]); });
    out.line(std::to_string(emlFiles.size()) + " Nachrichten in " + a.id + " zugestellt.");
}

// The count must be 1 to 1000000. Messages 0 to n-1 come from generatedMessage, so the same count
// always yields the same round of kinds.
void deliverGenerated(const Args& args, Output& out) {
    if (args.size() != 2) throw CommandError("Aufruf: ztstandin server-erzeuge <Archiv> <Anzahl>"_w);
    long long n = parseNumber(args[1], "Anzahl");
    if (n < 1 || n > 1000000) throw CommandError("Die Anzahl muss zwischen 1 und 1000000 liegen."_w);
    ServerStore store;
    auto a = archive(store, args[0]);
    deliverInBatches(store, a, static_cast<std::size_t>(n),
                     [](std::size_t i) { return generatedMessage(static_cast<std::int64_t>(i)); });
    out.line(std::to_string(n) + " Nachrichten in " + a.id + " zugestellt.");
}

void measure(const Args& args, Output& out) {
    long long n = parseNumber(requireArg(args, 0, "Anzahl"), "Anzahl");
    if (n < 1 || n > 10000000) throw CommandError("Die Anzahl muss zwischen 1 und 10000000 liegen."_w);
    ServerStore store;
    auto inbox = *store.specialArchive(kInbox);
    std::string name = "Messung" + std::to_string(store.allArchives().size());
    auto a = storeCall([&] { return store.createArchive(inbox.id, name); });
    auto t0 = std::chrono::steady_clock::now();
    {
        WriteTransaction tx(store.db());
        // One MessageIn is reused: only subject and content change per message, and all messages
        // share one status time and sender.
        MessageIn m;
        m.type = kSms;
        m.srFrom = "+49 30 1234";
        m.to = {"+49 40 5678"};
        m.statusTime = now();
        for (long long i = 0; i < n; ++i) {
            m.subject = "Nachricht " + std::to_string(i);
            m.content = m.subject;
            store.deliver(a.id, m);
        }
        tx.commit();
    }
    auto t1 = std::chrono::steady_clock::now();
    registerServerStandin();
    automation::ObjectPtr account;
    if (!server::verbindeServer(account, true)) throw CommandError("Anmeldung am Stand-in fehlgeschlagen."_w);
    common::MsgListHead list;
    common::BccListHead bcc;
    std::uint32_t counter = 0;
    // counter receives the number of messages the listing read; a failed listing is reported in
    // the output line, not thrown.
    bool ok = server::sammleNachrichten(account, a.id, list, bcc, false, false, counter, nullptr);
    auto t2 = std::chrono::steady_clock::now();
    // The list is freed after t2 is taken, so freeing is not part of the measured time.
    common::gibMsgListFrei(list);
    auto ms = [](auto d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    out.line("Archiv " + a.id + ": " + std::to_string(n) + " Nachrichten angelegt in " + std::to_string(ms(t1 - t0)) +
             " ms; Liste " + (ok ? "gelesen" : "NICHT gelesen") + ", " + std::to_string(counter) + " Nachrichten in " +
             std::to_string(ms(t2 - t1)) + " ms.");
}

}  // namespace

// Every handler opens its own ServerStore, so each command works on the stored state of that
// moment.
void registerServerCommands(CommandTable& table) {
    table.add({"server-zeige", "", "Zeigt Version, Benutzer, Wurzel und Schalter des Servers."_w,
               [](const Args&, Output& out) {
                   ServerStore store;
                   // Prints the raw stored setting for each key, in this fixed order.
                   for (const char* k : {"major", "minor", "vintern", "user", "mail", "root", "description",
                                         "reachable", "installed", "clientlib"})
                       out.line(std::string(k) + " = " + store.setting(k));
                   out.line("Markerdatei = " + store.markerFilePath());
               }});
    table.add({"server-archiv", "<Elternarchiv> <Name>",
               "Legt ein Archiv an (Elternarchiv als ID oder Sondernummer wie 100)."_w,
               [](const Args& args, Output& out) {
                   ServerStore store;
                   auto parent = archive(store, requireArg(args, 0, "Elternarchiv"));
                   // The parent is resolved first, so an unknown parent fails before the name is
                   // even read; store errors during creation become CommandError.
                   auto a = storeCall([&] { return store.createArchive(parent.id, requireArg(args, 1, "Name")); });
                   out.line("Archiv " + a.id + " angelegt.");
               }});
    table.add({"server-archive", "", "Zeigt alle Archive mit ihren IDs."_w, [](const Args&, Output& out) {
                   ServerStore store;
                   for (const auto& a : store.allArchives())
                       out.line(a.id + "  \"" + a.name + "\"" +
                                (a.special ? "  Sonderarchiv " + std::to_string(a.special) : ""));
               }});
    table.add({"server-mail", "<Archiv> <Datei.eml>",
               "Stellt eine E-Mail-Datei mit Anhängen, Inline-Bildern und HTML zu."_w,
               [](const Args& args, Output& out) {
                   ServerStore store;
                   auto a = archive(store, requireArg(args, 0, "Archiv"));
                   // Reading and parsing happen before delivery, so a missing file or a malformed
                   // mail stores nothing.
                   MessageIn m = storeCall([&] { return parseEml(readLocal(requireArg(args, 1, "Datei"))); });
                   auto id = storeCall([&] { return store.deliver(a.id, m); });
                   printDelivered(store, id, out);
               }});
    table.add({"server-mails", "<Archiv> <Ordner>",
               "Stellt alle .eml-Dateien eines Ordners zu, nach Namen geordnet, je 500 in einer Transaktion."_w,
               deliverFolder});
    table.add({"server-erzeuge", "<Archiv> <Anzahl>",
               "Stellt Anzahl erzeugte Nachrichten zu, im Wechsel: HTML-E-Mail mit Inline-Bild und zwei Anhängen, "
               "E-Mail mit Anhang, SMS, Fax; je 500 in einer Transaktion."_w,
               deliverGenerated});
    table.add({"server-text", "<sms|sarvomail> <Archiv> <Absender> <Empfänger> <Betreff> <Text>"_w,
               "Stellt eine SMS oder SarvoMail zu."_w, [](const Args& args, Output& out) {
                   // Exactly six arguments; the kind is matched case-insensitively, and the text
                   // serves as both content and stored file.
                   if (args.size() != 6)
                       throw CommandError("Aufruf: ztstandin server-text <sms|sarvomail> <Archiv> <Absender> <Empfänger> <Betreff> <Text>"_w);
                   ServerStore store;
                   MessageIn m;
                   std::string kind = text::asciiLower(args[0]);
                   if (kind == "sms")
                       m.type = kSms;
                   else if (kind == "sarvomail")
                       m.type = kSarvoMail;
                   else
                       throw CommandError("Unbekannte Art \""_w + args[0] + "\": sms oder sarvomail."_w);
                   auto a = archive(store, args[1]);
                   m.srFrom = args[2];
                   m.srTo = args[3];
                   m.to = {args[3]};
                   m.subject = args[4];
                   m.content = args[5];
                   m.statusTime = now();
                   m.storedFile = args[5];
                   auto id = storeCall([&] { return store.deliver(a.id, m); });
                   printDelivered(store, id, out);
               }});
    table.add({"server-medien", "<fax|voice|video|audio> <Archiv> <Absender> <Datei> [Betreff] [Text]",
               "Stellt eine Medien-Datei als Fax, Sprach-, Video- oder Audionachricht zu."_w,
               [](const Args& args, Output& out) {
                   // Four to six arguments. The subject defaults to the file's base name, the
                   // recipient is the server's "user" setting, and an empty file is refused before
                   // delivery.
                   if (args.size() < 4 || args.size() > 6)
                       throw CommandError("Aufruf: ztstandin server-medien <fax|voice|video|audio> <Archiv> <Absender> <Datei> [Betreff] [Text]"_w);
                   ServerStore store;
                   MessageIn m;
                   m.type = mediaType(args[0]);
                   auto a = archive(store, args[1]);
                   m.srFrom = args[2];
                   m.storedFile = readLocal(args[3]);
                   if (m.storedFile.empty()) throw CommandError("Die Datei "_w + args[3] + " ist leer."_w);
                   m.subject = args.size() > 4 ? args[4] : baseName(args[3]);
                   m.content = args.size() > 5 ? args[5] : std::string();
                   m.srTo = store.setting("user");
                   m.to = {m.srTo};
                   m.statusTime = now();
                   auto id = storeCall([&] { return store.deliver(a.id, m); });
                   printDelivered(store, id, out);
               }});
    table.add({"server-gesendet", "<Datei.eml> [BCC-Adresse...]",
               "Legt eine gesendete E-Mail mit einer Kopie je BCC-Empfänger an."_w,
               [](const Args& args, Output& out) {
                   ServerStore store;
                   auto sent = *store.specialArchive(kSentItems);
                   MessageIn m = storeCall([&] { return parseEml(readLocal(requireArg(args, 0, "Datei"))); });
                   // The BCC addresses are checked, only for containing "@", before the
                   // transaction opens. The message and all its copies are then written in one
                   // transaction, so a failing copy does not leave a sent item behind.
                   for (std::size_t i = 1; i < args.size(); ++i)
                       if (args[i].find('@') == std::string::npos)
                           throw CommandError("Keine E-Mail-Adresse: "_w + args[i]);
                   WriteTransaction tx(store.db());
                   auto id = storeCall([&] { return store.deliver(sent.id, m); });
                   for (std::size_t i = 1; i < args.size(); ++i)
                       storeCall([&] { return store.addCopy(sent.id, id, args[i]); });
                   tx.commit();
                   printDelivered(store, id, out);
                   out.line(std::to_string(args.size() - 1) + " BCC-Kopien angelegt.");
               }});
    table.add({"server-version", "<Haupt> <Neben> <Build>", "Setzt die Version des Servers."_w,
               [](const Args& args, Output& out) {
                   if (args.size() != 3) throw CommandError("Aufruf: ztstandin server-version <Haupt> <Neben> <Build>"_w);
                   ServerStore store;
                   // All three settings go into one transaction; a bad number throws before
                   // commit(), so none of them change. The stored values are the parsed numbers,
                   // while the output echoes the arguments as typed.
                   WriteTransaction tx(store.db());
                   store.setSetting("major", std::to_string(parseNumber(args[0], "Hauptversion")));
                   store.setSetting("minor", std::to_string(parseNumber(args[1], "Nebenversion")));
                   store.setSetting("vintern", std::to_string(parseNumber(args[2], "Build")));
                   tx.commit();
                   out.line("Version " + args[0] + "." + args[1] + " Build " + args[2] + ".");
               }});
    table.add({"server-benutzer", "<Name> <Adresse>", "Setzt Name und E-Mail-Adresse des Serverbenutzers."_w,
               [](const Args& args, Output& out) {
                   if (args.size() != 2) throw CommandError("Aufruf: ztstandin server-benutzer <Name> <Adresse>"_w);
                   ServerStore store;
                   WriteTransaction tx(store.db());
                   store.setSetting("user", args[0]);
                   store.setSetting("mail", args[1]);
                   tx.commit();
                   out.line("Benutzer " + args[0] + " <" + args[1] + ">.");
               }});
    table.add({"server-schalter", "<erreichbar|installiert|clientbibliothek> <ja|nein>",
               "Schaltet Erreichbarkeit, Registrierung oder Client-Bibliothek des Servers."_w,
               [](const Args& args, Output& out) {
                   if (args.size() != 2) throw CommandError("Aufruf: ztstandin server-schalter <Schalter> <ja|nein>"_w);
                   // The German switch names map to setting keys, and the value is stored as "1"
                   // or "0"; both arguments are checked before the store is opened.
                   static const std::map<std::string, std::string> names = {
                       {"erreichbar", "reachable"}, {"installiert", "installed"}, {"clientbibliothek", "clientlib"}};
                   auto it = names.find(args[0]);
                   if (it == names.end()) throw CommandError("Unbekannter Schalter: "_w + args[0]);
                   if (args[1] != "ja" && args[1] != "nein") throw CommandError("Erwartet: ja oder nein."_w);
                   ServerStore store;
                   store.setSetting(it->second, args[1] == "ja" ? "1" : "0");
                   out.line(args[0] + " = " + args[1]);
               }});
    table.add({"server-markerdatei", "[Name1 Name2 ...]",
               "Schreibt die Markerdatei (Flag01, Flag02, ... in dieser Reihenfolge); ohne Namen wird sie gelöscht."_w,
               [](const Args& args, Output& out) {
                   ServerStore store;
                   // With no names the old marker file is removed and no new one is written; the
                   // count printed is then 0.
                   writeMarkerFile(store, args);
                   out.line("Markerdatei " + store.markerFilePath() + " mit " + std::to_string(args.size()) +
                            " Namen geschrieben.");
               }});
    table.add({"server-feld", "<Eintragsnummer> <Marke|Status|Gueltig> <Zahl|unlesbar>",
               "Setzt Marke (SymNumber), Status oder Gültigkeit eines Eintrags."_w,
               [](const Args& args, Output& out) {
                   if (args.size() != 3) throw CommandError("Aufruf: ztstandin server-feld <Nummer> <Feld> <Wert>"_w);
                   ServerStore store;
                   // The item must exist before any field changes. "Gueltig" accepts "unlesbar",
                   // which stores an empty validity; "Marke" and "Status" are saved through
                   // saveFields as symnumber and status.
                   auto id = parseNumber(args[0], "Eintragsnummer");
                   if (!store.item(id)) throw CommandError("Keinen Eintrag mit der Nummer "_w + args[0]);
                   if (args[1] == "Gueltig") {
                       std::optional<int> v;
                       if (args[2] != "unlesbar") v = static_cast<int>(parseNumber(args[2], "Gültigkeit"_w));
                       store.setValidation(id, v);
                   } else if (args[1] == "Marke" || args[1] == "Status") {
                       storeCall([&] {
                           store.saveFields(id, {}, {{args[1] == "Marke" ? "symnumber" : "status",
                                                      parseNumber(args[2], args[1])}});
                           return 0;
                       });
                   } else {
                       throw CommandError("Unbekanntes Feld: "_w + args[1]);
                   }
                   out.line("Eintrag " + args[0] + ": " + args[1] + " = " + args[2]);
               }});
    table.add({"server-eintraege", "[Archiv]",
               "Zeigt die Einträge (Marke, Status, Archiv) eines oder aller Archive."_w,
               [](const Args& args, Output& out) {
                   ServerStore store;
                   // With an archive argument only that archive is listed; otherwise every archive
                   // is listed in the order allArchives returns them.
                   if (!args.empty()) {
                       listArchive(store, archive(store, args[0]), out);
                       return;
                   }
                   for (const auto& a : store.allArchives()) listArchive(store, a, out);
               }});
    table.add({"server-papierkorb", "", "Zeigt den Papierkorb."_w, [](const Args&, Output& out) {
                   ServerStore store;
                   // The trash and the tasks are special archives and are listed with the same
                   // routine as any other archive.
                   listArchive(store, *store.specialArchive(kTrash), out);
               }});
    table.add({"server-aufgaben", "", "Zeigt die Aufgaben."_w, [](const Args&, Output& out) {
                   ServerStore store;
                   listArchive(store, *store.specialArchive(kTasks), out);
               }});
    table.add({"server-messen", "<Anzahl>",
               "Legt ein Archiv mit Anzahl Nachrichten an und misst, wie lange das Auflisten dauert."_w, measure});
}

}  // namespace zt::standin::tool
