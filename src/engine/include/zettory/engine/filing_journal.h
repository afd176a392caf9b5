#pragma once
// The filing journal: what the program has put into the archive for a
// message that is not marked archived yet, step by step. A message can be
// left filed in part (an attachment that could not be filed, a note or a
// move the archive refused, a server that refused the archived mark, a
// program ended in the middle of a message); its next attempt goes on from
// the step that failed, instead of filing its documents a second time.
//
// The journal is the program's own SQLite database beside the registry file
// ("$ZETTORY_HOME/registry/ablage.db"), shared by every program of the user
// (WAL). What a message keeps there goes when the message is marked.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include "zettory/elo/elo.h"

namespace zt::engine {

// The place of a document in its message: its attachments by their index
// from 0, the main document apart.
inline constexpr std::int32_t Hauptdokument = -1;

// What earlier attempts did with one document of a message.
struct JournalDokument {
    std::string name;  // the attachment's name; '' for the main document
    // The last step done: from Gespeichert on, the archive holds it.
    zt::elo::Ablageschritt schritt = zt::elo::Ablageschritt::Keiner;
    std::int32_t id = 0;      // its archive id; 0 while the archive has not told it
    std::int32_t ziel = 0;    // from AmZiel on: the target it went to (0: the postbox)
    // A copy was stored in place of one whose id the archive never told: no
    // further one is.
    bool ersetzt = false;
    bool verknuepft = false;  // linked to the main document
};

// What tells a message from another one under the same path, and the archive
// its documents went to.
struct Nachrichtmerkmale {
    std::string kennung;  // subject and time stamp of the message
    std::string archiv;   // the archive's name; '' when the client did not tell it
};

// What earlier attempts filed of one message.
struct JournalStand {
    Nachrichtmerkmale merkmale;
    std::map<std::int32_t, JournalDokument> dokumente;  // by place
    std::set<std::string> verweise;  // the references made for further recipients, by recipient
    bool leer() const { return dokumente.empty() && verweise.empty(); }
};

// A journal that cannot be read or written.
class JournalFehler : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Another program holds the journal's lock, and the run's wait for it is
// spent. When it kept the journal from being read, what the journal knows of
// a message is unknown: the message waits for a later run.
class JournalGesperrt : public JournalFehler {
public:
    using JournalFehler::JournalFehler;
};

// Every operation throws JournalFehler when the journal fails, JournalGesperrt
// when another program's lock keeps it from the file.
class Ablagejournal {
public:
    virtual ~Ablagejournal() = default;
    virtual JournalStand lies(const std::string& nachricht) = 0;
    // A step of the document at this place was done: its row as it stands
    // now, with the message's features. With dauerhaft, kept on disk before
    // this returns, also across a power failure.
    virtual void notiere(const std::string& nachricht, const Nachrichtmerkmale& merkmale, std::int32_t stelle,
                         const JournalDokument& dokument, bool dauerhaft) = 0;
    // The attachment at this place was linked to the main document.
    virtual void verknuepft(const std::string& nachricht, std::int32_t stelle) = 0;
    // The reference for this recipient was made.
    virtual void verwiesen(const std::string& nachricht, std::string_view empfaenger) = 0;
    // The document at this place is gone from the archive: its row goes, and
    // for the main document the links and references made to it.
    virtual void vergiss(const std::string& nachricht, std::int32_t stelle) = 0;
    // The message is marked archived, or what the journal held of it belongs
    // to another message: all of it goes.
    virtual void erledigt(const std::string& nachricht) = 0;
    // A transfer run begins: a journal that failed in the last run is tried
    // again, and a lock held by another program is waited for again.
    virtual void neuerLauf() {}
};

// The journal in a database file, made when missing, moved aside and made
// anew when damaged (zettory/engine/journal_database.h). Throws JournalFehler
// when no usable file can be had.
std::shared_ptr<Ablagejournal> dateiJournal(const std::filesystem::path& datei);

// A journal that keeps nothing: every message is filed as if for the first time.
std::shared_ptr<Ablagejournal> keinJournal();

// The journal the engine uses: the file beside the registry file, opened at
// its first use, unless replaced (tests). While that file cannot be opened,
// every operation fails with JournalFehler and the next run tries again;
// the user is told (standardJournal in zettory/engine/journal_database.h).
Ablagejournal& journal();
void setzeJournal(std::shared_ptr<Ablagejournal> journal);

}  // namespace zt::engine
