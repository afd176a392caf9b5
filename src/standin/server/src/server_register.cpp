#include <atomic>
#include <chrono>

#include "server_objects.h"
#include "zettory/common/client_library.h"
#include "zettory/platform/automation_faults.h"
#include "zettory/platform/files.h"
#include "zettory/platform/home.h"
#include "zettory/platform/text.h"
#include "zettory/standin/faults.h"
#include "zettory/standin/server.h"
#include "zettory/standin/server_mime.h"

using namespace zt::text::literals;

namespace zt::standin {

using automation::AutomationError;
using automation::ObjectPtr;

namespace {

ObjectPtr createApi() {
    auto store = std::make_shared<ServerStore>();
    auto policy = std::make_shared<StoredFaultPolicy>(store->shared());
    if (store->setting("installed") != "1")
        throw AutomationError("Die Klasse "_w + std::string(kServerProgId) + " ist nicht registriert."_w);
    if (auto rule = policy->check("API", "CreateObject", {}))
        throw AutomationError(rule->message.empty() ? "Das Objekt konnte nicht erzeugt werden."_w : rule->message);
    auto log = std::make_shared<StoredCallLog>(store->shared());
    return automation::withFaults(makeServerApi(store), policy, log);
}

}  // namespace

namespace {

// The library's export folder. Each program writes into a private folder of
// its own below it, marked and locked as the program's temporary folders are:
// a program killed between the export and the caller's move leaves the whole
// message there, and only such a folder is ever taken for left behind.
std::filesystem::path exportFolder() { return platform::homeSubfolderPath("server") / "eml"; }

}  // namespace

void registerServerStandin() {
    // What killed programs left in the export folder goes at the next start.
    platform::removeStaleTempFolders(exportFolder());
    automation::registerProvider(kServerProgId, createApi);
    ServerStore store;
    if (store.setting("clientlib") == "1")
        common::setzeEmlFromMailItem(emlFromMailItem);
    else
        common::setzeEmlFromMailItem({});
}

std::optional<std::filesystem::path> emlFromMailItem(const ObjectPtr& mailItem) {
    try {
        auto store = std::make_shared<ServerStore>();
        if (store->setting("clientlib") != "1") return std::nullopt;
        StoredFaultPolicy policy(store->shared());
        if (auto rule = policy.check("bsapi32", "BSEmlFromMailItem", {})) {
            if (rule->action == automation::FaultRule::Action::Hang) automation::hangForever();
            if (rule->action == automation::FaultRule::Action::Throw || !rule->result.asBool()) return std::nullopt;
        }
        if (!mailItem) return std::nullopt;
        std::int64_t id = mailItem->get("_ID").asInteger();
        auto row = store->itemRef(id);
        if (row && row->kind == ItemKind::Copy) row = store->itemRef(row->message);
        if (!row || row->kind != ItemKind::Message) return std::nullopt;
        const auto attachments = store->attachments(row->id);
        // The library writes below its own folder; the caller moves the file.
        if (platform::files().createFolders(exportFolder())) return std::nullopt;
        std::error_code notCreated;
        const auto folder = platform::programTempFolder(exportFolder(), notCreated);
        if (!folder) return std::nullopt;
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 1000; ++attempt) {
            auto file = *folder / ("mail" + std::to_string(row->id) + "-" + std::to_string(++counter) + ".eml");
            // The buffer the library fills holds 260 characters.
            if (file.string().size() >= 260) return std::nullopt;
            // Written from the stored parts as it is encoded, never whole.
            auto ec = platform::files().createNewInPieces(file, [&](const platform::Files::Sink& sink) {
                return writeEml(*store, *row, attachments, sink) ? std::error_code()
                                                                 : std::make_error_code(std::errc::io_error);
            });
            if (!ec) return file;
            if (ec != std::errc::file_exists) return std::nullopt;
        }
        return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace zt::standin
