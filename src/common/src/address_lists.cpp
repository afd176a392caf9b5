/*
 * Builds and walks the linked lists of types.h. Appending walks to the null slot at the tail, and
 * freeing takes one node per loop step. For each message id the BCC list keeps both a joined text
 * and the same addresses as a list.
 */
#include "zettory/common/types.h"

namespace zt::common {

TMsgList* haengeAn(MsgListHead& head, std::string value) {
    // A pointer to the owning slot lets an empty list and a tail be filled by the same assignment;
    // each append walks the whole list.
    MsgListHead* slot = &head;
    while (*slot) slot = &(*slot)->next;
    *slot = std::make_unique<TMsgList>(std::move(value));
    return slot->get();
}

void gibMsgListFrei(MsgListHead& head) {
    while (head) head = std::move(head->next);
}

void gibBccListFrei(BccListHead& head) {
    while (head) {
        gibMsgListFrei(head->addresses);
        head = std::move(head->next);
    }
}

bool inMsgList(std::string_view text, const TMsgList* head) {
    for (const TMsgList* node = head; node; node = node->next.get())
        if (node->value == text) return true;
    return false;
}

void fuegeBccHinzu(const std::string& address, BccListHead& head, const std::string& msgId) {
    BccListHead* slot = &head;
    while (*slot && (*slot)->msgId != msgId) slot = &(*slot)->next;
    if (*slot) {
        TBCCsList& node = **slot;
        if (!node.bccText.empty()) node.bccText += "; ";
        node.bccText += address;
        haengeAn(node.addresses, address);
        return;
    }
    auto node = std::make_unique<TBCCsList>();
    node->msgId = msgId;
    node->bccText = address;
    haengeAn(node->addresses, address);
    *slot = std::move(node);
}

std::string sucheBcc(const TBCCsList* head, std::string_view msgId, const TMsgList*& addresses) {
    for (const TBCCsList* node = head; node; node = node->next.get()) {
        if (node->msgId == msgId) {
            addresses = node->addresses.get();
            return node->bccText;
        }
    }
    return {};
}

}  // namespace zt::common
