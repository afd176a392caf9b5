#pragma once
// The filing journal's file, opened so that the journal keeps its promise
// or says so.
//
// The file lies in the user's home, and anything may have happened to it:
// cut short by a full disk, overwritten, replaced by a link or given a
// further name, given tables and triggers by some tool, written by a newer
// version of the program, locked by a program that does not let go. The
// platform's database opens it without following links and checks it
// against the journal's schema before anything is written
// (zettory/platform/database.h); here is what the journal makes of what it
// finds. A file that cannot be opened or read is moved aside under a
// telling name, never deleted, and made anew, once; a file of a newer
// version is left as it is. No statement runs past a deadline, and a lock
// that another program holds is waited for a bounded time per run, not per
// statement.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "zettory/engine/filing_journal.h"
#include "zettory/platform/database.h"

namespace zt::engine {

// The file belongs to a newer version of the program; it is left untouched.
class JournalNeuer : public JournalFehler {
public:
    using JournalFehler::JournalFehler;
};

struct JournalOptionen {
    // How long a lock that another program holds is waited for, in all, per run.
    std::chrono::milliseconds wartezeit{3000};
    // How long one statement may run before it is interrupted.
    std::chrono::milliseconds frist{2000};
    // How a wait for the lock sleeps; the thread sleeps unless set (tests count).
    std::function<void(std::chrono::milliseconds)> warte;
    // Told the user's text when a file was moved aside; meldeJournal unless set.
    std::function<void(const std::string&)> melde;
    // Whether a damaged file may be moved aside; when not, the opening fails.
    bool beiseitelegen = true;
};

// Tells the user about the journal: on stderr always, in a box as well when
// someone sits in front of the program (neither timer nor structure mode).
void meldeJournal(const std::string& text);

// The journal in its file, opened as above. Throws JournalNeuer, or
// JournalGesperrt when a lock held the opening for the whole wait, or
// JournalFehler when no usable file can be had.
std::shared_ptr<Ablagejournal> dateiJournal(const std::filesystem::path& datei, JournalOptionen optionen);

// The journal beside the registry file, opened at the first operation that
// needs it and again after a failed one. Each failure is told the user once
// (meldeJournal, or optionen.melde); while it lasts from run to run it is
// not told again. When the file cannot be opened in a run, the run's
// operations fail without trying again; the next run tries.
std::shared_ptr<Ablagejournal> standardJournal(JournalOptionen optionen = {});

// The journal's database, opened under the journal's rules; its reads and
// writes report a failure as a JournalFehler.
class Journaldatenbank {
public:
    // Opens the file, checks it, and moves it aside and makes it anew when
    // it is damaged. Throws as dateiJournal.
    Journaldatenbank(std::filesystem::path datei, zt::platform::Schema schema, JournalOptionen optionen = {});
    Journaldatenbank(const Journaldatenbank&) = delete;
    Journaldatenbank& operator=(const Journaldatenbank&) = delete;

    // A new run: a lock is waited for again.
    void neuerLauf() { gewartet_ = std::chrono::milliseconds{0}; }

    // What op reads; a lock that keeps it from reading is a JournalGesperrt.
    template <class Operation>
    std::invoke_result_t<Operation, zt::platform::Database&> lies(Operation&& op) {
        try {
            return op(*db_);
        } catch (const zt::platform::DatabaseError& e) {
            fehler(e, true);
        }
    }
    // What op writes, in one write transaction; a durable one waits for the
    // disk at its commit. A lock that keeps it from writing is a
    // JournalGesperrt.
    template <class Operation>
    void schreibe(bool dauerhaft, Operation&& op) {
        try {
            zt::platform::WriteTransaction t(*db_, dauerhaft);
            op(*db_);
            t.commit();
        } catch (const zt::platform::DatabaseError& e) {
            fehler(e, false);
        }
    }

private:
    std::optional<std::string> oeffneGeprueft();
    std::filesystem::path legeBeiseite(const std::string& grund);
    bool warteAufSperre();
    [[noreturn]] void fehler(const zt::platform::DatabaseError& e, bool lesend) const;

    std::filesystem::path datei_;
    zt::platform::Schema schema_;
    JournalOptionen optionen_;
    std::unique_ptr<zt::platform::Database> db_;
    std::chrono::milliseconds gewartet_{0};
};

}  // namespace zt::engine
