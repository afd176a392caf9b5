// The automation objects of the server stand-in. Every object reads the
// state afresh at each access, so several programs see each other's changes.
#include <map>
#include <memory>

#include "server_objects.h"
#include "zettory/platform/clock.h"
#include "zettory/platform/files.h"
#include "zettory/platform/paths.h"
#include "zettory/platform/text.h"

using namespace zt::text::literals;

namespace zt::standin {

using automation::AutomationError;
using automation::DispatchObject;
using automation::InvokeKind;
using automation::ObjectPtr;
using automation::Value;

namespace {

using Store = std::shared_ptr<ServerStore>;

// Throws an AutomationError carrying the given text. It is marked noreturn, so read() and similar
// members may end on a call to it without a return statement.
[[noreturn]] void refuse(const std::string& w1252) { throw AutomationError(w1252); }

// Runs a store operation and turns its failures into automation errors.
template <typename F>
auto guarded(F&& f) -> decltype(f()) {
    // Only a DatabaseError is turned into an AutomationError; any other exception from f passes
    // through unchanged. The return type is f's own, so callers that need no result return 0 from
    // their lambda.
    try {
        return f();
    } catch (const DatabaseError& e) {
        throw AutomationError(e.what());
    }
}

// Yields an integer only when the whole text parses. For example, "12" gives 12, while "12a" stops
// with used at 2 and so yields the text "12a". An empty text makes stoll throw, and the empty text
// is returned.
Value numberOrText(const std::string& s) {
    try {
        std::size_t used = 0;
        long long v = std::stoll(s, &used);
        // stoll skips leading blanks and counts them in used, so " 5" has used 2 equal to its size
        // and yields 5.
        if (used == s.size()) return Value(v);
    } catch (const std::exception&) {
        // No number (or one too large): the text itself.
    }
    return Value(s);
}

// Reads the "ID" property of whatever object the caller passed and uses it as the archive
// identifier. Save, Move and IsEqual all compare or look up archives through this text.
std::string archiveIdOf(const Value& v) {
    ObjectPtr o = v.asObject();
    return o->get("ID").asText();
}

// Splits a newline-joined list into a zero-based array. "a\nb" gives two items, and "a\n" gives
// "a" and an empty item. An empty string gives an empty array, not one empty item.
automation::Array addressArray(const std::string& joined) {
    automation::Array a;
    a.lowerBound = 0;
    if (joined.empty()) return a;
    std::size_t start = 0;
    for (;;) {
        std::size_t p = joined.find('\n', start);
        // When no newline is left, npos as the length takes the rest of the string.
        a.items.emplace_back(joined.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) break;
        start = p + 1;
    }
    return a;
}

// An empty stored text becomes the empty Value. Text that parseGermanDateTime rejects is handed
// back as text, so an unparsable date still reads.
Value dateValue(const std::string& s) {
    if (s.empty()) return Value();
    auto d = platform::parseGermanDateTime(s);
    if (!d) return Value(s);
    return Value(*d);
}

// Field writes wait for the entry's Save, as with the real server.
struct Pending {
    // Keys are lower-cased, so writes through "Subject" and "SUBJECT" land in one slot, and a
    // later write replaces an earlier one. The map is shared by every FieldObject of one item and
    // by the Save that drains it.
    std::map<std::string, Value> values;  // by lower-case field name
};

using Snapshot = std::shared_ptr<const ItemRow>;

// One named field of one item. Reads look first at the pending writes, then at the listing
// snapshot or a fresh store row. Writes only ever go into the shared Pending map.
class FieldObject : public DispatchObject {
public:
    // The name keeps the caller's spelling for the Name property. Case folding happens on each
    // read and write instead.
    FieldObject(Store store, std::int64_t item, std::string name, std::shared_ptr<Pending> pending, Snapshot snap)
        : store_(std::move(store)), item_(item), name_(std::move(name)), pending_(std::move(pending)),
          snap_(std::move(snap)) {
        property("Value", [this] { return read(); }, [this](const Value& v) { write(v); });
        property("Name", [this] { return Value(name_); });
    }
    std::string className() const override { return "Field"; }

private:
    // The order is: pending write, then the item's own columns, then the message columns. A copy
    // takes its message columns from its original message.
    Value read() {
        std::string key = text::asciiLower(name_);
        // A pending write wins over everything else, so a field written and read back before Save
        // shows the written value.
        if (auto it = pending_->values.find(key); it != pending_->values.end()) return it->second;
        // A listing's row holds the item's own fields; the message's are
        // read when asked for. Rows are shared, never copied: a message's
        // texts can be long.
        const bool ownField = key == "srto" || key == "status" || key == "symnumber" || key == "filename";
        // For example, with a listingOnly snapshot, "status" is answered from the snapshot while
        // "subject" reads the store. With a full snapshot both come from it, and with no snapshot
        // both read the store.
        Snapshot row =
            snap_ && (!snap_->listingOnly || ownField) ? snap_ : guarded([&] { return store_->itemRef(item_); });
        // A null row means the item no longer exists in the store.
        if (!row) refuse("Den Eintrag gibt es nicht mehr."_w);
        const ItemRow& own = *row;
        // These four columns come from the item's own row, even when the item is a copy.
        if (key == "srto") return Value(own.srTo);
        if (key == "status") return Value(own.status);
        if (key == "symnumber") return Value(own.symNumber);
        if (key == "filename") return Value(own.fileName);
        Snapshot original;
        // For a copy, the row named by own.message is read. If that lookup yields nothing, the
        // copy's own row answers the message columns.
        if (own.kind == ItemKind::Copy) original = guarded([&] { return store_->itemRef(own.message); });
        const ItemRow& msg = original ? *original : own;
        if (key == "subject") return Value(msg.subject);
        if (key == "srfrom") return Value(msg.srFrom);
        if (key == "routingid") return Value(msg.routingId);
        // To and Cc are returned as arrays built from their newline-joined text.
        if (key == "to") return Value(addressArray(msg.to));
        if (key == "cc") return Value(addressArray(msg.cc));
        // The long texts are read for this one value, never kept beside it.
        if (key == "content") return Value(toServerContent(guarded([&] { return store_->itemText(msg.id, ItemText::Content); })));
        if (key == "html") return Value(guarded([&] { return store_->itemText(msg.id, ItemText::Html); }));
        if (key == "statustime") return Value(msg.statusTime);
        if (key == "comment") return Value(msg.comment);
        // Any other field name is refused.
        refuse("Unbekanntes Feld: "_w + name_);
    }
    // Only four fields accept writes. The value is converted when written: integers for symnumber
    // and status, text for subject and comment. EntryObject's Save relies on exactly this split.
    void write(const Value& v) {
        std::string key = text::asciiLower(name_);
        if (key == "symnumber" || key == "status") {
            pending_->values[key] = Value(v.asInteger());
        } else if (key == "subject" || key == "comment") {
            pending_->values[key] = Value(v.asText());
        } else {
            // Readable fields such as srto or to also land here and are refused.
            refuse("Das Feld ist schreibgeschützt: "_w + name_);
        }
    }

    Store store_;
    std::int64_t item_;
    std::string name_;
    // Shared with the owning ItemObject or EntryObject, so writes made here reach that owner's
    // Save.
    std::shared_ptr<Pending> pending_;
    // The listing row the item was handed out with. It is null when the item did not come from a
    // listing.
    Snapshot snap_;
};

// Item(name) creates a new FieldObject on every call. They all share one Pending map and one
// snapshot, so a write through one field object is seen through another. The name is not checked
// here; an unknown name fails only on its first read or write.
class FieldsObject : public DispatchObject {
public:
    FieldsObject(Store store, std::int64_t item, std::shared_ptr<Pending> pending, Snapshot snap = {})
        : store_(std::move(store)), item_(item), pending_(std::move(pending)), snap_(std::move(snap)) {
        method("Item", [this](std::vector<Value>& args) -> Value {
            std::string name = arg(args, 0).asText();
            return Value(ObjectPtr(std::make_shared<FieldObject>(store_, item_, name, pending_, snap_)));
        });
    }
    std::string className() const override { return "Fields"; }

private:
    Store store_;
    std::int64_t item_;
    std::shared_ptr<Pending> pending_;
    Snapshot snap_;
};

// Count and Item(i), with i from 0, over a snapshot of ids taken when the
// collection was handed out: a listing walks it in linear time.
class CollectionObject : public DispatchObject {
public:
    using Make = std::function<ObjectPtr(std::int64_t)>;
    // make_ builds the element for an id on each Item call, so two calls to Item(0) return two
    // distinct objects.
    CollectionObject(std::string cls, std::vector<std::int64_t> ids, Make make)
        : cls_(std::move(cls)), ids_(std::move(ids)), make_(std::move(make)) {
        property("Count", [this] { return Value(static_cast<long long>(ids_.size())); });
        method("Item", [this](std::vector<Value>& args) -> Value {
            std::int64_t i = arg(args, 0).asInteger();
            // Indices run from 0 to Count-1. With three ids, Item(2) returns the third element,
            // while Item(3) and Item(-1) are refused.
            if (i < 0 || i >= static_cast<std::int64_t>(ids_.size()))
                refuse("Index außerhalb des gültigen Bereichs: "_w + std::to_string(i));
            return Value(make_(ids_[static_cast<std::size_t>(i)]));
        });
    }
    std::string className() const override { return cls_; }

private:
    std::string cls_;
    std::vector<std::int64_t> ids_;
    Make make_;
};

// FileName, Flags and _Path answer from the row copied when the attachment collection was made.
// Only CopyOut goes back to the store.
class AttachmentObject : public DispatchObject {
public:
    AttachmentObject(Store store, AttachmentRow row) : store_(std::move(store)), row_(std::move(row)) {
        property("FileName", [this] { return Value(row_.fileName); });
        property("Flags", [this] { return Value(row_.flags); });
        property("_Path", [this] { return Value(row_.path); });
        method("CopyOut", [this](std::vector<Value>& args) -> Value {
            copyOut(arg(args, 0), arg(args, 1));
            return Value();
        });
    }
    std::string className() const override { return "Attachment"; }

private:
    // Accepts either a path Value or text. Text is converted to UTF-8 before it becomes a path.
    static std::filesystem::path local(const Value& v) {
        if (v.kind() == Value::Kind::Path) return v.asPath().path;
        return std::filesystem::path(text::toUtf8(v.asText()));
    }
    void copyOut(const Value& folderArg, const Value& nameArg) {
        std::filesystem::path folder = local(folderArg);
        // The name goes through the same conversion, so a path-valued name is checked by the same
        // separator rules.
        std::string name = local(nameArg).string();
        // The server writes one file into the folder it was given, never
        // elsewhere: a name with a separator is refused.
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
            name.find('\\') != std::string::npos)
            refuse("Ungültiger Dateiname für CopyOut: "_w + text::fromUtf8Lossy(name));
        // localJoin yielding an empty path is treated as an unusable target folder.
        std::filesystem::path target = platform::localJoin(folder, name);
        if (target.empty()) refuse("Ungültiger Zielordner für CopyOut."_w);
        // Piece by piece: an attachment of any size costs one piece of memory.
        auto pieces = guarded([&] { return store_->attachmentPieces(row_.id); });
        if (!pieces) refuse("Den Anhang gibt es nicht mehr."_w);
        // Each piece is pulled through guarded, so a store failure while reading pieces surfaces
        // as an AutomationError.
        auto ec = platform::files().writeFileInPieces(target, [&] { return guarded([&] { return pieces->next(); }); });
        // A write error is reported with the system's message text.
        if (ec) refuse("Der Anhang kann nicht geschrieben werden: "_w + text::fromUtf8Lossy(ec.message()));
    }

    Store store_;
    AttachmentRow row_;
};

// The fields of a task not yet saved. It is shared by the ItemObject and by every Options,
// BodyText and Recipients object handed out from it, so values set through any of them are saved
// together.
struct TaskDraft {
    TaskIn task;
};

// With a draft, it answers from the draft and accepts a Priority write. For a saved item it reads
// the store and refuses writes.
class OptionsObject : public DispatchObject {
public:
    OptionsObject(Store store, std::int64_t item, std::shared_ptr<TaskDraft> draft, Snapshot snap = {})
        : store_(std::move(store)), item_(item), draft_(std::move(draft)), snap_(std::move(snap)) {
        property("Validation", [this]() -> Value {
            // A draft always reports a validation of 0.
            if (draft_) return Value(0);
            // An item of a listing answers from the listing's row.
            Snapshot row = snap_ ? snap_ : guarded([&] { return store_->itemRef(item_); });
            if (!row) refuse("Den Eintrag gibt es nicht mehr."_w);
            // A row whose validation is empty cannot answer this property and is refused.
            if (!row->validation) refuse("Die Optionen des Eintrags sind nicht lesbar."_w);
            return Value(*row->validation);
        });
        property(
            "Priority",
            [this]() -> Value {
                if (draft_) return Value(draft_->task.priority);
                // Priority of a saved item always reads the store, never the snapshot. A missing
                // item reads as 0 here instead of raising an error.
                auto row = guarded([&] { return store_->itemRef(item_); });
                return Value(row ? row->priority : 0);
            },
            [this](const Value& v) {
                if (!draft_) refuse("Die Priorität gespeicherter Einträge ist schreibgeschützt."_w);
                // The written value is converted with asByte.
                draft_->task.priority = v.asByte();
            });
    }
    std::string className() const override { return "Options"; }

private:
    Store store_;
    std::int64_t item_;
    std::shared_ptr<TaskDraft> draft_;
    Snapshot snap_;
};

class BodyTextObject : public DispatchObject {
public:
    // Texts of a saved item are read from the store on every access. Only a draft accepts a
    // PlainText write.
    BodyTextObject(Store store, std::int64_t item, std::shared_ptr<TaskDraft> draft)
        : store_(std::move(store)), item_(item), draft_(std::move(draft)) {
        property(
            "PlainText",
            [this]() -> Value {
                if (draft_) return Value(draft_->task.body);
                // The message is resolved on every read, so a copy shows its original message's
                // content, as stored, without toServerContent.
                const std::int64_t m = message()->id;
                return Value(guarded([&] { return store_->itemText(m, ItemText::Content); }));
            },
            [this](const Value& v) {
                if (!draft_) refuse("Der Text gespeicherter Einträge ist schreibgeschützt."_w);
                draft_->task.body = v.asText();
            });
        // Looks up the file path stored for a content ID of the message and places it in the
        // second argument, then returns true. An unknown content ID is refused.
        method("_MapResourceImageEx", [this](std::vector<Value>& args) -> Value {
            std::string cid = arg(args, 0).asText();
            const std::int64_t m = message()->id;
            auto path = guarded([&] { return store_->contentIdPath(m, cid); });
            if (!path) refuse("Keine Ressource zur Content-ID "_w + cid);
            // Ensures index 1 exists when the caller passed only the content ID.
            if (args.size() < 2) args.resize(2);
            args[1] = Value(*path);
            return Value(true);
        });
    }
    std::string className() const override { return "BodyText"; }

private:
    // For a copy, returns the original message's row. If that row is missing, it falls back to the
    // copy's own row, while a missing item itself is refused.
    Snapshot message() {
        auto row = guarded([&] { return store_->itemRef(item_); });
        if (!row) refuse("Den Eintrag gibt es nicht mehr."_w);
        if (row->kind == ItemKind::Copy) {
            if (auto m = guarded([&] { return store_->itemRef(row->message); })) return m;
        }
        return row;
    }

    Store store_;
    std::int64_t item_;
    std::shared_ptr<TaskDraft> draft_;
};

class RecipientsObject : public DispatchObject {
public:
    // Add works only on a draft. Count answers from the draft's list or, for a saved item, from
    // the store's recipients.
    RecipientsObject(Store store, std::int64_t item, std::shared_ptr<TaskDraft> draft)
        : store_(std::move(store)), item_(item), draft_(std::move(draft)) {
        method("Add", [this](std::vector<Value>& args) -> Value {
            if (!draft_) refuse("Empfänger gespeicherter Einträge sind schreibgeschützt."_w);
            // Both arguments are read as text and appended in call order; duplicates are kept.
            draft_->task.recipients.emplace_back(arg(args, 0).asText(), arg(args, 1).asText());
            return Value();
        });
        property("Count", [this]() -> Value {
            if (draft_) return Value(static_cast<long long>(draft_->task.recipients.size()));
            return Value(static_cast<long long>(store_->recipients(item_).size()));
        });
    }
    std::string className() const override { return "Recipients"; }

private:
    Store store_;
    std::int64_t item_;
    std::shared_ptr<TaskDraft> draft_;
};

class UserObject : public DispatchObject {
public:
    explicit UserObject(Store store) : store_(std::move(store)) {
        // Name and MailAddress read the "user" and "mail" settings on every access, so changes by
        // other programs show at once.
        property("Name", [this] { return Value(store_->setting("user")); });
        property("MailAddress", [this] { return Value(store_->setting("mail")); });
    }
    std::string className() const override { return "User"; }

private:
    Store store_;
};

// Declared ahead so the collection factories and lookups inside ArchiveObject can build archives
// and entries.
ObjectPtr makeArchive(Store store, std::int64_t key);
ObjectPtr makeEntry(Store store, std::int64_t id);

// An item of an archive: a message, another copy of a stored message, a task,
// or a new task not yet saved (a draft).
class ItemObject : public DispatchObject {
public:
    // An item handed out by a collection shows its fields as they were when
    // the collection was read (snap); the entry of the message reads afresh.
    ItemObject(Store store, std::int64_t id, std::shared_ptr<TaskDraft> draft = {}, Snapshot snap = {})
        : store_(std::move(store)), id_(id), draft_(std::move(draft)), pending_(std::make_shared<Pending>()),
          snap_(std::move(snap)) {
        // Fields is refused on a draft. Each call creates a new FieldsObject over this item's
        // pending map and snapshot.
        method("Fields", [this](std::vector<Value>&) -> Value {
            needSaved();
            return Value(ObjectPtr(std::make_shared<FieldsObject>(store_, id_, pending_, snap_)));
        });
        // Options, BodyText and Recipients also work on a draft. Each gets its own copy of the
        // draft pointer, so objects handed out before Save keep that draft after Save resets
        // draft_.
        method("Options", [this](std::vector<Value>&) -> Value {
            return Value(ObjectPtr(std::make_shared<OptionsObject>(store_, id_, draft_, snap_)));
        });
        method("BodyText", [this](std::vector<Value>&) -> Value {
            return Value(ObjectPtr(std::make_shared<BodyTextObject>(store_, id_, draft_)));
        });
        method("Recipients", [this](std::vector<Value>&) -> Value {
            return Value(ObjectPtr(std::make_shared<RecipientsObject>(store_, id_, draft_)));
        });
        // _ID is refused on a draft, because id_ stays 0 until Save assigns the stored id.
        property("_ID", [this] {
            needSaved();
            return Value(static_cast<long long>(id_));
        });
        property("FileName", [this] {
            needSaved();
            // fileName is one of a listing row's own columns, so a snapshot answers it even when
            // listingOnly is set.
            return Value(snap_ ? snap_->fileName : row().fileName);
        });
        // Each call registers one property. It reads the draft while there is one and the stored
        // row afterwards, and it accepts writes only on a draft.
        taskText("Subject", &TaskIn::subject, &ItemRow::subject);
        taskText("Location", &TaskIn::location, &ItemRow::location);
        taskDate("StartTime", &TaskIn::startTime, &ItemRow::startTime);
        taskDate("StopTime", &TaskIn::stopTime, &ItemRow::stopTime);
        property(
            "Reminder", [this] { return Value(draft_ ? draft_->task.reminder : row().reminder); },
            [this](const Value& v) {
                needDraft();
                // The reminder is converted with asInt32 and kept in the draft until Save.
                draft_->task.reminder = v.asInt32();
            });
        // Save adds the draft as a task to the archive named by the argument's ID, keeps the new
        // id, and drops the draft so the object behaves as a saved item. If addTask throws, the
        // assignment never happens, so the draft and id_ 0 remain. A second Save is refused by
        // needDraft.
        method("Save", [this](std::vector<Value>& args) -> Value {
            needDraft();
            std::string archive = archiveIdOf(arg(args, 0));
            id_ = guarded([&] { return store_->addTask(archive, draft_->task); });
            draft_.reset();
            return Value();
        });
    }
    std::string className() const override { return "Item"; }
    

private:
    void needSaved() const {
        if (draft_) refuse("Der Eintrag ist noch nicht gespeichert."_w);
    }
    void needDraft() const {
        if (!draft_) refuse("Gespeicherte Einträge können hier nicht geändert werden."_w);
    }
    // A full snapshot is used when present. Otherwise the store is read and the row is kept in
    // read_, so the returned reference stays valid after return. The next row() call replaces it,
    // so a reference must not be held across a second call.
    const ItemRow& row() {
        needSaved();
        if (snap_ && !snap_->listingOnly) return *snap_;
        read_ = guarded([&] { return store_->itemRef(id_); });
        if (!read_) refuse("Den Eintrag gibt es nicht mehr."_w);
        return *read_;
    }
    // The member pointers choose which draft field and which row column a property uses. The
    // lambdas capture them by value because they outlive this call.
    void taskText(const char* name, std::string TaskIn::*draftField, std::string ItemRow::*rowField) {
        property(
            name, [this, draftField, rowField] { return Value(draft_ ? draft_->task.*draftField : row().*rowField); },
            [this, draftField](const Value& v) {
                needDraft();
                draft_->task.*draftField = v.asText();
            });
    }
    // Reads pass through dateValue, and writes are stored as text formatted by
    // formatGermanDateTime. A draft therefore reads back through the same parse as a stored row.
    void taskDate(const char* name, std::string TaskIn::*draftField, std::string ItemRow::*rowField) {
        property(
            name, [this, draftField, rowField] { return dateValue(draft_ ? draft_->task.*draftField : row().*rowField); },
            [this, draftField](const Value& v) {
                needDraft();
                draft_->task.*draftField = platform::formatGermanDateTime(v.asDate());
            });
    }

    Store store_;
    std::int64_t id_;
    std::shared_ptr<TaskDraft> draft_;
    std::shared_ptr<Pending> pending_;
    Snapshot snap_;
    // Keeps alive the row whose reference row() last returned.
    Snapshot read_;  // the row read last
};

// An entry always reads the store, with no snapshot. Its field writes wait in its own Pending map
// until Save, and Move changes its archive directly.
class EntryObject : public DispatchObject {
public:
    EntryObject(Store store, std::int64_t id)
        : store_(std::move(store)), id_(id), pending_(std::make_shared<Pending>()) {
        method("Fields", [this](std::vector<Value>&) -> Value {
            return Value(ObjectPtr(std::make_shared<FieldsObject>(store_, id_, pending_)));
        });
        // Type reads the row afresh on each access and is refused once the item is gone.
        property("Type", [this] { return Value(row()->type); });
        property("_ID", [this] { return Value(static_cast<long long>(id_)); });
        // Attachment rows are read once, when the collection is made. The id-to-row map is held by
        // the factory lambda, so it lives as long as the collection does.
        method("Attachments", [this](std::vector<Value>&) -> Value {
            auto rows = guarded([&] { return store_->attachments(id_); });
            std::vector<std::int64_t> ids;
            auto byId = std::make_shared<std::map<std::int64_t, AttachmentRow>>();
            for (auto& r : rows) {
                ids.push_back(r.id);
                (*byId)[r.id] = r;
            }
            Store st = store_;
            return Value(ObjectPtr(std::make_shared<CollectionObject>(
                "Attachments", std::move(ids),
                [st, byId](std::int64_t a) -> ObjectPtr { return std::make_shared<AttachmentObject>(st, byId->at(a)); })));
        });
        // Pending values are split by key into integers (symnumber, status) and texts, matching
        // the types write() stored. The map is cleared only after saveFields returns, so if the
        // store fails the writes stay pending for another Save. With nothing pending, saveFields
        // is still called with two empty lists.
        method("Save", [this](std::vector<Value>&) -> Value {
            std::vector<std::pair<std::string, std::string>> texts;
            std::vector<std::pair<std::string, std::int64_t>> ints;
            for (const auto& [name, v] : pending_->values) {
                if (name == "symnumber" || name == "status")
                    ints.emplace_back(name, v.asInteger());
                else
                    texts.emplace_back(name, v.asText());
            }
            // The lambda returns 0 only because guarded needs a result type.
            guarded([&] {
                store_->saveFields(id_, texts, ints);
                return 0;
            });
            pending_->values.clear();
            return Value();
        });
        // The target archive is looked up by the ID of the argument object.
        method("Move", [this](std::vector<Value>& args) -> Value {
            std::string target = archiveIdOf(arg(args, 0));
            guarded([&] {
                auto a = store_->archiveById(target);
                // A missing target is thrown as a DatabaseError inside guarded, so it reaches the
                // caller as an AutomationError like any store failure.
                if (!a) throw DatabaseError("Das Zielarchiv gibt es nicht."_w);
                store_->moveItem(id_, a->key);
                return 0;
            });
            return Value();
        });
    }
    std::string className() const override { return "Entry"; }

private:
    Snapshot row() {
        auto r = guarded([&] { return store_->itemRef(id_); });
        if (!r) refuse("Den Eintrag gibt es nicht mehr."_w);
        return r;
    }

    Store store_;
    std::int64_t id_;
    std::shared_ptr<Pending> pending_;
};

// The archive is held by key only. Each ID, DisplayName or IsEqual access reads its row again, so
// a deleted archive fails on its next use.
class ArchiveObject : public DispatchObject {
public:
    ArchiveObject(Store store, std::int64_t key) : store_(std::move(store)), key_(key) {
        property("ID", [this] { return Value(row().id); });
        property("DisplayName", [this] { return Value(row().name); });
        // AllItems lists every item. MailItems lists the tasks only when this archive is the
        // special tasks archive, and otherwise lists the same as AllItems.
        method("AllItems", [this](std::vector<Value>&) -> Value { return itemCollection(false); });
        method("MailItems", [this](std::vector<Value>&) -> Value {
            // The tasks archive's mail items are its tasks, and nothing else.
            return itemCollection(row().special == kTasks);
        });
        method("Archives", [this](std::vector<Value>&) -> Value {
            // Subarchive keys are taken once. Each Item call then builds a fresh ArchiveObject,
            // which fails on use if that archive is gone by then.
            auto keys = guarded([&] { return store_->subArchives(key_); });
            Store st = store_;
            return Value(ObjectPtr(std::make_shared<CollectionObject>(
                "Archives", std::move(keys), [st](std::int64_t k) { return makeArchive(st, k); })));
        });
        // Looks up a message by file name within this archive and returns an Entry. An unknown id
        // is refused.
        method("GetArchiveEntryByID", [this](std::vector<Value>& args) -> Value {
            std::string id = arg(args, 0).asText();
            auto item = guarded([&] { return store_->messageByFileName(id, key_); });
            if (!item) refuse("Kein Eintrag mit der ID "_w + id);
            return Value(makeEntry(store_, *item));
        });
        method("ItemFromID", [this](std::vector<Value>& args) -> Value {
            std::string id = arg(args, 0).asText();
            // Uses the same lookup as GetArchiveEntryByID, but returns the empty Value for an
            // unknown id. A found item comes back as an Item with no snapshot.
            auto item = guarded([&] { return store_->messageByFileName(id, key_); });
            if (!item) return Value();
            return Value(ObjectPtr(std::make_shared<ItemObject>(store_, *item)));
        });
        method("IsEqual", [this](std::vector<Value>& args) -> Value {
            // An exact text comparison of the argument's ID with this archive's stored id.
            return Value(archiveIdOf(arg(args, 0)) == row().id);
        });
        method("NewItem", [this](std::vector<Value>& args) -> Value {
            // Any kind other than 7 is refused. The new item has id 0 and a fresh draft until its
            // Save.
            if (arg(args, 0).asInteger() != 7) refuse("Nur Aufgaben (7) können angelegt werden."_w);
            return Value(ObjectPtr(std::make_shared<ItemObject>(store_, 0, std::make_shared<TaskDraft>())));
        });
    }
    std::string className() const override { return "Archive"; }

private:
    // Returns the row by value, so callers keep no reference into the store.
    ArchiveRow row() {
        auto r = guarded([&] { return store_->archiveByKey(key_); });
        if (!r) refuse("Das Archiv gibt es nicht mehr."_w);
        return *r;
    }
    // The row() call refuses a deleted archive before listing. The collection's ids are positions
    // 0..n-1 into the rows read once, not item ids. Item(i) turns row i into a snapshot through
    // asItem, so Count and the snapshot columns show the archive as it was when the collection was
    // handed out.
    Value itemCollection(bool tasksOnly) {
        row();
        // One query for the whole archive: listing it stays linear.
        auto rows = guarded([&] { return store_->listRows(key_, tasksOnly); });
        std::vector<std::int64_t> index(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) index[i] = static_cast<std::int64_t>(i);
        auto shared = std::make_shared<std::vector<ListRow>>(std::move(rows));
        Store st = store_;
        return Value(ObjectPtr(std::make_shared<CollectionObject>(
            "Items", std::move(index), [st, shared](std::int64_t i) -> ObjectPtr {
                const ListRow& r = (*shared)[static_cast<std::size_t>(i)];
                // Listed items are saved items, so no draft is passed.
                return std::make_shared<ItemObject>(st, r.id, nullptr, std::make_shared<const ItemRow>(r.asItem()));
            })));
    }

    Store store_;
    std::int64_t key_;
};

ObjectPtr makeArchive(Store store, std::int64_t key) { return std::make_shared<ArchiveObject>(std::move(store), key); }
ObjectPtr makeEntry(Store store, std::int64_t id) { return std::make_shared<EntryObject>(std::move(store), id); }

// Every member except Logoff checks the logon flag and the reachable setting on each access.
class AccountObject : public DispatchObject {
public:
    explicit AccountObject(Store store) : store_(std::move(store)) {
        property("BriselRoot", [this] {
            needLogon();
            return Value(store_->setting("root"));
        });
        method("ArchiveFromID", [this](std::vector<Value>& args) -> Value {
            needLogon();
            std::string id = arg(args, 0).asText();
            auto a = guarded([&] { return store_->archiveById(id); });
            if (!a) refuse("Unbekannte Archiv-ID: "_w + id);
            return Value(makeArchive(store_, a->key));
        });
        method("GetArchive", [this](std::vector<Value>& args) -> Value {
            // More lenient than ArchiveFromID: ASCII case and a closing
            // backslash do not matter.
            needLogon();
            std::string id = arg(args, 0).asText();
            // Uses archiveByIdFolded instead of archiveById.
            auto a = guarded([&] { return store_->archiveByIdFolded(id); });
            if (!a) refuse("Unbekanntes Archiv: "_w + id);
            return Value(makeArchive(store_, a->key));
        });
        method("GetSpecialArchive", [this](std::vector<Value>& args) -> Value {
            needLogon();
            std::int64_t n = arg(args, 0).asInteger();
            auto a = guarded([&] { return store_->specialArchive(static_cast<int>(n)); });
            // The store lookup runs first and the range check after it. For example, 99 is refused
            // even if the store knows it, and 105 is refused when the store has no such archive.
            if (!a || n < 100 || n > 112) refuse("Kein Sonderarchiv "_w + std::to_string(n));
            return Value(makeArchive(store_, a->key));
        });
        method("User", [this](std::vector<Value>&) -> Value {
            needLogon();
            return Value(ObjectPtr(std::make_shared<UserObject>(store_)));
        });
        property("Description", [this] {
            needLogon();
            return Value(store_->setting("description"));
        });
        method("Logoff", [this](std::vector<Value>&) -> Value {
            // Affects only this Account object. A later Logon on the API returns a new Account
            // that is logged on again.
            loggedOn_ = false;
            return Value();
        });
    }
    std::string className() const override { return "Account"; }

private:
    void needLogon() const {
        if (!loggedOn_) refuse("Nicht am Server angemeldet."_w);
        // The setting is read on every call, so another program clearing "reachable" makes the
        // next call here fail.
        if (store_->setting("reachable") != "1") refuse("Der Server antwortet nicht."_w);
    }

    Store store_;
    bool loggedOn_ = true;
};

class ApiObject : public DispatchObject {
public:
    explicit ApiObject(Store store) : store_(std::move(store)) {
        // The value is only kept in this object. A write is narrowed to int through asInteger.
        property("LoginOptions", [this] { return Value(loginOptions_); },
                 [this](const Value& v) { loginOptions_ = static_cast<int>(v.asInteger()); });
        // Each successful Logon creates a new Account over the same store.
        method("Logon", [this](std::vector<Value>&) -> Value {
            if (store_->setting("reachable") != "1") refuse("Der Server antwortet nicht."_w);
            return Value(ObjectPtr(std::make_shared<AccountObject>(store_)));
        });
        // The version settings are returned as numbers when the whole text is numeric, and as text
        // otherwise.
        property("MajorVersion", [this] { return numberOrText(store_->setting("major")); });
        property("MinorVersion", [this] { return numberOrText(store_->setting("minor")); });
        property("VIntern", [this] { return numberOrText(store_->setting("vintern")); });
    }
    std::string className() const override { return "API"; }

private:
    Store store_;
    int loginOptions_ = 0;
};

}  // namespace

// The only entry point of this file. Each call builds a new API object over the given store, and
// every object handed out from it shares that store.
automation::ObjectPtr makeServerApi(std::shared_ptr<ServerStore> store) {
    return std::make_shared<ApiObject>(std::move(store));
}

}  // namespace zt::standin
