/*
 * Turns e-mail bytes into a MessageIn and a stored item back into e-mail, both through GMime, with
 * initMime run before any GMime call. parseEml parses the bytes, reads the header fields, then
 * lets g_mime_message_foreach call visit on every part, which sorts each part into body text,
 * HTML, attachment or inline picture. writeEml builds the headers, a plain text part (inside
 * multipart/alternative when HTML exists), and a multipart/mixed wrapper for attachments. The part
 * bodies are only piece sources: the store's readers are opened, and their bytes converted, while
 * the message is written to the sink.
 */
#include "zettory/standin/server_mime.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

#include "zettory/common/mime_streams.h"
#include "zettory/platform/clock.h"
#include "zettory/platform/text.h"

using namespace zt::text::literals;

namespace zt::standin {

namespace {

void initMime() {
    // std::call_once makes g_mime_init run once even when parsing and export start on several
    // threads.
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// Owns one GObject reference.
template <typename T>
struct Ref {
    T* p = nullptr;
    explicit Ref(T* q = nullptr) : p(q) {}
    ~Ref() {
        if (p) g_object_unref(p);
    }
    // Copies are deleted so that two Refs never unref the same object.
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    T* get() const { return p; }
};

// Converts UTF-8 from GMime to Windows-1252, lossily; a null pointer gives an empty string.
std::string w(const char* utf8) { return utf8 ? text::fromUtf8Lossy(utf8) : std::string(); }

std::string streamBytes(GMimeStream* stream) {
    // Expects a memory stream and copies its whole byte array.
    GByteArray* arr = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
    return std::string(reinterpret_cast<const char*>(arr->data), arr->len);
}

// Flattens an address list to bare addresses: display names are dropped, mailboxes with an empty
// address are skipped, and groups are walked recursively, so "Team: a@x, b@y;" yields a@x and b@y.
std::vector<std::string> mailboxes(InternetAddressList* list) {
    std::vector<std::string> out;
    if (!list) return out;
    int n = internet_address_list_length(list);
    for (int i = 0; i < n; ++i) {
        InternetAddress* a = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(a)) {
            const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a));
            if (addr && *addr) out.push_back(w(addr));
        } else if (INTERNET_ADDRESS_IS_GROUP(a)) {
            for (auto& m : mailboxes(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(a))))
                out.push_back(std::move(m));
        }
    }
    return out;
}

std::string partBytes(GMimePart* part) {
    // The data wrapper writes the content with its transfer encoding removed; a part without
    // content gives empty bytes.
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content) return {};
    Ref<GMimeStream> mem(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(content, mem.get());
    return streamBytes(mem.get());
}

// State carried across the visit calls: only the first plain and first HTML body are taken, and
// the counters number unnamed attachments and inline pictures.
struct Walk {
    MessageIn* msg;
    bool haveText = false, haveHtml = false;
    int unnamed = 0, inlineNo = 0;
};

void visit(GMimeObject* /*parent*/, GMimeObject* part, gpointer data) {
    auto* walk = static_cast<Walk*>(data);
    if (GMIME_IS_MESSAGE_PART(part)) {
        // An attached message travels as an .eml attachment.
        GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part));
        if (!inner) return;
        Ref<GMimeStream> mem(g_mime_stream_mem_new());
        g_mime_object_write_to_stream(GMIME_OBJECT(inner), nullptr, mem.get());
        AttachmentIn a;
        // Attached messages and unnamed attachments share one counter, so names run
        // Nachricht1.eml, Anhang2 and so on.
        a.fileName = "Nachricht" + std::to_string(++walk->unnamed) + ".eml";
        a.data = streamBytes(mem.get());
        walk->msg->attachments.push_back(std::move(a));
        return;
    }
    if (!GMIME_IS_PART(part)) return;
    GMimePart* p = GMIME_PART(part);
    GMimeContentType* ct = g_mime_object_get_content_type(part);
    const char* disposition = g_mime_object_get_disposition(part);
    bool isAttachment = disposition && g_ascii_strcasecmp(disposition, "attachment") == 0;
    const char* filename = g_mime_part_get_filename(p);
    // Only a text part that is neither named nor marked as an attachment can become a body; a
    // second plain or HTML part falls through and is kept as an attachment.
    if (GMIME_IS_TEXT_PART(part) && !isAttachment && !filename) {
        char* t = g_mime_text_part_get_text(GMIME_TEXT_PART(part));
        // The part's text comes converted to UTF-8 from its charset; when that yields null, the
        // raw bytes are read as UTF-8.
        std::string textW = t ? text::fromUtf8Lossy(t) : text::fromUtf8Lossy(partBytes(p));
        g_free(t);
        if (g_mime_content_type_is_type(ct, "text", "html")) {
            if (!walk->haveHtml) {
                walk->msg->html = textW;
                walk->haveHtml = true;
                return;
            }
        } else if (!walk->haveText) {
            walk->msg->content = textW;
            walk->haveText = true;
            return;
        }
    }
    AttachmentIn a;
    a.data = partBytes(p);
    const char* cid = g_mime_object_get_content_id(part);
    bool inlinePicture = cid && *cid && !isAttachment && g_mime_content_type_is_type(ct, "image", "*");
    std::string name = filename ? w(filename) : std::string();
    if (inlinePicture) {
        // The server keeps inline pictures under a name of its own that ends
        // in "$" and two digits.
        std::string stem = name.empty() ? "image" : name.substr(0, name.rfind('.'));
        if (stem.empty()) stem = "image";
        char suffix[8];
        // The modulo wraps the suffix, so the hundredth inline picture gets "$00".
        std::snprintf(suffix, sizeof suffix, ".$%02d", ++walk->inlineNo % 100);
        a.fileName = stem + suffix;
        a.flags = 8;
        a.contentId = w(cid);
    } else {
        a.fileName = name.empty() ? "Anhang" + std::to_string(++walk->unnamed) : name;
    }
    walk->msg->attachments.push_back(std::move(a));
}

std::string germanDate(GDateTime* sent) {
    // A message without a Date header gets the current time.
    if (!sent) return platform::formatGermanDateTime(platform::clock().now());
    // The server's stamps carry no zone: it keeps the instant the mail was
    // sent in its own local time, whatever the sender's clock showed.
    GDateTime* dt = g_date_time_to_local(sent);
    if (!dt) return platform::formatGermanDateTime(platform::clock().now());
    automation::DateTime d{g_date_time_get_year(dt), g_date_time_get_month(dt), g_date_time_get_day_of_month(dt),
                           g_date_time_get_hour(dt), g_date_time_get_minute(dt), g_date_time_get_second(dt)};
    g_date_time_unref(dt);
    return platform::formatGermanDateTime(d);
}

std::string utf8(const std::string& w1252) { return text::toUtf8(w1252); }

// The joined field holds one address per line; empty lines and an empty string add nothing, so
// "a@x\n\nb@y" adds two mailboxes without display names.
void addAddresses(GMimeMessage* m, GMimeAddressType type, const std::string& joined) {
    InternetAddressList* list = g_mime_message_get_addresses(m, type);
    std::size_t start = 0;
    while (start <= joined.size() && !joined.empty()) {
        std::size_t p = joined.find('\n', start);
        std::string one = joined.substr(start, p == std::string::npos ? std::string::npos : p - start);
        if (!one.empty()) {
            InternetAddress* a = internet_address_mailbox_new(nullptr, utf8(one).c_str());
            internet_address_list_add(list, a);
            g_object_unref(a);
        }
        if (p == std::string::npos) break;
        start = p + 1;
    }
}

// A part's content read from the store: opened when the part is written,
// let go when it has been.
common::StueckQuelle storePieces(std::function<std::unique_ptr<BlobReader>()> open) {
    // Each call of the source opens a fresh reader. The Stuecke lambda holds the reader through a
    // shared_ptr, which releases it when that lambda is destroyed.
    return [open = std::move(open)] {
        std::shared_ptr<BlobReader> reader = open();
        return common::Stuecke([reader] { return reader->next(); });
    };
}

GMimePart* binaryPart(const ServerStore& store, std::int64_t attachment, const char* type, const char* subtype) {
    GMimePart* part = g_mime_part_new_with_type(type, subtype);
    // The lambda captures store by reference, so the store must live until the message has been
    // written, as it does within writeEml. A missing attachment throws DatabaseError when the part
    // is written, not when it is built.
    common::setzeStueckweise(part, storePieces([&store, attachment] {
                                 auto pieces = store.attachmentPieces(attachment);
                                 if (!pieces) throw DatabaseError("Den Anhang gibt es nicht mehr."_w);
                                 return pieces;
                             }));
    // Every attachment is sent as base64, whatever its bytes.
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    return part;
}

// A text of the store (Windows-1252) in UTF-8, piece by piece, as far as its
// first NUL: the text a part is given ends there, as a C string does.
common::StueckQuelle utf8Pieces(const ServerStore& store, std::int64_t item, ItemText which, std::size_t length) {
    // Stops after length Windows-1252 bytes, the length the first pass measured up to the first
    // NUL. Each piece is converted to UTF-8 and kept in a shared string, so the returned view
    // stays valid until the next call. An empty text gives no reader and therefore no pieces.
    return [&store, item, which, length] {
        std::shared_ptr<BlobReader> reader = store.itemTextPieces(item, which);
        auto left = std::make_shared<std::size_t>(length);
        auto piece = std::make_shared<std::string>();
        return common::Stuecke([reader, left, piece]() -> std::string_view {
            if (!reader || *left == 0) return {};
            std::string_view w1252 = reader->next();
            if (w1252.size() > *left) w1252 = w1252.substr(0, *left);
            *left -= w1252.size();
            *piece = text::toUtf8(w1252);
            return *piece;
        });
    };
}

// A text part as a text set on it in one piece would be, made piece by
// piece: the character set the text needs (us-ascii, iso-8859-1 or utf-8,
// as GMime chooses it from the text), the text converted to it as it is
// written, and 7bit or 8bit as its transfer encoding.
GMimeObject* textPart(const ServerStore& store, std::int64_t item, ItemText which, const char* subtype) {
    // First pass: how long the text is, up to a NUL, and what it needs.
    std::size_t length = 0;
    GMimeCharset mask;
    // The charset mask rises as the UTF-8 text needs more: level 0 is plain ASCII, level 1 fits
    // ISO-8859-1, and anything else is level 2.
    g_mime_charset_init(&mask);
    if (auto pieces = store.itemTextPieces(item, which)) {
        for (auto piece = pieces->next(); !piece.empty(); piece = pieces->next()) {
            const std::size_t nul = piece.find('\0');
            const std::string utf8 = text::toUtf8(piece.substr(0, nul));
            g_mime_charset_step(&mask, utf8.data(), utf8.size());
            // Counts Windows-1252 bytes before the NUL, with min covering npos; a piece "ab\0cd"
            // adds 2 and ends the pass.
            length += std::min(nul, piece.size());
            if (nul != std::string_view::npos) break;
        }
    }
    const char* charset = mask.level == 0 ? "us-ascii" : mask.level == 1 ? "iso-8859-1" : "utf-8";

    GMimeTextPart* part = g_mime_text_part_new_with_subtype(subtype);
    g_mime_object_set_content_type_parameter(GMIME_OBJECT(part), "charset", charset);
    // Only at level 1 does a filter turn the UTF-8 pieces into ISO-8859-1 while they are written;
    // ASCII and UTF-8 go out as converted.
    Ref<GMimeFilter> convert(mask.level == 1 ? g_mime_filter_charset_new("utf-8", charset) : nullptr);
    common::setzeStueckweise(GMIME_PART(part), utf8Pieces(store, item, which, length), convert.get());
    // Non-ASCII text is sent as 8bit, never quoted-printable.
    g_mime_part_set_content_encoding(GMIME_PART(part),
                                     mask.level > 0 ? GMIME_CONTENT_ENCODING_8BIT : GMIME_CONTENT_ENCODING_7BIT);
    return GMIME_OBJECT(part);
}

}  // namespace

MessageIn parseEml(const std::string& bytes) {
    initMime();
    // Empty input is refused before GMime sees it; bytes that do not parse into a message throw at
    // the next check.
    if (bytes.empty()) throw MailError("Die Datei ist leer."_w);
    Ref<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
    Ref<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    Ref<GMimeMessage> msg(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!msg.get()) throw MailError("Die Datei enthält keine lesbare E-Mail."_w);
    MessageIn m;
    m.type = kEmail;
    m.subject = w(g_mime_message_get_subject(msg.get()));
    InternetAddressList* from = g_mime_message_get_from(msg.get());
    auto senders = mailboxes(from);
    // From is kept as its formatted string, display names included and not encoded. When that
    // string is empty, the first bare mailbox is used.
    if (from && internet_address_list_length(from) > 0) {
        char* s = internet_address_list_to_string(from, nullptr, FALSE);
        m.srFrom = w(s);
        g_free(s);
    }
    if (m.srFrom.empty() && !senders.empty()) m.srFrom = senders.front();
    m.to = mailboxes(g_mime_message_get_to(msg.get()));
    m.cc = mailboxes(g_mime_message_get_cc(msg.get()));
    if (!m.to.empty()) m.srTo = m.to.front();
    const char* id = g_mime_message_get_message_id(msg.get());
    m.routingId = w(id);
    // The Date header becomes the server's German local stamp.
    m.statusTime = germanDate(g_mime_message_get_date(msg.get()));
    Walk walk{&m};
    g_mime_message_foreach(msg.get(), visit, &walk);
    if (!walk.haveText && walk.haveHtml) m.content = "";
    // The whole input is kept as the stored message file.
    m.storedFile = bytes;
    return m;
}

bool writeEml(const ServerStore& store, const ItemRow& message, const std::vector<AttachmentRow>& attachments,
              const std::function<std::error_code(std::string_view)>& sink) {
    initMime();
    Ref<GMimeMessage> msg(g_mime_message_new(TRUE));
    if (!message.srFrom.empty()) {
        // srFrom may hold display names, so it is parsed as an address list; text that does not
        // parse leaves From empty.
        InternetAddressList* parsed = internet_address_list_parse(nullptr, utf8(message.srFrom).c_str());
        if (parsed) {
            internet_address_list_append(g_mime_message_get_from(msg.get()), parsed);
            g_object_unref(parsed);
        }
    }
    addAddresses(msg.get(), GMIME_ADDRESS_TYPE_TO, message.to);
    addAddresses(msg.get(), GMIME_ADDRESS_TYPE_CC, message.cc);
    g_mime_message_set_subject(msg.get(), utf8(message.subject).c_str(), "utf-8");
    // The stamp is read as local time; an unreadable stamp leaves the message without a Date
    // header.
    if (auto d = platform::parseGermanDateTime(message.statusTime)) {
        GTimeZone* tz = g_time_zone_new_local();
        GDateTime* dt = g_date_time_new(tz, d->year, d->month, d->day, d->hour, d->minute, d->second);
        g_time_zone_unref(tz);
        if (dt) {
            g_mime_message_set_date(msg.get(), dt);
            g_date_time_unref(dt);
        }
    }
    if (!message.routingId.empty()) g_mime_message_set_message_id(msg.get(), message.routingId.c_str());

    // The plain part is always written, even for an empty content; HTML is added only when its
    // text is non-empty, since itemTextPieces gives null otherwise.
    GMimeObject* body = textPart(store, message.id, ItemText::Content, "plain");
    if (store.itemTextPieces(message.id, ItemText::Html)) {
        GMimeMultipart* alt = g_mime_multipart_new_with_subtype("alternative");
        g_mime_multipart_add(alt, body);
        // The multipart takes its own reference, so the local one is dropped here and at each add
        // below.
        g_object_unref(body);
        GMimeObject* html = textPart(store, message.id, ItemText::Html, "html");
        g_mime_multipart_add(alt, html);
        g_object_unref(html);
        body = GMIME_OBJECT(alt);
    }
    if (!attachments.empty()) {
        // With attachments, the body becomes the first part of multipart/mixed, followed by the
        // attachments in row order.
        GMimeMultipart* mixed = g_mime_multipart_new_with_subtype("mixed");
        g_mime_multipart_add(mixed, body);
        g_object_unref(body);
        for (const auto& row : attachments) {
            bool inlinePicture = (row.flags & 8) != 0;
            // Inline pictures (flag 8) go out as image/octet-stream with an inline disposition and
            // their Content-ID; all others are application/octet-stream.
            GMimePart* part = binaryPart(store, row.id, inlinePicture ? "image" : "application", "octet-stream");
            g_mime_part_set_filename(part, utf8(row.fileName).c_str());
            if (inlinePicture) {
                g_mime_object_set_disposition(GMIME_OBJECT(part), "inline");
                if (!row.contentId.empty()) g_mime_object_set_content_id(GMIME_OBJECT(part), row.contentId.c_str());
            }
            g_mime_multipart_add(mixed, GMIME_OBJECT(part));
            g_object_unref(part);
        }
        body = GMIME_OBJECT(mixed);
    }
    g_mime_message_set_mime_part(msg.get(), body);
    g_object_unref(body);
    Ref<GMimeStream> out(common::neuerSchreibStrom(sink));
    // The part contents are read from the store only during this write; a negative result, such as
    // a failed sink, answers false.
    return g_mime_object_write_to_stream(GMIME_OBJECT(msg.get()), nullptr, out.get()) >= 0;
}

}  // namespace zt::standin
