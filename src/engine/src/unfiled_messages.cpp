// The line for a message that stayed unfiled.
#include "zettory/engine/unfiled_messages.h"

#include <iostream>
#include <set>

#include "zettory/platform/text.h"

using namespace zt::text::literals;

namespace zt::engine {

using zt::automation::ObjectPtr;
using zt::automation::Value;

namespace {

struct Fehlerzeilen {
    std::string grund;             // of the message in progress
    std::set<std::string> genannt;  // the ids named in this run
};

Fehlerzeilen& zeilen() {
    static Fehlerzeilen z;
    return z;
}

// One line, whatever the server's texts hold: line breaks and other
// control characters become blanks.
std::string einzeilig(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') c = ' ';
    return out;
}

std::string feld(const ObjectPtr& fields, std::string_view name) {
    return fields->call("Item", {Value(name)}).asObject()->get("Value").asText();
}

}  // namespace

void beginneFehlerzeilen() { zeilen().genannt.clear(); }

void beginneNachrichtFehler() { zeilen().grund.clear(); }

void notiereFehlergrund(std::string_view grund) {
    auto& z = zeilen();
    if (z.grund.empty()) z.grund = grund;
}

std::string unabgelegtZeile(std::string_view betreff, std::string_view datum, std::string_view ersatz,
                            std::string_view grund) {
    std::string zeile = "Die Nachricht ";
    if (betreff.empty() && datum.empty()) {
        zeile += einzeilig(ersatz);
    } else {
        zeile += betreff.empty() ? std::string("(ohne Betreff)") : "\"" + einzeilig(betreff) + "\"";
        if (!datum.empty()) zeile += " vom " + einzeilig(datum);
    }
    zeile += " wurde nicht abgelegt";
    while (!grund.empty() && (grund.back() == '!' || grund.back() == '.')) grund.remove_suffix(1);
    if (!grund.empty()) zeile += ": " + einzeilig(grund);
    return zeile + ".";
}

void nenneUnabgelegt(const std::string& msgId, const ObjectPtr& entry) {
    auto& z = zeilen();
    if (!z.genannt.insert(msgId).second) return;
    std::string betreff;
    std::string datum;
    // What the message is called is read as far as the server tells it.
    try {
        if (entry) {
            const ObjectPtr fields = entry->get("Fields").asObject();
            betreff = feld(fields, "Subject");
            datum = feld(fields, "StatusTime");
        }
    } catch (const zt::automation::Failure&) {
        // The id names it then.
    }
    std::cerr << zt::text::toUtf8(unabgelegtZeile(betreff, datum, msgId, z.grund)) << std::endl;
}

}  // namespace zt::engine
