// A file checked against the schema its owner expects, before anything is
// written: its version, its pages and its objects; made or brought up to
// date only when all of them are what the schema allows.
#include <sqlite3.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include "zettory/platform/database.h"
#include "zettory/platform/text.h"

using namespace zt::text::literals;

namespace zt::platform {

namespace {

// What sqlite_master lists: one line per object (type, name, table and the
// statement that made it). The statistics some tools add belong to no schema.
using Objects = std::set<std::string>;

Objects objectsIn(Database& db) {
    Objects o;
    auto s = db.cached(
        "SELECT type, name, tbl_name, coalesce(sql, '') FROM sqlite_master WHERE name NOT LIKE 'sqlite_stat%'");
    while (s->step()) o.insert(s->bytes(0) + '\x1f' + s->bytes(1) + '\x1f' + s->bytes(2) + '\x1f' + s->bytes(3));
    return o;
}

// The objects a schema text makes, as an empty database of its own shows them.
Objects objectsMadeBy(const std::string& text) {
    DatabaseOptions memory;
    memory.followLinks = true;
    try {
        Database db(":memory:", memory);
        db.exec(text);
        return objectsIn(db);
    } catch (const DatabaseError& e) {
        throw std::logic_error("schema: " + std::string(e.what()));
    }
}

bool isKind(const std::string& object, std::string_view kind) { return object.rfind(std::string(kind) + '\x1f', 0) == 0; }

bool hasKind(const Objects& o, std::string_view kind) {
    return std::any_of(o.begin(), o.end(), [&](const std::string& line) { return isKind(line, kind); });
}

[[noreturn]] void unexpected(const Database& db, const std::string& reason) {
    throw DatabaseError("Die Datenbank „"_w + text::fromUtf8Lossy(db.file().string()) + "“ ist unbrauchbar ("_w +
                            reason + ")",
                        DatabaseError::Kind::Layout, reason);
}

// A read of its own, left without a trace when something on the way throws.
class ReadTransaction {
public:
    explicit ReadTransaction(Database& db) : db_(db) { db_.exec("BEGIN"); }
    ~ReadTransaction() {
        if (!done_) {
            try {
                db_.exec("ROLLBACK");
            } catch (const DatabaseError&) {
                // SQLite ended it already.
            }
        }
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;
    void end() {
        db_.exec("COMMIT");
        done_ = true;
    }

private:
    Database& db_;
    bool done_ = false;
};

void setVersion(Database& db, int version) {
    // A pragma takes no parameter; the version is the program's own number.
    db.exec("PRAGMA user_version = " + std::to_string(version));
}

}  // namespace

void Database::adoptSchema(const Schema& schema) {
    const Objects expected = objectsMadeBy(schema.text);
    if (options_.distrustContent) allowTriggersAndViews(hasKind(expected, "trigger"), hasKind(expected, "view"));

    // Everything is read before anything is written.
    int version = 0;
    Objects present;
    {
        ReadTransaction read(*this);
        version = static_cast<int>(scalar("PRAGMA user_version").value_or(0));
        if (version > schema.version) throw NewerSchema(version, schema.version);
        std::string check;
        {
            auto s = cached("PRAGMA quick_check");
            if (s->step()) check = s->bytes(0);
        }
        if (check != "ok")
            throw DatabaseError("Die Datenbank ist beschädigt: "_w + text::fromUtf8Lossy(check),
                                DatabaseError::Kind::Corrupt, "Prüfung: "_w + text::fromUtf8Lossy(check));
        present = objectsIn(*this);
        read.end();
    }
    for (const auto& o : present)
        if ((isKind(o, "trigger") || isKind(o, "view")) && !expected.count(o))
            unexpected(*this, "fremde Trigger oder Sichten");
    if (!present.empty() && version == schema.version && present != expected) unexpected(*this, "unbekannter Aufbau");

    // A file that turns out unfit on its way up is rolled back unchanged.
    if (present.empty()) {
        WriteTransaction w(*this);
        // Another program may have made it since it was read.
        const Objects now = objectsIn(*this);
        if (now.empty()) {
            exec(schema.text);
            setVersion(*this, schema.version);
            w.commit();
        } else if (now != expected) {
            unexpected(*this, "unbekannter Aufbau");
        }
    } else if (version < schema.version) {
        WriteTransaction w(*this);
        if (!schema.upgrade || !schema.upgrade(*this, version))
            unexpected(*this, "ältere Version "_w + std::to_string(version));
        // What the upgrade left out is made now; a text that makes only what
        // is missing changes nothing else.
        exec(schema.text);
        if (objectsIn(*this) != expected) unexpected(*this, "unbekannter Aufbau");
        setVersion(*this, schema.version);
        w.commit();
    }
    useWriteAheadLog();
}

}  // namespace zt::platform
