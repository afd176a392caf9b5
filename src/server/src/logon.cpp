// Logon, version gate, entries, attachments and the small probes.
#include <limits>

#include "objekt.h"
#include "zettory/common/markers.h"
#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"
#include "zettory/server/server_access.h"

using namespace zt::text::literals;

namespace zt::server {

using detail::objekt;

namespace {

enum class Gate { Passed, TooOld };

// Reads only what the decision needs: the minor version only at major
// version 6, the build only at 6.6.
Gate pruefeVersion(const ObjectPtr& api) {
    // Checked field by field: 5.x is refused and 7.x passes, 6.5 is refused and 6.7 passes, and
    // only 6.6 reads the build, where 169 is refused and 170 passes.
    std::int16_t major = api->get("MajorVersion").asInt16();
    if (major < 6) return Gate::TooOld;
    if (major > 6) return Gate::Passed;
    std::int16_t minor = api->get("MinorVersion").asInt16();
    if (minor < 6) return Gate::TooOld;
    if (minor > 6) return Gate::Passed;
    return api->get("VIntern").asInteger() >= 170 ? Gate::Passed : Gate::TooOld;
}

}  // namespace

bool verbindeServer(ObjectPtr& account, bool silent) {
    ObjectPtr api;
    try {
        // Without the server object nothing else can be tried; in silent mode the caller gets only
        // false.
        api = automation::createObject(ServerProgId);
    } catch (const automation::Failure&) {
        if (!silent) platform::ui().message("Es konnte nicht auf den Quorvex-Server zugegriffen werden."_w);
        return false;
    }
    try {
        api->put("LoginOptions", Value(1));
        Value logon = api->call("Logon", {automation::Omitted{}, automation::Omitted{}, automation::Omitted{},
                                          automation::Omitted{}, automation::Omitted{}, Value("AUTH")});
        // account is written here, before the marker file and the version gate, so the caller
        // keeps it even when the version is refused later.
        account = logon.asObject();
    } catch (const automation::Failure&) {
        if (!silent) platform::ui().message("Fehler bei der Anmeldung an den Quorvex-Server"_w);
        return false;
    }
    try {
        std::string root = account->get("BriselRoot").asText();
        // Ensures exactly one separator before the marker file name is appended; an empty root
        // becomes a lone backslash.
        if (root.empty() || root.back() != '\\') root += '\\';
        common::leseMarker(root + std::string(common::MarkerDatei));
    } catch (const std::exception&) {
        // The marker names are a convenience: the logon stands without them.
    }
    try {
        // A failure while reading the version fields is treated as a logon failure and shows the
        // logon message, not the version one.
        if (pruefeVersion(api) == Gate::Passed) return true;
        if (!silent)
            platform::ui().message(
                "Ihre Brisel-Version ist mit dieser Version von zettory nicht kompatibel.\n\r"
                "Bitte führen Sie ein Update auf Version 6.6 mit ServicePack 4 oder neuer durch."_w);
    } catch (const automation::Failure&) {
        if (!silent) platform::ui().message("Fehler bei der Anmeldung an den Quorvex-Server"_w);
    }
    return false;
}

bool findeEintrag(const std::string& entryId, const ObjectPtr& account, ObjectPtr& entry,
                  const std::string& archiveId) {
    // An empty archive id is refused before any server call.
    if (archiveId.empty()) return false;
    try {
        ObjectPtr archive;
        try {
            archive = objekt(account)->call("ArchiveFromID", {Value(archiveId)}).asObject();
        } catch (const automation::Failure&) {
            // GetArchive is tried only when ArchiveFromID failed. A failure there or in
            // GetArchiveEntryByID ends in false and leaves entry untouched.
            archive = objekt(account)->call("GetArchive", {Value(archiveId)}).asObject();
        }
        entry = archive->call("GetArchiveEntryByID", {Value(entryId)}).asObject();
        return true;
    } catch (const automation::Failure&) {
        return false;
    }
}

bool oeffneEintrag(const std::string& entryId, const ObjectPtr& account, ObjectPtr& entry,
                   std::uint32_t& attachmentCount, const std::string& archiveId, ObjectPtr& attachments) {
    if (!findeEintrag(entryId, account, entry, archiveId)) return false;
    try {
        ObjectPtr liste = entry->get("Attachments").asObject();
        const std::int64_t anzahl = liste->get("Count").asInteger();
        // A negative count or one above 4294967295 fails the opening, while entry stays set from
        // findeEintrag and attachments keeps its old value.
        if (anzahl < 0 || anzahl > std::numeric_limits<std::uint32_t>::max()) return false;
        attachmentCount = static_cast<std::uint32_t>(anzahl);
        attachments = std::move(liste);
        return true;
    } catch (const automation::Failure&) {
        return false;
    }
}

void gibAnhang(const ObjectPtr& attachments, std::uint32_t index, Value& attachment) {
    try {
        // An empty list fails through objekt and ends in the handler.
        attachment = Value(objekt(attachments)->call("Item", {Value(static_cast<long long>(index))}).asObject());
    } catch (const automation::Failure&) {
        attachment = Value(0);
    }
}

bool serverErreichbar(const ObjectPtr& account) {
    try {
        // An empty account answers false without a server call; otherwise any readable Description
        // counts as reachable.
        if (!account) return false;
        (void)account->get("Description").asText();
        return true;
    } catch (const automation::Failure&) {
        return false;
    }
}

void gibEingangsArchiv(const ObjectPtr& account, std::string& inboxId) {
    try {
        // An empty account or a failure anywhere in the chain leaves inboxId empty rather than
        // stale.
        inboxId = objekt(account)->call("GetSpecialArchive", {Value(EingangsArchiv)}).asObject()->get("ID").asText();
    } catch (const automation::Failure&) {
        inboxId.clear();
    }
}

void zaehleArchive(const ObjectPtr& archive, std::uint32_t& counter) {
    std::int64_t n = 0;
    try {
        n = objekt(archive)->get("Archives").asObject()->get("Count").asInteger();
        std::int64_t sum = static_cast<std::int64_t>(counter) + n;
        // A negative count, or a total past 32 bits, leaves counter as it was and skips the
        // descendants; for example, counter 4294967290 plus 10 stops here.
        if (n < 0 || sum > std::numeric_limits<std::uint32_t>::max()) return;
        counter = static_cast<std::uint32_t>(sum);
    } catch (const automation::Failure&) {
        return;
    }
    for (std::int64_t i = 0; i < n; ++i) {
        try {
            // The sub-archive list is fetched again for each index. An archive with two children
            // that have one child each adds 2, then 1 and 1, so counter grows by 4.
            ObjectPtr sub = archive->get("Archives").asObject()->call("Item", {Value(static_cast<long long>(i))}).asObject();
            zaehleArchive(sub, counter);
        } catch (const automation::Failure&) {
            // This sub-archive and its descendants are passed over.
        }
    }
}

}  // namespace zt::server
