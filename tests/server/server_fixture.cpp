#include "server_fixture.h"

#include "zettory/platform/clock.h"
#include "zettory/test/recording_ui.h"

namespace zt::server::test {

void ServerTest::SetUp() {
    // Scratch comes first so that the store is created in the fresh home.
    Scratch::SetUp();
    store_ = std::make_unique<standin::ServerStore>();
    standin::setCallLogEnabled(store_->db(), true);
    standin::registerServerStandin();
    ui_ = std::make_shared<platform::RecordingUi>();
    platform::setUi(ui_);
    // MarkerListe is process-wide, so it is cleared to keep marks from one test out of the next.
    common::MarkerListe.clear();
}

void ServerTest::TearDown() {
    platform::setUi(nullptr);
    // Clears any FixedClock a test installed, so later tests run with the default clock.
    platform::setClock(nullptr);
    store_.reset();
    Scratch::TearDown();
}

ObjectPtr ServerTest::logon() {
    ObjectPtr account;
    EXPECT_TRUE(verbindeServer(account, true));
    return account;
}

std::int64_t ServerTest::deliver(const std::string& archive, standin::MessageIn m) {
    // Every message gets a status time unless the test sets its own.
    if (m.statusTime.empty()) m.statusTime = "14.12.2026 09:30:00";
    return store_->deliver(archive, m);
}

void ServerTest::fail(const std::string& cls, const std::string& member, int after, int times,
                      std::optional<std::vector<std::string>> args) {
    automation::FaultRule r;
    r.className = cls;
    r.member = member;
    r.after = after;
    r.times = times;
    r.args = std::move(args);
    r.message = "kaputt";
    standin::addFaultRule(store_->db(), r);
}

void ServerTest::answer(const std::string& cls, const std::string& member, Value result,
                        std::optional<std::vector<std::string>> args) {
    automation::FaultRule r;
    r.className = cls;
    r.member = member;
    // Return makes the member answer result instead of throwing.
    r.action = automation::FaultRule::Action::Return;
    r.result = std::move(result);
    r.args = std::move(args);
    standin::addFaultRule(store_->db(), r);
}

bool ServerTest::called(const std::string& prefix) {
    for (const auto& c : calls())
        if (c.rfind(prefix, 0) == 0) return true;
    return false;
}

std::vector<std::string> ServerTest::values(const common::TMsgList* list) {
    std::vector<std::string> out;
    for (; list; list = list->next.get()) out.push_back(list->value);
    return out;
}

}  // namespace zt::server::test
