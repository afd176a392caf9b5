#pragma once
// The records that cross the borders between the subsystems, and the few
// program-wide lists: the run context of the main program, the filing
// settings of one message type, the filing rules, the linked lists of message
// ids and BCC recipients, the task record and the parsed ELO list lines.
//
// Texts are Windows-1252 bytes in std::string. Local file names (the
// temporary folder) are std::filesystem::path.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zettory/platform/automation.h"

namespace zt::common {

// The run context of the main program; one instance lives in the engine.
struct TTimerAttr {
    zt::automation::ObjectPtr EloObjekt;  // the ELO object, kept from start-up to the end
    zt::automation::ObjectPtr Account;    // the logged-on server account, empty between runs
    bool useOutbox = false;               // phase B: sent items
    bool useExchangeFolder = false;       // phase A: exchange archive
    bool selFolder = false;               // file into the folder selected in ELO
    bool useWorkflow = false;             // never set in the main program
    bool useWv = false;                   // phase C: follow-ups and activities as tasks
    bool exMoveToTrash = false;           // "exchange" \ "MoveToTrash"
    bool noDialog = false;                // automatic mode: rules instead of the options dialog
    std::string exSource;                 // id (server folder path) of the exchange archive
    std::filesystem::path tempFolder;     // folder for the temporary files, empty when none
    std::int32_t exDest = 0;              // "exchange" \ "stdDest"
    std::int32_t exStatus = 0;            // "exchange" \ "Status"
    std::string eloScript;                // ELO script named with "/W", '' when none
};

// The message types of the communication server that the program files: the
// low byte of an entry's "Type". Any other type is refused.
inline constexpr std::uint8_t TypEmail = 2;
inline constexpr std::uint8_t TypFax = 3;
inline constexpr std::uint8_t TypSms = 4;
inline constexpr std::uint8_t TypVoice = 5;
inline constexpr std::uint8_t TypSarvoMail = 6;
inline constexpr std::uint8_t TypVideo = 9;
inline constexpr std::uint8_t TypAudio = 10;

// The attachment modes (TExportRec::stdMethod), numbered in the order the
// windows list them.
namespace anhangModus {
inline constexpr std::int32_t MitStempel = 0;     // filed without a folder; the stamp note names them
inline constexpr std::int32_t AlsLinks = 1;       // filed and linked to the message
inline constexpr std::int32_t OhneLinks = 2;      // filed, not linked
inline constexpr std::int32_t KeineAnhaenge = 3;  // not filed
inline constexpr std::int32_t NurAnhaenge = 4;    // filed without the message
inline constexpr std::int32_t AlsEml = 5;         // the whole message as one .eml file
// The modes' names in their order, as the windows list them.
std::vector<std::string> namen();
}  // namespace anhangModus

// The targets of a filing besides a folder id (> 0): TExportRec::stdDest and
// a rule's Dest.
namespace ablageziel {
inline constexpr std::int32_t Postbox = 0;            // ELO's postbox
inline constexpr std::int32_t Ablagedialog = -1;      // stdDest: ELO's folder dialog asks when filing
inline constexpr std::int32_t InEloGewaehlt = -3;     // stdDest: the folder selected in ELO ("/R")
inline constexpr std::int32_t NichtUebernehmen = -1;  // a rule's Dest: the message is not transferred
inline constexpr std::int32_t KeineAktion = -2;       // a rule's Dest before the user chose an action
}  // namespace ablageziel

// The filing settings of one message type. The field names are the value
// names of the per-type registry keys; the initialisers are the defaults that
// initTyp gives.
struct TExportRec {
    std::int32_t stdDest = 0;     // >0 folder id, or a code of namespace ablageziel
    std::int32_t TimeID = -1;     // index field of the time of day
    std::int32_t Status = 1;      // document status 0, 1 or 2
    std::int32_t Mask = -1;       // ELO mask
    std::int32_t TypeID = -1;     // index field of the type text
    std::int32_t FromID = -1;     // index field of the sender
    std::int32_t ToID = -1;       // index field of the recipients
    std::int32_t CcID = -1;       // index field of the CC recipients
    std::int32_t BccID = -1;      // index field of the BCC recipients
    std::int32_t MarkerID = -1;   // index field of the marker name
    std::int32_t stdMethod = 0;   // attachment mode, see namespace anhangModus
    bool MoveToTrash = false;     // move the server entry to the trash after filing
    bool HTML = true;             // file an HTML e-mail as a web archive
    bool withStamp = true;        // add the attachment note
    bool addMemo = true;          // message text as the additional text

    friend bool operator==(const TExportRec&, const TExportRec&) = default;
};

// One filing rule. Name is only used by the configuration program.
struct TRegel {
    std::string Name;
    std::string Text;             // search text, never empty in the table
    std::uint8_t Condition = 0;   // message part searched, 0 to 7
    std::int32_t Dest = 0;        // folder id or a code of namespace ablageziel

    friend bool operator==(const TRegel&, const TRegel&) = default;
};

// The rule table in priority order: the first matching rule wins; the rule
// at position i is stored under the number i + 1.
extern std::vector<TRegel> Regeln;

// The server's marker names, indexed by marker number; index 0 is ''.
extern std::vector<std::string> MarkerListe;

// A node of a singly linked list of strings (message ids or addresses). A list
// is held by the pointer to its first node; whoever holds the head owns the
// nodes. Releasing a node releases its tail without recursion, so long lists
// cannot exhaust the stack.
struct TMsgList {
    std::string value;
    std::unique_ptr<TMsgList> next;

    TMsgList() = default;
    explicit TMsgList(std::string v) : value(std::move(v)) {}
    TMsgList(const TMsgList&) = delete;
    TMsgList& operator=(const TMsgList&) = delete;
    ~TMsgList();
};
using MsgListHead = std::unique_ptr<TMsgList>;

// A node of the list that maps a sent message to its BCC recipients.
struct TBCCsList {
    std::string msgId;            // the key, compared exactly
    std::string bccText;          // the addresses joined with "; "
    MsgListHead addresses;        // the same addresses one by one, in the order added
    std::unique_ptr<TBCCsList> next;

    TBCCsList() = default;
    TBCCsList(const TBCCsList&) = delete;
    TBCCsList& operator=(const TBCCsList&) = delete;
    ~TBCCsList();
};
using BccListHead = std::unique_ptr<TBCCsList>;

// Appends a node with the value at the tail of the list; returns the new node.
TMsgList* haengeAn(MsgListHead& head, std::string value);

// Frees every node; the head is null afterwards.
void gibMsgListFrei(MsgListHead& head);
// Frees every node with its address list; the head is null afterwards.
void gibBccListFrei(BccListHead& head);
// True when some node's value equals the text exactly.
bool inMsgList(std::string_view text, const TMsgList* head);
// Records the address for the message id: appended to the id's node, or a new
// node at the tail.
void fuegeBccHinzu(const std::string& address, BccListHead& head, const std::string& msgId);
// The joined BCC text of the message id ('' when absent). When the id is found,
// addresses points to the node's own list, which stays owned by the node;
// otherwise addresses is left as it was.
std::string sucheBcc(const TBCCsList* head, std::string_view msgId, const TMsgList*& addresses);

// A server task to be created from an ELO follow-up, activity or workflow date.
struct TAufgabe {
    std::string datum;            // date, or date and time, as text
    std::string ort;              // "ELO Archiv " + archive name
    std::string von;              // sender's name
    std::string an;               // recipient's display name; '' the server user
    std::string betreff;
    std::string text;
    std::uint8_t prioritaet = 0;  // ELO priority 1 to 3
    std::uint8_t art = 0;         // 1 activity, 2 workflow date, 3 follow-up
};

// A text of at most N characters: longer texts are cut when assigned.
template <std::size_t N>
class ShortText {
public:
    ShortText() = default;
    ShortText(std::string_view s) : s_(s.substr(0, N)) {}
    ShortText(const char* s) : ShortText(std::string_view(s)) {}
    ShortText& operator=(std::string_view s) {
        s_.assign(s.substr(0, N));
        return *this;
    }
    ShortText& operator=(const char* s) { return *this = std::string_view(s); }
    const std::string& str() const { return s_; }
    operator const std::string&() const { return s_; }
    friend bool operator==(const ShortText& a, const ShortText& b) = default;
    friend bool operator==(const ShortText& a, std::string_view b) { return a.s_ == b; }
    friend bool operator==(const ShortText& a, const std::string& b) { return a.s_ == b; }
    friend bool operator==(const ShortText& a, const char* b) { return a.s_ == b; }

private:
    std::string s_;
};

// One ELO list line split into its fields.
struct TAktivitaet {
    std::string art;              // kind of entry ("WV", "WF", "AC")
    std::int32_t nr1 = -1;        // -1 when the line could not be split
    std::int32_t nr2 = 0;         // ELO user id
    std::int32_t nr3 = 0;         // follow-up id
    std::int32_t nr4 = 0;         // read, not used
    std::string rest;             // everything after the fifth delimiter
};

// An ELO activity text split into its parts.
struct TAktString {
    std::string text;             // the text after the two header lines
    std::string von;              // second header line
    std::string betreff;          // first header line
    std::uint8_t prioritaet = 2;  // 1, 2 or 3
    ShortText<10> datum;          // the first ten characters
};

}  // namespace zt::common
