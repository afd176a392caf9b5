/*
 * Wraps another Ablagejournal and forwards every call to it. Each call except neuerLauf first
 * passes pruefe, which throws JournalFehler when a rule set with brich matches.
 */
#pragma once
// A journal that fails on purpose: it wraps another journal and fails
// chosen calls.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zettory/engine/filing_journal.h"

namespace zt::engine::test {

class FehlerhaftesJournal : public Ablagejournal {
public:
    enum class Op { Lies, Notiere, Verknuepft, Verwiesen, Vergiss, Erledigt };
    // Every op that pruefe checks, so tests can fail each in turn; neuerLauf has no op.
    static constexpr Op AlleOps[] = {Op::Lies, Op::Notiere, Op::Verknuepft, Op::Verwiesen, Op::Vergiss, Op::Erledigt};

    // inner must not be null, since every call dereferences it.
    explicit FehlerhaftesJournal(std::shared_ptr<Ablagejournal> inner) : inner_(std::move(inner)) {}

    // Fails the calls of op after `nach` calls were let through, `mal` times (-1: always).
    void brich(Op op, int nach = 0, int mal = -1) { regeln_.push_back({op, nach, mal}); }

    JournalStand lies(const std::string& n) override {
        pruefe(Op::Lies);
        return inner_->lies(n);
    }
    void notiere(const std::string& n, const Nachrichtmerkmale& m, std::int32_t s, const JournalDokument& d,
                 bool dauerhaft) override {
        pruefe(Op::Notiere);
        inner_->notiere(n, m, s, d, dauerhaft);
    }
    void verknuepft(const std::string& n, std::int32_t s) override {
        pruefe(Op::Verknuepft);
        inner_->verknuepft(n, s);
    }
    void verwiesen(const std::string& n, std::string_view e) override {
        pruefe(Op::Verwiesen);
        inner_->verwiesen(n, e);
    }
    void vergiss(const std::string& n, std::int32_t s) override {
        pruefe(Op::Vergiss);
        inner_->vergiss(n, s);
    }
    void erledigt(const std::string& n) override {
        pruefe(Op::Erledigt);
        inner_->erledigt(n);
    }
    void neuerLauf() override { inner_->neuerLauf(); }

private:
    struct Regel {
        Op op;
        int nach;
        int mal;
        int gesehen = 0;
        int gefeuert = 0;
    };
    // Rules are tried in order, and each matching rule counts the call until one throws, before
    // inner sees it. With brich(Op::Notiere, 2, 1) the first two notiere calls pass and the third
    // throws. Later calls pass again, because gefeuert has reached mal.
    void pruefe(Op op) {
        for (auto& r : regeln_) {
            if (r.op != op) continue;
            if (r.gesehen++ < r.nach) continue;
            if (r.mal >= 0 && r.gefeuert >= r.mal) continue;
            ++r.gefeuert;
            throw JournalFehler("Ablagejournal gestört (Test)");
        }
    }

    std::shared_ptr<Ablagejournal> inner_;
    std::vector<Regel> regeln_;
};

}  // namespace zt::engine::test
