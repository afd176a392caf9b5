#pragma once
// A server stand-in in a fresh home for each test, a recording Ui, and small
// helpers to fill the server and to break its members.
#include <memory>
#include <string>
#include <vector>

#include "zettory/common/types.h"
#include "zettory/platform/automation_faults.h"
#include "zettory/platform/ui.h"
#include "zettory/server/server_access.h"
#include "zettory/standin/faults.h"
#include "zettory/standin/server.h"
#include "zettory/standin/server_store.h"
#include "zettory/test/recording_ui.h"
#include "zettory/test/scratch.h"

namespace zt::server::test {

using automation::ObjectPtr;
using automation::Value;

class ServerTest : public zt::test::Scratch {
public:
    static std::vector<std::string> values(const common::TMsgList* list);

protected:
    void SetUp() override;
    void TearDown() override;

    standin::ServerStore& store() { return *store_; }
    platform::RecordingUi& ui() { return *ui_; }
    std::string archiveId(int special) { return store_->specialArchive(special)->id; }
    ObjectPtr logon();

    // A message delivered to the archive; returns its item id.
    std::int64_t deliver(const std::string& archive, standin::MessageIn m = {});
    std::string fileName(std::int64_t item) { return store_->item(item)->fileName; }

    // Breaks Class.Member (class may be ""): throws, or answers `result`.
    void fail(const std::string& cls, const std::string& member, int after = 0, int times = -1,
              std::optional<std::vector<std::string>> args = std::nullopt);
    void answer(const std::string& cls, const std::string& member, Value result,
                std::optional<std::vector<std::string>> args = std::nullopt);
    // The persisted call log, switched on from the start of the test.
    std::vector<std::string> calls() { return standin::readCallLog(store_->db()); }
    bool called(const std::string& prefix);

private:
    std::unique_ptr<standin::ServerStore> store_;
    std::shared_ptr<platform::RecordingUi> ui_;
};

}  // namespace zt::server::test
