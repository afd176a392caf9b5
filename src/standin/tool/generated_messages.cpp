/*
 * Builds made-up messages that depend only on their number. generatedMessage picks one of four
 * kinds by i % 4 and fills in text that carries the number, a send time from sentAt, and
 * attachments whose bytes come from fillerBytes seeded with i, so the same i always yields the
 * same message. The grey picture is built once and shared by every HTML e-mail. The helpers are
 * local to this file, and only generatedMessage is visible outside it.
 */
#include "generated_messages.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "zettory/platform/text.h"
#include "zettory/standin/grey_picture.h"

using namespace zt::text::literals;

namespace zt::standin::tool {

namespace {

// Bytes that do not compress away, from the message number.
std::string fillerBytes(std::int64_t seed, std::size_t n) {
    // The seed is multiplied and 1 is added, so seed 0 still starts from a nonzero state. Three
    // shift-xor steps then run per byte, and the low byte of the state becomes the output byte, so
    // the same seed and length always give the same bytes.
    std::uint64_t x = static_cast<std::uint64_t>(seed) * 0x9E3779B97F4A7C15ull + 1;
    std::string out(n, '\0');
    for (auto& c : out) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        c = static_cast<char>(x & 0xFF);
    }
    return out;
}

// A small grey picture, the same for every message.
const std::string& picture() {
    // A function-local static: the JPEG is made on the first call and every later message reuses
    // the same string.
    static const std::string jpeg = zt::standin::greyJpeg(32);
    return jpeg;
}

// Spreads the send times over the year: day i%28+1, month i/28%12+1, hour i%10+8, minute i%60. For
// example, i=30 gives "03.02.2026 08:30:00". The day stays within 1 to 28, so it exists in every
// month.
std::string sentAt(std::int64_t i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d.%02d.2026 %02d:%02d:00", static_cast<int>(i % 28 + 1),
                  static_cast<int>(i / 28 % 12 + 1), static_cast<int>(i % 10 + 8), static_cast<int>(i % 60));
    return buf;
}

// Flags default to 0 and the content id to empty; only the logo passes flag 8 and a content id.
AttachmentIn attachment(std::string name, std::string data, int flags = 0, std::string cid = {}) {
    AttachmentIn a;
    a.fileName = std::move(name);
    a.data = std::move(data);
    a.flags = flags;
    a.contentId = std::move(cid);
    return a;
}

}  // namespace

MessageIn generatedMessage(std::int64_t i) {
    // The numbers shown in texts start at 1, so message 0 is "Angebot 1".
    const std::string n = std::to_string(i + 1);
    MessageIn m;
    m.statusTime = sentAt(i);
    switch (i % 4) {
        case 0: {
            m.type = kEmail;
            m.subject = "Angebot " + n + " für Büromöbel"_w;
            m.srFrom = "Erika Mustermann <erika" + n + "@example.org>";
            m.to = {"benutzer@example.org", "einkauf@example.org"};
            m.cc = {"buchhaltung@example.org"};
            m.srTo = m.to.front();
            m.content = "Guten Tag,\r\n\r\nanbei unser Angebot " + n +
                        " mit Übersicht und Preisliste.\r\n\r\nMit freundlichen Grüßen\r\nErika Mustermann\r\n"_w;
            // The same cid goes into the img tag's "cid:" source and onto the logo attachment,
            // which ties the HTML to its inline picture.
            const std::string cid = "logo" + n + "@example.org";
            m.html = "<html><body><p>Guten Tag,</p><p>anbei unser Angebot " + n +
                     " mit &Uuml;bersicht und Preisliste.</p><p><img src=\"cid:" + cid +
                     "\" alt=\"Logo\"></p><p>Mit freundlichen Gr&uuml;&szlig;en<br>Erika Mustermann</p></body></html>";
            m.attachments = {attachment("logo.$01", picture(), 8, cid),
                             attachment("Angebot-" + n + ".pdf", fillerBytes(i, 16384)),
                             attachment("Preisliste.txt", "Tisch 450 EUR\r\nStuhl 120 EUR\r\nSchrank 680 EUR\r\n")};
            // For e-mails the stored file is a one-header text: the subject line, a blank line,
            // then the body.
            m.storedFile = "Subject: " + m.subject + "\r\n\r\n" + m.content;
            break;
        }
        case 1:
            m.type = kEmail;
            m.subject = "Rechnung " + n;
            m.srFrom = "Buchhaltung <rechnung@example.com>";
            m.to = {"benutzer@example.org"};
            m.srTo = m.to.front();
            m.content = "Sehr geehrte Damen und Herren,\r\n\r\nanbei die Rechnung " + n + ".\r\n";
            m.attachments = {attachment("Rechnung-" + n + ".pdf", fillerBytes(i, 8192))};
            m.storedFile = "Subject: " + m.subject + "\r\n\r\n" + m.content;
            break;
        case 2:
            m.type = kSms;
            m.subject = "Rückruf "_w + n;
            // The sender number grows with i, so every SMS (and every fax below) has a different
            // sender.
            m.srFrom = "+49 170 " + std::to_string(1000000 + i);
            m.srTo = "Benutzer";
            m.to = {m.srTo};
            m.content = "Bitte um Rückruf wegen Auftrag "_w + n + ".";
            m.storedFile = m.content;
            break;
        default:
            m.type = kFax;
            m.subject = "Bestellung per Fax " + n;
            m.srFrom = "+49 89 " + std::to_string(100000 + i);
            m.srTo = "Benutzer";
            m.to = {m.srTo};
            // The zero byte is appended as std::string(1, '\0') because a string literal would end
            // at it; the prefix is followed by 24576 filler bytes.
            m.storedFile = "II*" + std::string(1, '\0') + fillerBytes(i, 24576);
            break;
    }
    return m;
}

}  // namespace zt::standin::tool
