#pragma once
// The filing journal: what the program has put into the archive for a
// message that is not marked archived yet. A message can be left filed in
// part (an attachment that could not be filed, a server that refused the
// archived mark, a program ended in the middle of a message); its next
// attempt takes the documents that are in the archive already and files
// only what is missing, instead of filing all of them a second time.
//
// The journal is the program's own SQLite database beside the registry file
// ("$ZETTORY_HOME/registry/ablage.db"), shared by every program of the user
// (WAL). What a message keeps there goes when the message is marked.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zt::engine {

// The place of a document in its message: its attachments by their index
// from 0, the main document apart.
inline constexpr std::int32_t Hauptdokument = -1;

// One document that an earlier attempt filed.
struct JournalDokument {
    std::string name;          // the attachment's name; '' for the main document
    std::int32_t id = 0;       // its archive id; 0 when it stayed in the postbox
    bool verknuepft = false;   // linked to the main document
};

// What earlier attempts filed of one message.
struct JournalStand {
    std::map<std::int32_t, JournalDokument> dokumente;  // by place; filed ones only
    bool verwiesen = false;  // the references for the further recipients are made
    bool leer() const { return dokumente.empty() && !verwiesen; }
};

// A journal that cannot be read or written.
class JournalFehler : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every operation throws JournalFehler when the journal fails.
class Ablagejournal {
public:
    virtual ~Ablagejournal() = default;
    virtual JournalStand lies(const std::string& nachricht) = 0;
    // Before a filing call: the document at this place is on its way.
    virtual void beginne(const std::string& nachricht, std::int32_t stelle, std::string_view name) = 0;
    // After it: the document at this place is filed under id. Kept on disk
    // before this returns, also across a power failure.
    virtual void abgelegt(const std::string& nachricht, std::int32_t stelle, std::int32_t id) = 0;
    // The attachments at these places are linked to the main document and,
    // with verwiesen, the references are made.
    virtual void verknuepft(const std::string& nachricht, const std::vector<std::int32_t>& stellen,
                            bool verwiesen) = 0;
    // The message is marked archived: what the journal held of it goes.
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

// Fault injection for tests: wraps another journal and fails chosen calls.
class FehlerhaftesJournal : public Ablagejournal {
public:
    enum class Op { Lies, Beginne, Abgelegt, Verknuepft, Erledigt };
    explicit FehlerhaftesJournal(std::shared_ptr<Ablagejournal> inner);

    // Fails the calls of op after `nach` calls were let through, `mal` times (-1: always).
    void brich(Op op, int nach = 0, int mal = -1);

    JournalStand lies(const std::string& nachricht) override;
    void beginne(const std::string& nachricht, std::int32_t stelle, std::string_view name) override;
    void abgelegt(const std::string& nachricht, std::int32_t stelle, std::int32_t id) override;
    void verknuepft(const std::string& nachricht, const std::vector<std::int32_t>& stellen, bool verwiesen) override;
    void erledigt(const std::string& nachricht) override;
    void neuerLauf() override { inner_->neuerLauf(); }

private:
    struct Regel {
        Op op;
        int nach;
        int mal;
        int gesehen = 0;
        int gefeuert = 0;
    };
    void pruefe(Op op);

    std::shared_ptr<Ablagejournal> inner_;
    std::vector<Regel> regeln_;
};

}  // namespace zt::engine
