// The automation object of the stand-in client. Members are those the system
// calls; everything the running client shares lives in the store, what one
// object keeps for itself (the prepared object, the documents stored and moved
// last, the mask read last, the loaded follow-up, the collected list) lives
// here.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <utility>
#include <vector>

#include "zettory/platform/automation_faults.h"
#include "zettory/platform/dialog_ports.h"
#include "zettory/platform/text.h"
#include "zettory/standin/elo/elo_standin.h"
#include "zettory/standin/durable_files.h"
#include "zettory/standin/faults.h"

using namespace zt::text::literals;
using zt::automation::AutomationError;
using zt::automation::InvokeKind;
using zt::automation::Value;

namespace zt::standin::elo {

namespace {

// Narrows an automation value to a 32-bit id. Any integer outside the int32 range is rejected with
// an automation error instead of being truncated, so 4294967301 never turns into 5.
std::int32_t toId(const Value& v) {
    std::int64_t n = v.asInteger();
    if (n < INT32_MIN || n > INT32_MAX) throw AutomationError("Objekt-ID außerhalb des Bereichs"_w);
    return static_cast<std::int32_t>(n);
}

// The extension of the stored copy: letters and digits only, so the name in
// the store never depends on what the file was called.
std::string safeExtension(const std::filesystem::path& p) {
    // For "a.tar-gz" the extension is ".tar-gz". Characters that are not letters or digits are
    // dropped and at most ten are kept, giving ".targz". A lone "." or no extension at all gives
    // an empty string.
    std::string ext = p.extension().string();
    std::string out;
    for (char c : ext)
        if (std::isalnum(static_cast<unsigned char>(c)) && out.size() < 10) out += c;
    return out.empty() ? std::string() : "." + out;
}

// The archive's folders as the folder dialog shows them, each after its
// parent; documents are left out.
std::vector<zt::platform::ArchiveFolder> folderTree(EloStore& store) {
    // Walks depth-first with an explicit stack, starting at the root. A folder is pushed only
    // after it has been added, so every folder comes after its parent. Children of the root are
    // reported with parent 0, so the root itself never appears in the list.
    std::vector<zt::platform::ArchiveFolder> out;
    std::vector<std::int32_t> open{RootId};
    while (!open.empty()) {
        const std::int32_t parent = open.back();
        open.pop_back();
        // The dialog needs only ids and names, so the possibly long additional texts stay in the
        // store.
        for (auto& child : store.children(parent, Memo::Left)) {
            if (!child.folder) continue;
            out.push_back({child.id, parent == RootId ? 0 : parent, std::move(child.shortName)});
            open.push_back(child.id);
        }
    }
    return out;
}

// The constructor registers every member through the define groups. invoke checks the log-on
// before any handler runs. The fields at the bottom carry state from call to call, as in the
// sequence PrepareObjectEx, AddPostboxFile, MoveToArchive.
class EloClient : public zt::automation::DispatchObject {
public:
    explicit EloClient(std::shared_ptr<EloStore> store) : store_(std::move(store)) {
        defineClient();
        defineDocument();
        defineFolders();
        defineFollowUps();
        defineLookups();
    }

    std::string className() const override { return std::string(ClassName); }

    Value invoke(std::string_view member, InvokeKind kind, std::vector<Value>& args) override {
        // These members answer with nobody logged on. The match ignores ASCII case, so "version"
        // counts as well.
        static const char* const free[] = {"Version", "GetArcName", "ActiveUserId", "EditDlgActive", "BringToFront",
                                           "GetEntryId", "SelectView", "LookupDelimiter", "ArchiveDepth"};
        bool needsUser = std::none_of(std::begin(free), std::end(free),
                                      [&](const char* n) { return zt::text::equalsIgnoreAsciiCase(n, member); });
        try {
            // Every other member fails here when no user is logged on, before its handler runs.
            // That is why handlers outside the free list never test the log-on themselves.
            if (needsUser && loggedOnUser() < 0) throw AutomationError("Kein Benutzer an ELO angemeldet"_w);
            return DispatchObject::invoke(member, kind, args);
        } catch (const zt::automation::Failure&) {
            throw;
        } catch (const std::exception& e) {
            // A store that cannot be read or written is the client failing
            // the call, as any other automation error.
            throw AutomationError("ELO: "_w + e.what());
        }
    }

private:
    // The logged-on user, asked of the store again only when the store has
    // changed since (a log-off by the tool or another program shows at once).
    std::int32_t loggedOnUser() {
        // The first call, and any call after the database version changes, reads activeUser from
        // the store. Otherwise the cached id answers, with -1 meaning nobody.
        const std::uint64_t version = store_->db().dataVersion();
        if (!loggedOnUserAt_ || *loggedOnUserAt_ != version) {
            loggedOnUser_ = store_->activeUser();
            loggedOnUserAt_ = version;
        }
        return loggedOnUser_;
    }

    // active says whether anything is prepared at all. draft marks a new document from
    // PrepareObjectEx(0, ...), which has no stored row and keeps id 0.
    struct Prepared {
        bool active = false;
        bool draft = false;
        EloObjectRecord obj;
        // A stored object's additional text stays in the store until it is
        // asked for or replaced (obj.memo is empty then): it can be as long
        // as a message.
        bool memoInStore = false;
    };

    // Shared by all Obj* members. They fail with an automation error until PrepareObjectEx
    // succeeds or AddPostboxFile stores a document.
    EloObjectRecord& prepared() {
        if (!prepared_.active) throw AutomationError("Kein Objekt vorbereitet"_w);
        return prepared_.obj;
    }

    // A text member of the prepared object.
    void textMember(std::string_view name, std::string EloObjectRecord::*field) {
        // Get returns a copy of the field. Put takes the last argument as the new value, so any
        // arguments before it are ignored. Changes stay in this object until UpdateObject or
        // AddPostboxFile writes them.
        member(name, [this, field](InvokeKind kind, std::vector<Value>& args) -> Value {
            if (kind == InvokeKind::Put) {
                // Taken over, not copied: the additional text can be as long
                // as a message.
                prepared().*field = std::move(args.back()).asText();
                return {};
            }
            return prepared().*field;
        });
    }

    void defineClient() {
        property("Version", [this] { return Value(static_cast<long long>(store_->version())); });
        property("GetArcName", [this] { return Value(store_->archiveName()); });
        property("ActiveUserId", [this] { return Value(store_->activeUser()); });
        // Reading this property is not idempotent: each read advances the store's queue of
        // edit-dialog states.
        property("EditDlgActive", [this] { return Value(store_->nextEditDialogState()); });
        method("BringToFront", [](std::vector<Value>&) { return Value(1); });
        // Selector codes work as follows. -1 gives the current object, or -1 when nobody is logged
        // on, because this member is in the free list. -2 gives lastNamed_, and -12 gives the
        // selected object. n >= 0 gives the n-th child of the current folder, or 0 past the end.
        // Any other code gives 0. Example: with three children, GetEntryId(2) answers the third
        // child's id and GetEntryId(3) answers 0.
        method("GetEntryId", [this](std::vector<Value>& a) -> Value {
            std::int32_t n = toId(arg(a, 0));
            bool loggedOn = store_->activeUser() >= 0;
            if (n == -1) return loggedOn ? store_->currentObject() : -1;
            if (!loggedOn) return -1;
            if (n == -2) return lastNamed_;
            if (n == -12) return store_->selectedObject();
            if (n >= 0) {
                auto kids = store_->children(store_->currentFolder(), Memo::Left);
                return static_cast<std::size_t>(n) < kids.size() ? kids[static_cast<std::size_t>(n)].id : 0;
            }
            return 0;
        });
        method("SelectView", [this](std::vector<Value>& a) -> Value {
            std::int32_t n = toId(arg(a, 0));
            // 0 only asks for the current view and works without a user. Any other value sets the
            // view and answers 1, or -1 when nobody is logged on.
            if (n == 0) return store_->view();
            if (store_->activeUser() < 0) return -1;
            store_->setView(n);
            return 1;
        });
        method("UnselectAllPostBoxLines", [this](std::vector<Value>&) {
            store_->unselectPostboxLines();
            return Value(1);
        });
        method("PostBoxLineSelected", [this](std::vector<Value>& a) -> Value {
            // A line also counts as selected when it holds the focus, so the last selected line
            // still answers 1 after the selection is cleared. A line outside the postbox answers
            // -1.
            std::int32_t line = toId(arg(a, 0));
            auto count = static_cast<std::int32_t>(store_->postbox().size());
            if (line < 0 || line >= count) return -1;
            auto sel = store_->selectedPostboxLines();
            bool selected = line == store_->postboxFocus() || std::find(sel.begin(), sel.end(), line) != sel.end();
            return selected ? 1 : 0;
        });
        method("SelectPostBoxLine", [this](std::vector<Value>& a) -> Value {
            // The line comes negated; line 0 stays 0.
            std::int32_t line = -toId(arg(a, 0));
            auto count = static_cast<std::int32_t>(store_->postbox().size());
            if (line < 0 || line >= count) return 0;
            store_->selectPostboxLine(line);
            return 1;
        });
        method("UpdatePostbox", [this](std::vector<Value>&) {
            // Only counts the request in the store. Every postbox member here reads the list from
            // the store on each call anyway.
            store_->countPostboxUpdate();
            return Value(1);
        });
        method("RunEloScript", [this](std::vector<Value>& a) -> Value {
            std::string name = arg(a, 0).asText();
            // Only scripts known to the store are accepted. Running one just records its name, so
            // scriptsRun shows which ones were asked for.
            if (!store_->scriptExists(name)) throw AutomationError("Skript nicht gefunden"_w);
            store_->recordScriptRun(name);
            return 1;
        });
        method("DoSelArcTree", [this](std::vector<Value>& a) -> Value {
            // Only the second argument is read. It goes to the dialog together with the folder
            // tree, and an empty result answers 0.
            auto chosen = zt::platform::archiveDialogs().chooseFolder(arg(a, 1).asText(), folderTree(*store_));
            return chosen ? *chosen : 0;
        });
    }

    void defineDocument() {
        method("ReadObjMask", [this](std::vector<Value>& a) -> Value {
            // Remembers the mask for ObjMName and GetObjAttribName. An unknown mask answers 0 and
            // keeps the previous mask in place.
            std::int32_t m = toId(arg(a, 0));
            if (!store_->maskExists(m)) return 0;
            lastMask_ = m;
            return 1;
        });
        method("PrepareObjectEx", [this](std::vector<Value>& a) -> Value {
            std::int32_t id = toId(arg(a, 0));
            std::int32_t kind = toId(arg(a, 1));
            // Whatever was prepared before is dropped, even when this call then answers 0. With id
            // 0, only DocumentType starts a draft, and its mask falls back to 0 when unknown. An
            // existing id loads the stored object without its additional text.
            prepared_ = {};
            if (id == 0) {
                if (kind != DocumentType) return 0;
                std::int32_t mask = toId(arg(a, 2));
                prepared_.active = true;
                prepared_.draft = true;
                prepared_.obj.mask = store_->maskExists(mask) ? mask : 0;
                return 1;
            }
            auto o = store_->object(id, Memo::Left);
            if (!o) return 0;
            prepared_.active = true;
            prepared_.obj = std::move(*o);
            prepared_.memoInStore = true;
            // lastAdded_ changes only for a document that is still waiting. Preparing a folder or
            // a filed document leaves the previous candidate for MoveToArchive in place.
            if (!prepared_.obj.folder && prepared_.obj.inPostbox) lastAdded_ = id;
            return 2;
        });
        textMember("ObjShort", &EloObjectRecord::shortName);
        textMember("ObjXDate", &EloObjectRecord::xdate);
        member("ObjMemo", [this](InvokeKind kind, std::vector<Value>& args) -> Value {
            // Put replaces the text and marks it as held here, so UpdateObject writes it. Get
            // reads from the store for as long as the stored text is untouched, which costs one
            // query on each read.
            auto& o = prepared();
            if (kind == InvokeKind::Put) {
                o.memo = std::move(args.back()).asText();
                prepared_.memoInStore = false;
                return {};
            }
            return prepared_.memoInStore ? store_->memo(o.id) : o.memo;
        });
        textMember("ObjAcl", &EloObjectRecord::acl);
        member("ObjFlags", [this](InvokeKind kind, std::vector<Value>& args) -> Value {
            if (kind == InvokeKind::Put) {
                prepared().flags = toId(args.back());
                return {};
            }
            return prepared().flags;
        });
        property("MaskFlags", [this] { return Value(store_->maskFlags(prepared().mask)); });
        property("ObjTypeEx", [this] {
            const auto& o = prepared();
            // Folders answer their level clamped to 1..253, so a folder never answers
            // DocumentType. For example, the root (level 0) gives 1, level 3 gives 3, and level
            // 300 gives 253.
            if (!o.folder) return Value(DocumentType);
            return Value(std::clamp(store_->level(o.id), 1, 253));
        });
        property("ObjMainParent", [this] { return Value(prepared().parent); });
        method("SetObjAttrib", [this](std::vector<Value>& a) -> Value {
            std::int32_t f = toId(arg(a, 0));
            // Valid field numbers run from 0 to FieldCount-1. Only the prepared object changes
            // until UpdateObject or AddPostboxFile writes it.
            if (f < 0 || f >= FieldCount) throw AutomationError("Feldnummer außerhalb 0 bis 49"_w);
            prepared().attribs[static_cast<std::size_t>(f)] = arg(a, 1).asText();
            return 1;
        });
        method("GetObjAttrib", [this](std::vector<Value>& a) -> Value {
            std::int32_t f = toId(arg(a, 0));
            if (f < 0 || f >= FieldCount) throw AutomationError("Feldnummer außerhalb 0 bis 49"_w);
            return prepared().attribs[static_cast<std::size_t>(f)];
        });
        method("DoEditObjectEx", [this](std::vector<Value>&) -> Value {
            auto& o = prepared();
            if (!zt::platform::archiveDialogs().editKeywords(o.id)) return 0;
            // When the dialog confirms, each queued keyword value from the store overwrites the
            // matching attribute of the prepared object. Nothing reaches the store until
            // UpdateObject.
            for (const auto& [field, value] : store_->keywordInput()) o.attribs[static_cast<std::size_t>(field)] = value;
            return 1;
        });
        method("UpdateObject", [this](std::vector<Value>&) -> Value {
            auto& o = prepared();
            // Drafts and objects without a stored id cannot be updated. While the additional text
            // is still in the store, Memo::Left keeps it, so the empty obj.memo does not wipe it.
            if (prepared_.draft || o.id <= 0) throw AutomationError("Kein gespeichertes Objekt vorbereitet"_w);
            if (!store_->updateObject(o, prepared_.memoInStore ? Memo::Left : Memo::Read))
                throw AutomationError("Objekt existiert nicht mehr"_w);
            return 1;
        });
        method("AddPostboxFile", [this](std::vector<Value>& a) -> Value { return addPostboxFile(arg(a, 0)); });
        method("MoveToArchive", [this](std::vector<Value>& a) -> Value { return moveToArchive(arg(a, 0).asText()); });
        method("AddNote", [this](std::vector<Value>& a) -> Value {
            std::int32_t id = toId(arg(a, 0));
            // Object 0 is accepted: the note then belongs to no document.
            if (id != 0 && !store_->exists(id)) throw AutomationError("Objekt nicht gefunden"_w);
            store_->addNote(id, toId(arg(a, 1)), arg(a, 2).asText());
            return 1;
        });
        method("AddLink", [this](std::vector<Value>& a) -> Value {
            std::int32_t from = toId(arg(a, 0)), to = toId(arg(a, 1));
            if (!store_->exists(from) || !store_->exists(to)) throw AutomationError("Objekt nicht gefunden"_w);
            store_->addLink(from, to);
            return 1;
        });
        method("InsertRef", [this](std::vector<Value>& a) -> Value {
            std::int32_t doc = toId(arg(a, 0)), folder = toId(arg(a, 2));
            if (!store_->exists(doc) || !store_->isFolder(folder)) throw AutomationError("Objekt nicht gefunden"_w);
            store_->addReference(doc, folder);
            return 1;
        });
        method("ChangeObjAcl", [this](std::vector<Value>& a) -> Value {
            // Reading and writing share one write transaction. Mode 0 returns the ACL before the
            // commit, so nothing is written. Mode 3 replaces the ACL with the second argument, and
            // any other mode fails.
            WriteTransaction t(store_->db());
            auto o = store_->object(toId(arg(a, 0)), Memo::Left);
            if (!o) throw AutomationError("Objekt nicht gefunden"_w);
            std::int32_t mode = toId(arg(a, 2));
            if (mode == 0) return o->acl;
            if (mode != 3) throw AutomationError("Unbekannter Modus"_w);
            o->acl = arg(a, 1).asText();
            store_->updateObject(*o, Memo::Left);
            t.commit();
            return o->acl;
        });
    }

    Value addPostboxFile(const Value& pathArg) {
        // Accepts a path value, or a text converted to UTF-8 first. An empty path, or one that is
        // not an existing regular file, answers 0 without touching the store.
        std::filesystem::path path = pathArg.kind() == Value::Kind::Path
                                         ? pathArg.asPath().path
                                         : std::filesystem::path(zt::text::toUtf8(pathArg.asText()));
        std::error_code ec;
        if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return 0;
        EloObjectRecord doc;
        // The additional text can be as long as a message: the document
        // borrows it from the prepared object instead of copying it, and
        // gives it back when the store fails.
        MemoLoan loan(prepared_.active && prepared_.draft ? &prepared_.obj : nullptr, doc);
        // Only a draft lends its fields; otherwise doc starts empty. The id, parent and postbox
        // flag are then forced, whatever the draft held.
        doc.id = 0;
        doc.folder = false;
        doc.parent = 0;
        doc.inPostbox = true;
        // A document with no short name is named after the file, converted from UTF-8 leniently.
        if (doc.shortName.empty()) doc.shortName = zt::text::fromUtf8Lossy(path.filename().string());
        // One transaction for the row and the file: the file is copied and
        // synced into the intake folder, the row committed, and only then
        // does the file take its name in the store.
        Database& db = store_->db();
        WriteTransaction t(db);
        const std::string ext = safeExtension(path);
        std::int32_t id = store_->nextDocumentId(ext);
        doc.id = id;
        // The stored file name is the id plus the cleaned extension. For example, id 17 and
        // "a.PDF" give "17.PDF".
        doc.file = std::to_string(id) + ext;
        store_->insertObject(doc);
        std::filesystem::path intakeFile = store_->intake() / doc.file;
        try {
            copyDurably(path, intakeFile);
            placeAfterCommit(db, intakeFile, store_->documentPath(doc));
        } catch (const DatabaseError&) {
            throw AutomationError("Ablagedatei kann nicht geschrieben werden"_w);
        }
        t.commit();
        // Set only after the commit. The new document becomes both the MoveToArchive candidate and
        // the answer to GetEntryId(-2).
        lastAdded_ = id;
        lastNamed_ = id;
        loan.keep();
        // The prepared object becomes the stored document and is no longer a draft, so a following
        // UpdateObject applies to it.
        prepared_.active = true;
        prepared_.draft = false;
        prepared_.obj = std::move(doc);
        // Stored: the additional text is the store's from now on.
        std::string().swap(prepared_.obj.memo);
        prepared_.memoInStore = true;
        return 1;
    }

    // The prepared object's fields copied into a document, its additional
    // text moved there; back into the prepared object unless kept.
    class MemoLoan {
    public:
        // The text is moved out before the copy, so a long text is never duplicated. With a null
        // owner, doc is left untouched.
        MemoLoan(EloObjectRecord* owner, EloObjectRecord& doc) : owner_(owner), doc_(doc) {
            if (!owner_) return;
            std::string memo = std::move(owner_->memo);
            doc_ = *owner_;
            doc_.memo = std::move(memo);
        }
        // Runs on every exit, exceptions included, unless keep() was called first.
        ~MemoLoan() {
            if (owner_) owner_->memo = std::move(doc_.memo);
        }
        MemoLoan(const MemoLoan&) = delete;
        MemoLoan& operator=(const MemoLoan&) = delete;
        // Called once the document is committed. The text then stays in doc, which moves on into
        // the prepared object.
        void keep() { owner_ = nullptr; }

    private:
        EloObjectRecord* owner_;
        EloObjectRecord& doc_;
    };

    Value moveToArchive(const std::string& target) {
        // Cleared first, so every early return leaves GetEntryId(-2) at 0. The answers are -1 when
        // nothing waits in the postbox, 0 for a bad target, and 1 after the move.
        lastNamed_ = 0;
        if (lastAdded_ <= 0) return -1;
        WriteTransaction t(store_->db());
        auto waiting = store_->inPostbox(lastAdded_);
        if (!waiting || !*waiting) return -1;
        // Filed without a folder: the document leaves the postbox only.
        std::int32_t parent = 0;
        if (!target.empty()) {
            // A target must be '#' followed by a folder id. For example, "#42" files into folder
            // 42, while "42" or a non-folder id answers 0.
            if (target[0] != '#') return 0;
            try {
                parent = toId(Value(target.substr(1)));
            } catch (const zt::automation::Failure&) {
                return 0;
            }
            if (!store_->isFolder(parent)) return 0;
        }
        store_->moveObject(lastAdded_, parent);
        t.commit();
        lastNamed_ = lastAdded_;
        // Cleared so that a second MoveToArchive without a new document answers -1 instead of
        // moving again.
        lastAdded_ = 0;
        return 1;
    }

    void defineFolders() {
        method("GetObjRef", [this](std::vector<Value>& a) -> Value {
            std::int32_t id = toId(arg(a, 0));
            // Fails for an unknown id. Otherwise it answers the delimiter-joined path, which is
            // empty for the root.
            if (!store_->object(id, Memo::Left)) throw AutomationError("Objekt nicht gefunden"_w);
            return store_->pathOf(id);
        });
        // Answers -1 when no object has that path.
        method("LookupIndex", [this](std::vector<Value>& a) -> Value { return store_->lookupPath(arg(a, 0).asText()); });
        method("CreateStructure", [this](std::vector<Value>& a) -> Value {
            // The parent id comes negated, as with SelectPostBoxLine, so an argument of -1 means
            // the root (id 1).
            return createStructure(arg(a, 0).asText(), -toId(arg(a, 1)));
        });
        property("ArchiveDepth", [this] { return Value(store_->archiveDepth()); });
        property("LookupDelimiter", [this] { return Value(store_->delimiterText()); });
    }

    // Creates the folders of a path below the parent, reusing those that
    // exist, and answers the id chain of the last one from the root.
    std::string createStructure(const std::string& name, std::int32_t parent) {
        // Answers "-2" when the parent is no folder and "-3" when the name holds no parts. It
        // answers "-1" when a new folder would exceed ArchiveDepth; that return skips the commit.
        auto p = store_->object(parent, Memo::Left);
        if (!p || !p->folder) return "-2";
        const char d = store_->delimiter();
        std::vector<std::string> parts;
        std::size_t pos = 0;
        // The loop runs once past the last delimiter, so the final part is taken too, and empty
        // parts are skipped. With '/' as delimiter, "/a//b/" yields "a" and "b".
        while (pos <= name.size()) {
            std::size_t end = name.find(d, pos);
            if (end == std::string::npos) end = name.size();
            if (end > pos) parts.push_back(name.substr(pos, end - pos));
            pos = end + 1;
        }
        if (parts.empty()) return "-3";
        Database& db = store_->db();
        WriteTransaction t(db);
        std::int32_t id = parent;
        for (const auto& part : parts) {
            auto existing = store_->childFolder(id, part);
            if (existing) {
                id = *existing;
                continue;
            }
            // Depth is checked only for folders that must be created; reused folders may lie at
            // any level. With depth 3 and a parent at level 2, the first new folder lands at level
            // 3, and a second one would answer "-1".
            if (store_->level(id) + 1 > store_->archiveDepth()) return "-1";
            id = store_->addFolder(id, part);
        }
        t.commit();
        // The root belongs to the chain: a folder directly below it would
        // otherwise come back as a lone delimiter and id, whose last part
        // cannot be told from the whole text.
        std::vector<std::int32_t> chain;
        // Walks parents up to the root and stops early at a missing object. With delimiter '/',
        // the chain root 1 → folder 5 → folder 9 answers "/1/5/9".
        for (std::int32_t c = id; c > 0;) {
            chain.push_back(c);
            if (c == RootId) break;
            auto o = store_->object(c, Memo::Left);
            if (!o) break;
            c = o->parent;
        }
        std::string out;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            out += d;
            out += std::to_string(*it);
        }
        return out;
    }

    void defineFollowUps() {
        method("CollectWv", [this](std::vector<Value>& a) -> Value {
            std::int64_t code = arg(a, 0).asInteger();
            // The user id is the code minus 0x60000000, so 0x60000007 collects user 7's lines. The
            // list is kept for GetListEntry, and its length is the answer.
            collected_ = store_->listLines(static_cast<std::int32_t>(code - 0x60000000LL));
            return static_cast<std::int32_t>(collected_.size());
        });
        method("GetListEntry", [this](std::vector<Value>& a) -> Value {
            std::int64_t i = arg(a, 0).asInteger();
            // The index is zero-based into the list kept by the last CollectWv. Later changes in
            // the store show only after CollectWv runs again.
            if (i < 0 || static_cast<std::size_t>(i) >= collected_.size())
                throw AutomationError("Listenzeile nicht vorhanden"_w);
            return collected_[static_cast<std::size_t>(i)];
        });
        method("ReadWv", [this](std::vector<Value>& a) -> Value {
            // An unknown id clears the loaded follow-up, so the Wv* properties then fail instead
            // of showing the previous one.
            loadedWv_ = store_->followUp(toId(arg(a, 0)));
            return loadedWv_ ? 1 : 0;
        });
        // Captures this, so each property below reads whatever ReadWv loaded last.
        auto wv = [this]() -> const FollowUpRecord& {
            if (!loadedWv_) throw AutomationError("Keine Wiedervorlage geladen"_w);
            return *loadedWv_;
        };
        property("WvShort", [wv] { return Value(wv().shortText); });
        property("WvDate", [wv] { return Value(wv().date); });
        property("WvDesc", [wv] { return Value(wv().desc); });
        property("WvPrio", [wv] { return Value(wv().prio); });
        property("WvUserFrom", [wv] { return Value(wv().userFrom); });
        method("LoadUserName", [this](std::vector<Value>& a) -> Value {
            auto name = store_->userName(toId(arg(a, 0)));
            if (!name) throw AutomationError("Unbekannter Benutzer"_w);
            return *name;
        });
        // Empty text when the active user id has no name in the store.
        property("OutlookName", [this] { return Value(store_->userName(store_->activeUser()).value_or(std::string())); });
    }

    void defineLookups() {
        // Uses the mask of the last successful ReadObjMask, which is 0 before any.
        property("ObjMName", [this] { return Value(store_->maskName(lastMask_)); });
        method("LookupMaskName", [this](std::vector<Value>& a) -> Value {
            // Answers -1 for an unknown mask name.
            return store_->maskNumber(arg(a, 0).asText()).value_or(-1);
        });
        method("GetObjAttribName", [this](std::vector<Value>& a) -> Value {
            std::int32_t f = toId(arg(a, 0));
            if (f < 0 || f >= FieldCount) throw AutomationError("Feldnummer außerhalb 0 bis 49"_w);
            return store_->fieldName(lastMask_, f);
        });
        method("CollectChildList", [this](std::vector<Value>& a) -> Value {
            const std::int32_t parent = toId(arg(a, 0));
            // Ids are joined with ':', as in "3:8:12". An empty folder or an empty postbox gives
            // empty text.
            std::vector<std::int32_t> ids;
            if (parent == PostboxList) {
                ids = store_->postbox();
            } else {
                for (const auto& c : store_->children(parent, Memo::Left)) ids.push_back(c.id);
            }
            std::string out;
            for (const std::int32_t id : ids) {
                if (!out.empty()) out += ':';
                out += std::to_string(id);
            }
            return out;
        });
        method("GotoId", [this](std::vector<Value>& a) -> Value {
            std::int32_t id = toId(arg(a, 0));
            auto o = store_->object(id, Memo::Left);
            if (!o) return 0;
            // A document makes its parent the current folder, while a folder becomes the current
            // folder itself. An unknown id answers 0 and changes nothing.
            store_->setCurrentFolder(o->folder ? id : o->parent);
            store_->setCurrentObject(id);
            return 1;
        });
        method("GetEntryName", [this](std::vector<Value>& a) -> Value {
            // Unlike PrepareObjectEx, an unknown id here is an automation error rather than 0.
            auto o = store_->object(toId(arg(a, 0)), Memo::Left);
            if (!o) throw AutomationError("Objekt nicht gefunden"_w);
            return o->shortName;
        });
    }

    std::shared_ptr<EloStore> store_;
    Prepared prepared_;
    std::int32_t lastAdded_ = 0;  // the document the next MoveToArchive files
    std::int32_t lastNamed_ = 0;  // GetEntryId(-2): stored or moved last
    // 0 until ReadObjMask succeeds.
    std::int32_t lastMask_ = 0;
    std::optional<FollowUpRecord> loadedWv_;
    std::vector<std::string> collected_;
    std::int32_t loggedOnUser_ = -1;
    // The database version at which loggedOnUser_ was read. Empty forces the first read.
    std::optional<std::uint64_t> loggedOnUserAt_;
};

// Each activation opens the store afresh and hands out an object only while the running client
// matches the ProgID. The fault rules and the call log share that store's database.
zt::automation::ObjectPtr makeProvided(Client wanted) {
    auto store = std::make_shared<EloStore>();
    if (store->client() != wanted)
        throw AutomationError(wanted == Client::Professional ? "ELO professional läuft nicht"_w
                                                             : "ELO office läuft nicht"_w);
    auto db = store->database();
    return zt::automation::withFaults(makeEloClient(store),
                                      std::make_shared<StoredFaultPolicy>(db), std::make_shared<StoredCallLog>(db));
}

}  // namespace

// Returns the bare object, without fault rules or call log wrapped around it.
zt::automation::ObjectPtr makeEloClient(std::shared_ptr<EloStore> store) {
    return std::make_shared<EloClient>(std::move(store));
}

void registerEloStandin() {
    // Each provider runs on every activation, so the check of which client runs happens anew each
    // time.
    zt::automation::registerProvider(ProgIdProfessional, [] { return makeProvided(Client::Professional); });
    zt::automation::registerProvider(ProgIdOffice, [] { return makeProvided(Client::Office); });
}

}  // namespace zt::standin::elo
