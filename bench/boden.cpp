// ztboden: the floor a transfer run is measured against. It does only the
// work that filing the messages of an archive cannot do without: read each
// message of the server stand-in, copy its stored file and its attachments
// into new files, sync each, and record the message in a database of its
// own with one durable commit. What zettory does beyond this is the price of
// its calls, its checks and the two stand-ins.
//
//   ztboden <Archiv-ID> <Zielordner>
//
// Prints the number of messages and files, the milliseconds taken and the
// syncs made.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>

#include "zettory/platform/file_descriptor.h"
#include "zettory/platform/files.h"
#include "zettory/platform/paths.h"
#include "zettory/platform/text.h"
#include "zettory/standin/server_store.h"

namespace fs = std::filesystem;
using zt::standin::ServerStore;

namespace {

int syncs = 0;

void pruefe(int rc, sqlite3* db, const char* was) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(was) + ": " + sqlite3_errmsg(db));
}

void schreibe(const fs::path& datei, const std::string& bytes) {
    zt::platform::FileDescriptor fd(::open(datei.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd.valid()) throw std::runtime_error("kann nicht anlegen: " + datei.string());
    if (zt::platform::writeAll(fd.get(), bytes)) throw std::runtime_error("kann nicht schreiben: " + datei.string());
    if (::fdatasync(fd.get()) != 0) throw std::runtime_error("kann nicht sichern: " + datei.string());
    ++syncs;
}

std::string lies(const fs::path& datei) {
    std::string bytes;
    zt::platform::files().readFile(datei, bytes);
    return bytes;
}

std::string anhang(const ServerStore& store, std::int64_t id) {
    std::string bytes;
    if (auto stuecke = store.attachmentPieces(id))
        for (auto stueck = stuecke->next(); !stueck.empty(); stueck = stuecke->next()) bytes.append(stueck);
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "Aufruf: ztboden <Archiv-ID> <Zielordner>\n";
        return 2;
    }
    try {
        auto archivId = zt::text::fromUtf8(argv[1]);
        fs::path ziel = argv[2];
        fs::create_directories(ziel);
        auto beginn = std::chrono::steady_clock::now();

        ServerStore store;
        auto archiv = archivId ? store.archiveById(*archivId) : std::nullopt;
        if (!archiv) throw std::runtime_error(std::string("kein Archiv ") + argv[1]);

        sqlite3* db = nullptr;
        pruefe(sqlite3_open((ziel / "boden.db").c_str(), &db), db, "open");
        pruefe(sqlite3_exec(db,
                            "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                            "CREATE TABLE IF NOT EXISTS ablage (id INTEGER PRIMARY KEY, betreff BLOB, dateien INTEGER)",
                            nullptr, nullptr, nullptr),
               db, "schema");
        sqlite3_stmt* ins = nullptr;
        pruefe(sqlite3_prepare_v2(db, "INSERT INTO ablage (betreff, dateien) VALUES (?, ?)", -1, &ins, nullptr), db,
               "prepare");

        long nachrichten = 0, dateien = 0;
        for (std::int64_t id : store.items(archiv->key, false)) {
            auto row = store.item(id);
            if (!row || row->kind != zt::standin::ItemKind::Message) continue;
            const std::string stamm = std::to_string(id);
            int n = 0;
            // The message's own bytes: its stored file, or its texts.
            std::string bytes;
            if (auto local = zt::platform::serverPathToLocal(row->fileName + ServerStore::storedExtension(row->type)))
                bytes = lies(*local);
            if (bytes.empty()) bytes = row->content + row->html;
            schreibe(ziel / (stamm + ".msg"), bytes);
            ++n;
            for (const auto& a : store.attachments(id)) {
                schreibe(ziel / (stamm + "-" + std::to_string(a.pos)), anhang(store, a.id));
                ++n;
            }
            sqlite3_bind_blob(ins, 1, row->subject.data(), static_cast<int>(row->subject.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(ins, 2, n);
            pruefe(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db, "begin");
            pruefe(sqlite3_step(ins), db, "insert");
            sqlite3_reset(ins);
            pruefe(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
            ++syncs;
            ++nachrichten;
            dateien += n;
        }
        sqlite3_finalize(ins);
        sqlite3_close(db);
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - beginn);
        std::cout << nachrichten << " Nachrichten, " << dateien << " Dateien, " << ms.count() << " ms, " << syncs
                  << " Syncs\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "Fehler: " << e.what() << '\n';
        return 1;
    }
}
