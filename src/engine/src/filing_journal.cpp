// The journal the engine uses, the one that keeps nothing, and the one that
// fails on purpose.
#include "zettory/engine/filing_journal.h"

#include <exception>

#include "zettory/platform/home.h"

namespace zt::engine {

namespace {

class KeinJournal : public Ablagejournal {
public:
    JournalStand lies(const std::string&) override { return {}; }
    void beginne(const std::string&, std::int32_t, std::string_view) override {}
    void abgelegt(const std::string&, std::int32_t, std::int32_t) override {}
    void verknuepft(const std::string&, const std::vector<std::int32_t>&, bool) override {}
    void erledigt(const std::string&) override {}
};

// The file beside the registry file, opened at the first operation that
// needs it; while it cannot be opened every operation fails.
class StandardJournal : public Ablagejournal {
public:
    JournalStand lies(const std::string& n) override { return datei().lies(n); }
    void beginne(const std::string& n, std::int32_t s, std::string_view name) override { datei().beginne(n, s, name); }
    void abgelegt(const std::string& n, std::int32_t s, std::int32_t id) override { datei().abgelegt(n, s, id); }
    void verknuepft(const std::string& n, const std::vector<std::int32_t>& s, bool v) override {
        datei().verknuepft(n, s, v);
    }
    void erledigt(const std::string& n) override { datei().erledigt(n); }

private:
    Ablagejournal& datei() {
        if (!datei_) {
            try {
                datei_ = dateiJournal(zt::platform::homeSubfolder("registry") / "ablage.db");
            } catch (const JournalFehler&) {
                throw;
            } catch (const std::exception& e) {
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

FehlerhaftesJournal::FehlerhaftesJournal(std::shared_ptr<Ablagejournal> inner) : inner_(std::move(inner)) {}

void FehlerhaftesJournal::brich(Op op, int nach, int mal) { regeln_.push_back({op, nach, mal}); }

void FehlerhaftesJournal::pruefe(Op op) {
    for (auto& r : regeln_) {
        if (r.op != op) continue;
        if (r.gesehen++ < r.nach) continue;
        if (r.mal >= 0 && r.gefeuert >= r.mal) continue;
        ++r.gefeuert;
        throw JournalFehler("Ablagejournal gestört (Test)");
    }
}

JournalStand FehlerhaftesJournal::lies(const std::string& n) {
    pruefe(Op::Lies);
    return inner_->lies(n);
}
void FehlerhaftesJournal::beginne(const std::string& n, std::int32_t s, std::string_view name) {
    pruefe(Op::Beginne);
    inner_->beginne(n, s, name);
}
void FehlerhaftesJournal::abgelegt(const std::string& n, std::int32_t s, std::int32_t id) {
    pruefe(Op::Abgelegt);
    inner_->abgelegt(n, s, id);
}
void FehlerhaftesJournal::verknuepft(const std::string& n, const std::vector<std::int32_t>& s, bool v) {
    pruefe(Op::Verknuepft);
    inner_->verknuepft(n, s, v);
}
void FehlerhaftesJournal::erledigt(const std::string& n) {
    pruefe(Op::Erledigt);
    inner_->erledigt(n);
}

}  // namespace zt::engine
