// The journal the engine uses and the one that keeps nothing.
#include "zettory/engine/filing_journal.h"

#include <stdexcept>

#include "zettory/platform/home.h"

namespace zt::engine {

namespace {

class KeinJournal : public Ablagejournal {
public:
    JournalStand lies(const std::string&) override { return {}; }
    void notiere(const std::string&, const Nachrichtmerkmale&, std::int32_t, const JournalDokument&, bool) override {}
    void verknuepft(const std::string&, std::int32_t) override {}
    void verwiesen(const std::string&, std::string_view) override {}
    void vergiss(const std::string&, std::int32_t) override {}
    void erledigt(const std::string&) override {}
};

// The file beside the registry file, opened at the first operation that
// needs it; while it cannot be opened every operation fails.
class StandardJournal : public Ablagejournal {
public:
    JournalStand lies(const std::string& n) override { return datei().lies(n); }
    void notiere(const std::string& n, const Nachrichtmerkmale& m, std::int32_t s, const JournalDokument& d,
                 bool dauerhaft) override {
        datei().notiere(n, m, s, d, dauerhaft);
    }
    void verknuepft(const std::string& n, std::int32_t s) override { datei().verknuepft(n, s); }
    void verwiesen(const std::string& n, std::string_view e) override { datei().verwiesen(n, e); }
    void vergiss(const std::string& n, std::int32_t s) override { datei().vergiss(n, s); }
    void erledigt(const std::string& n) override { datei().erledigt(n); }

private:
    Ablagejournal& datei() {
        if (!datei_) {
            try {
                datei_ = dateiJournal(zt::platform::homeSubfolder("registry") / "ablage.db");
            } catch (const JournalFehler&) {
                throw;
            } catch (const std::runtime_error& e) {
                // The home's folder cannot be made: the journal is as good as broken.
                throw JournalFehler(e.what());
            }
        }
        return *datei_;
    }
    std::shared_ptr<Ablagejournal> datei_;
};

std::shared_ptr<Ablagejournal>& aktuellesJournal() {
    static std::shared_ptr<Ablagejournal> j = std::make_shared<StandardJournal>();
    return j;
}

}  // namespace

std::shared_ptr<Ablagejournal> keinJournal() { return std::make_shared<KeinJournal>(); }

Ablagejournal& journal() { return *aktuellesJournal(); }

void setzeJournal(std::shared_ptr<Ablagejournal> j) {
    aktuellesJournal() = j ? std::move(j) : std::make_shared<StandardJournal>();
}

}  // namespace zt::engine
