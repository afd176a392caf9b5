// Message lists, the archived mark, the move to the trash and the look-ups
// of mail items and content ids.
#include "objekt.h"
#include "zettory/common/paths.h"
#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"
#include "zettory/server/server_access.h"

using namespace zt::text::literals;

namespace zt::server {

using detail::objekt;

namespace {

Value feld(const ObjectPtr& fields, const char* name) {
    return fields->call("Item", {Value(name)}).asObject()->get("Value");
}

ObjectPtr archivVon(const ObjectPtr& account, const std::string& archiveId) {
    return objekt(account)->call("ArchiveFromID", {Value(archiveId)}).asObject();
}

// A sent message has another copy in the sent items for each BCC recipient:
// its "SRTo" names one recipient, which is a BCC recipient when it stands
// neither in the message's "To" nor in its "Cc".
void pruefeKopie(const ObjectPtr& itemFields, const ObjectPtr& entry, const std::string& msgId, bool includeMarked,
                 common::BccListHead& bcc) {
    ObjectPtr entryFields = entry->get("Fields").asObject();
    if (!includeMarked && feld(entryFields, "SymNumber").asInteger() == ArchiviertMarker) return;
    std::string srTo = feld(itemFields, "SRTo").asText();
    if (srTo.empty()) return;
    for (const char* name : {"To", "Cc"}) {
        common::MsgListHead adressen;
        std::string text;
        leseAdressen(feld(entryFields, name), adressen, text);
        bool drin = common::inMsgList(srTo, adressen.get());
        common::gibMsgListFrei(adressen);
        if (drin) return;
    }
    common::fuegeBccHinzu(srTo, bcc, msgId);
}

}  // namespace

bool sammleNachrichten(const ObjectPtr& account, const std::string& archiveId, common::MsgListHead& list,
                       common::BccListHead& bcc, bool givenArchive, bool includeMarked, std::uint32_t& counter,
                       const ObjectPtr& archive) {
    bool gesendet = archiveId == GesendeteObjekte;
    ObjectPtr items;
    std::int64_t count = 0;
    try {
        ObjectPtr a;
        if (givenArchive)
            a = archive;
        else if (gesendet)
            a = objekt(account)->call("GetSpecialArchive", {Value(GesendetArchiv)}).asObject();
        else
            a = archivVon(account, archiveId);
        if (!a) return false;
        items = a->get("AllItems").asObject();
        count = items->get("Count").asInteger();
    } catch (const automation::Failure&) {
        return false;
    }
    // New ids go to the tail; the tail is kept at hand so that a long
    // archive is listed in linear time.
    common::MsgListHead* ende = &list;
    while (*ende) ende = &(*ende)->next;
    for (std::int64_t i = 0; i < count; ++i) {
        try {
            ObjectPtr item = items->call("Item", {Value(static_cast<long long>(i))}).asObject();
            ObjectPtr fields = item->get("Fields").asObject();
            bool gueltig = true;
            try {
                gueltig = item->get("Options").asObject()->get("Validation").asInteger() != 2;
            } catch (const automation::Failure&) {
                // Options that cannot be read leave the item valid.
            }
            if (!includeMarked && feld(fields, "SymNumber").asInteger() == ArchiviertMarker) continue;
            std::string msgId = feld(fields, "FileName").asText();
            // The entry only: its attachments are the filing's matter. A
            // message whose attachments cannot be counted is listed, so that
            // its filing fails where that is reported, not passed over unseen.
            ObjectPtr entry;
            if (!findeEintrag(msgId + ".001", account, entry, common::gibVerzeichnis(msgId))) continue;
            Value itemId = item->get("_ID");
            if (itemId == entry->get("_ID")) {
                std::int64_t status = feld(fields, "Status").asInteger();
                if (status != 32 && status != 2048 && gueltig) {
                    ende = &common::haengeAn(*ende, msgId)->next;
                    ++counter;
                }
            } else if (gesendet) {
                pruefeKopie(fields, entry, msgId, includeMarked, bcc);
            }
        } catch (const automation::Failure&) {
            // Trouble with one item skips only that item.
        }
    }
    return true;
}

bool markiereArchiviert(const ObjectPtr& account, const std::string& entryId, const std::string& archiveId) {
    try {
        ObjectPtr entry = archivVon(account, archiveId)->call("GetArchiveEntryByID", {Value(entryId)}).asObject();
        entry->get("Fields").asObject()->call("Item", {Value("SymNumber")}).asObject()->put("Value",
                                                                                          Value(ArchiviertMarker));
        entry->call("Save");
        return true;
    } catch (const automation::Failure&) {
        // A failed mark leaves the message in its list for the next run.
        return false;
    }
}

bool verschiebeInPapierkorb(const ObjectPtr& account, const std::string& entryId, const std::string& archiveId,
                            bool silent) {
    try {
        ObjectPtr entry = archivVon(account, archiveId)->call("GetArchiveEntryByID", {Value(entryId)}).asObject();
        ObjectPtr papierkorb = objekt(account)->call("GetSpecialArchive", {Value(PapierkorbArchiv)}).asObject();
        entry->call("Move", {Value(papierkorb), Value(true)});
        return true;
    } catch (const automation::Failure&) {
        if (!silent) platform::ui().message("Die Nachricht konnte nicht in den Papierkorb verschoben werden!"_w);
        return false;
    }
}

void leseAdressen(const Value& addresses, common::MsgListHead& list, std::string& joined) {
    joined.clear();
    if (addresses.kind() != Value::Kind::Array) return;
    const automation::Array& a = addresses.asArray();
    long lower = a.lowerBound;
    long upper = a.upperBound();
    if (lower < 0 || lower > 65535 || upper < 0 || upper > 65535 || upper < lower) return;
    // The tail is kept at hand: up to 65536 addresses stay linear.
    common::MsgListHead* ende = &list;
    while (*ende) ende = &(*ende)->next;
    for (long i = lower; i <= upper; ++i) {
        common::TMsgList* node = common::haengeAn(*ende, "");
        ende = &node->next;
        try {
            std::string s = a.items[static_cast<std::size_t>(i - lower)].asText();
            node->value = s;
            if (!joined.empty()) joined += "; ";
            joined += s;
        } catch (const automation::Failure&) {
            // An element that cannot be read stays '' and adds nothing.
        }
    }
}

bool gibMailItem(const ObjectPtr& account, ObjectPtr& mailItem, const std::string& archiveId,
                 const std::string& itemId) {
    mailItem.reset();
    try {
        Value v = archivVon(account, archiveId)->call("ItemFromID", {Value(itemId), Value(34)});
        if (v.isEmpty()) return false;
        mailItem = v.asObject();
        return mailItem != nullptr;
    } catch (const automation::Failure&) {
        mailItem.reset();
        return false;
    }
}

CidZuordnung::CidZuordnung(ObjectPtr account, std::string msgId, const std::string& cidList)
    : account_(std::move(account)), msgId_(std::move(msgId)) {
    static constexpr std::string_view kEnde = "@@@";
    std::size_t start = 0;
    // A rest without "@@@" is no content id.
    for (std::size_t p; (p = cidList.find(kEnde, start)) != std::string::npos; start = p + kEnde.size())
        cids_.push_back(cidList.substr(start, p - start));
}

std::string CidZuordnung::sucheCid(const std::string& attachmentPath) {
    // The ids mapped so far are a prefix of the list: the first of them with
    // this name is the first of the whole list.
    if (auto it = ersterMitName_.find(attachmentPath); it != ersterMitName_.end()) return cids_[it->second];
    while (gefragt_ < cids_.size()) {
        const std::size_t i = gefragt_++;
        std::string name = bildeAb(cids_[i]);
        ersterMitName_.try_emplace(name, i);
        platform::ui().processMessages();
        if (name == attachmentPath) return cids_[i];
    }
    return {};
}

std::string CidZuordnung::bildeAb(const std::string& cid) {
    // A failed call maps the id to '' (which matches only an empty path).
    try {
        if (!itemGesucht_) {
            itemGesucht_ = true;
            gibMailItem(account_, item_, common::gibVerzeichnis(msgId_), msgId_ + ".001");
        }
        if (!bodyText_) bodyText_ = objekt(item_)->get("BodyText").asObject();
        std::vector<Value> args{Value(cid), Value("")};
        objekt(bodyText_)->callRef("_MapResourceImageEx", args);
        return args[1].asText();
    } catch (const automation::Failure&) {
        return {};
    }
}

}  // namespace zt::server
