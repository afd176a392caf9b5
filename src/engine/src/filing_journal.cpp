// The journal the engine uses and the one that keeps nothing.
#include "zettory/engine/filing_journal.h"

#include <optional>
#include <set>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "zettory/engine/journal_database.h"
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
// needs it and again after an operation failed: the opening's check tells
// whether the file is damaged. It reports each failure to the user once;
// one that lasts from run to run is not told again until a run went by
// without one.
class StandardJournal : public Ablagejournal {
public:
    explicit StandardJournal(JournalOptionen optionen) : optionen_(std::move(optionen)) {
        if (!optionen_.melde) optionen_.melde = meldeJournal;
    }

    JournalStand lies(const std::string& n) override { return mitDatei([&](Ablagejournal& d) { return d.lies(n); }); }
    void notiere(const std::string& n, const Nachrichtmerkmale& m, std::int32_t s, const JournalDokument& dok,
                 bool dauerhaft) override {
        mitDatei([&](Ablagejournal& d) { d.notiere(n, m, s, dok, dauerhaft); });
    }
    void verknuepft(const std::string& n, std::int32_t s) override {
        mitDatei([&](Ablagejournal& d) { d.verknuepft(n, s); });
    }
    void verwiesen(const std::string& n, std::string_view e) override {
        mitDatei([&](Ablagejournal& d) { d.verwiesen(n, e); });
    }
    void vergiss(const std::string& n, std::int32_t s) override {
        mitDatei([&](Ablagejournal& d) { d.vergiss(n, s); });
    }
    void erledigt(const std::string& n) override {
        mitDatei([&](Ablagejournal& d) { d.erledigt(n); });
    }

    void neuerLauf() override {
        if (!fehlerImLauf_) gemeldet_.clear();
        fehlerImLauf_ = false;
        beiseitegelegt_ = false;
        nichtZuOeffnen_.reset();
        if (datei_) datei_->neuerLauf();
    }

private:
    template <class Operation>
    std::invoke_result_t<Operation, Ablagejournal&> mitDatei(Operation&& op) {
        Ablagejournal& d = datei();
        try {
            return op(d);
        } catch (const JournalGesperrt& e) {
            berichte(e.what());
            throw;
        } catch (const JournalFehler& e) {
            datei_.reset();
            berichte(e.what());
            throw;
        }
    }

    Ablagejournal& datei() {
        if (datei_) return *datei_;
        // Opened once per run at most: a lock or a file that cannot be used
        // costs the run one try, not one per document.
        if (nichtZuOeffnen_) {
            if (gesperrt_) throw JournalGesperrt(*nichtZuOeffnen_);
            throw JournalFehler(*nichtZuOeffnen_);
        }
        JournalOptionen o = optionen_;
        // Made anew once per run: a new file that is damaged again in the same
        // run points to a disk that is failing, not to a file to put aside.
        o.beiseitelegen = !beiseitegelegt_;
        o.melde = [this](const std::string& text) {
            beiseitegelegt_ = true;
            berichte(text);
        };
        try {
            datei_ = dateiJournal(zt::platform::homeSubfolder("registry") / "ablage.db", std::move(o));
        } catch (const JournalGesperrt& e) {
            nichtOeffenbar(e.what(), true);
            throw;
        } catch (const JournalFehler& e) {
            nichtOeffenbar(e.what());
            throw;
        } catch (const std::runtime_error& e) {
            // The home's folder cannot be made: the journal is as good as broken.
            nichtOeffenbar(e.what());
            throw JournalFehler(e.what());
        }
        return *datei_;
    }

    void nichtOeffenbar(const std::string& text, bool gesperrt = false) {
        nichtZuOeffnen_ = text;
        gesperrt_ = gesperrt;
        berichte(text);
    }

    void berichte(const std::string& text) {
        fehlerImLauf_ = true;
        if (gemeldet_.insert(text).second) optionen_.melde(text);
    }

    JournalOptionen optionen_;
    std::shared_ptr<Ablagejournal> datei_;
    std::optional<std::string> nichtZuOeffnen_;  // why the file could not be opened in this run
    bool gesperrt_ = false;                      // because another program held its lock
    std::set<std::string> gemeldet_;             // what the user was told while the failures last
    bool fehlerImLauf_ = false;
    bool beiseitegelegt_ = false;
};

std::shared_ptr<Ablagejournal>& aktuellesJournal() {
    static std::shared_ptr<Ablagejournal> j = standardJournal();
    return j;
}

}  // namespace

std::shared_ptr<Ablagejournal> keinJournal() { return std::make_shared<KeinJournal>(); }

std::shared_ptr<Ablagejournal> standardJournal(JournalOptionen optionen) {
    return std::make_shared<StandardJournal>(std::move(optionen));
}

Ablagejournal& journal() { return *aktuellesJournal(); }

void setzeJournal(std::shared_ptr<Ablagejournal> j) {
    aktuellesJournal() = j ? std::move(j) : standardJournal();
}

}  // namespace zt::engine
