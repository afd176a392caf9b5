#pragma once
// A stand-in ELO world for one test: a professional client with a logged-on
// user, a recording Ui, scripted archive dialogs, and helpers for fault
// rules and for reading back what was filed.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "zettory/elo/elo.h"
#include "zettory/platform/automation_faults.h"
#include "zettory/platform/dialog_ports.h"
#include "zettory/platform/registry.h"
#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"
#include "zettory/standin/elo/elo_standin.h"
#include "zettory/standin/faults.h"
#include "zettory/test/recording_ui.h"
#include "zettory/test/scratch.h"

namespace zt::elo::test {

namespace se = zt::standin::elo;
using zt::automation::FaultRule;
using zt::automation::Value;

class EloTest : public zt::test::Scratch {
protected:
    void SetUp() override {
        Scratch::SetUp();
        zt::platform::setCurrentRegistry(zt::platform::memoryRegistry());
        ui = std::make_shared<zt::platform::RecordingUi>();
        zt::platform::setUi(ui);
        dialogs = std::make_shared<zt::platform::ScriptedArchiveDialogs>();
        zt::platform::setArchiveDialogs(dialogs);
        se::registerEloStandin();
        store = std::make_shared<se::EloStore>();
        store->setClient(se::Client::Professional);
        store->logOn("Anna");
        zt::standin::setCallLogEnabled(store->db(), true);
        // The flag and the keyword values are reset so that nothing set by one test carries into
        // the next.
        istProfessional = false;
        loescheIndexWerte();
    }

    void TearDown() override {
        // The store is released before the scratch directory is torn down.
        zt::platform::setArchiveDialogs(std::make_shared<zt::platform::CancellingArchiveDialogs>());
        zt::platform::setUi(std::make_shared<zt::platform::RecordingUi>());
        store.reset();
        Scratch::TearDown();
    }

    // Connects as the system does; the test fails when that does not work.
    ObjectPtr connect() {
        ObjectPtr elo;
        EXPECT_TRUE(verbindeElo(elo, true));
        return elo;
    }

    // A rule that makes member answer value (args: their display texts).
    void answer(const std::string& member, Value value, std::optional<std::vector<std::string>> args = std::nullopt,
                int after = 0, int times = -1) {
        // after and times are stored with the rule as given. Tests pass them to aim a rule at one
        // call, as the broken-off filings do with a times of 1.
        FaultRule r;
        r.member = member;
        r.args = std::move(args);
        r.action = FaultRule::Action::Return;
        r.result = std::move(value);
        r.after = after;
        r.times = times;
        zt::standin::addFaultRule(store->db(), r);
    }
    void fail(const std::string& member, std::optional<std::vector<std::string>> args = std::nullopt, int after = 0,
              int times = -1) {
        // Same as answer, but the rule throws with a fixed message instead of returning a value.
        FaultRule r;
        r.member = member;
        r.args = std::move(args);
        r.action = FaultRule::Action::Throw;
        r.message = "gestört";
        r.after = after;
        r.times = times;
        zt::standin::addFaultRule(store->db(), r);
    }

    std::vector<std::string> calls() { return zt::standin::readCallLog(store->db()); }
    bool called(const std::string& prefix) {
        // Matches a text anywhere in each logged call, so a call with its arguments, such as
        // SelectPostBoxLine(-2), can be checked by its text.
        for (const auto& c : calls())
            if (c.find(prefix) != std::string::npos) return true;
        return false;
    }

    std::filesystem::path file(const std::string& name, const std::string& content = "Inhalt") {
        auto p = tmp() / name;
        // The directory is created first, and an existing file of that name is overwritten.
        std::filesystem::create_directories(tmp());
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }

    std::shared_ptr<zt::platform::RecordingUi> ui;
    std::shared_ptr<zt::platform::ScriptedArchiveDialogs> dialogs;
    std::shared_ptr<se::EloStore> store;
};

}  // namespace zt::elo::test
