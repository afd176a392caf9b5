#include "zettory/engine/web_archive.h"

#include <gmime/gmime.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "zettory/common/mime_streams.h"
#include "zettory/platform/files.h"
#include "zettory/platform/text.h"

namespace zt::engine {
namespace {

// Holds one GObject reference and drops it when it goes.
template <typename T>
class Ref {
public:
    explicit Ref(T* p = nullptr) : p_(p) {}
    ~Ref() {
        if (p_) g_object_unref(p_);
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    T* get() const { return p_; }

private:
    T* p_;
};

void initMime() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

constexpr const char* Praeambel =
    "This message is in MIME format. Since your mail reader does not understand\r\n"
    "this format, some or all of this message may not be legible.\r\n";

// A header value must stay one header: a CR or LF in it (a content id taken
// from the HTML text, a file name from the message) would start a header or
// part of its own in the archived document, so control characters go.
std::string ohneSteuerzeichen(std::string_view s, std::string_view ersatz) {
    std::string out;
    for (char c : s) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F)
            out += ersatz;
        else
            out += c;
    }
    return out;
}

// MIME tokens taken from the message (a picture's extension as its
// subtype, a content id) keep only the characters a token may hold: a
// blank, a quote or a ';' would end the token and start a parameter or a
// header value of the message's choosing.
bool istTokenZeichen(unsigned char c) {
    if (c <= 0x20 || c >= 0x7F) return false;
    return std::string_view("()<>@,;:\\\"/[]?=").find(static_cast<char>(c)) == std::string_view::npos;
}

// A content id ("<" id ">" in the header, "cid:" id in the HTML text) keeps
// the characters of an address: letters, digits and the signs of an atom,
// '.' and '@'.
bool istContentIdZeichen(unsigned char c) {
    if (c <= 0x20 || c >= 0x7F) return false;
    return std::string_view("()<>,;:\\\"[]").find(static_cast<char>(c)) == std::string_view::npos;
}

template <typename Erlaubt>
std::string nurZeichen(std::string_view s, Erlaubt erlaubt) {
    std::string out;
    for (char c : s)
        if (erlaubt(static_cast<unsigned char>(c))) out += c;
    return out;
}

// The address lines (one address per line, lines joined by LF CR and a
// blank) as one folded header value: the lines separated by "," and folded
// with CRLF and a blank, as a header has to be. Empty lines are left out.
std::string alsAdresskopf(std::string_view zeilen) {
    std::vector<std::string> adressen;
    std::string aktuell;
    auto abschliessen = [&] {
        std::string a = ohneSteuerzeichen(aktuell, "");
        while (!a.empty() && a.front() == ' ') a.erase(a.begin());
        while (!a.empty() && a.back() == ' ') a.pop_back();
        if (!a.empty()) adressen.push_back(zt::text::toUtf8(a));
        aktuell.clear();
    };
    for (char c : zeilen) {
        if (c == '\n' || c == '\r')
            abschliessen();
        else
            aktuell += c;
    }
    abschliessen();
    std::string out;
    for (std::size_t i = 0; i < adressen.size(); ++i) {
        out += i == 0 ? " " : ",\r\n ";
        out += adressen[i];
    }
    if (!out.empty()) out += "\r\n";
    return out;
}

// Sets a header to a value that is written exactly as given (it is already
// folded and ends in CRLF).
void setzeRohKopf(GMimeObject* obj, const char* name, const std::string& roh) {
    if (roh.empty()) return;
    GMimeHeaderList* headers = g_mime_object_get_header_list(obj);
    g_mime_header_list_append(headers, name, "", nullptr);
    GMimeHeader* h = g_mime_header_list_get_header(headers, name);
    if (h) g_mime_header_set_raw_value(h, roh.c_str());
}

// The size of the pieces in which a picture or a text goes into the archive.
constexpr std::size_t StueckGroesse = std::size_t{64} * 1024;

// The text split into lines as a string list takes a text: a line ends at CR,
// at LF, or at the pair CR LF; a break at the very end makes no empty line.
// Each line is ended by LF here; the writer turns every line end into CR LF.
// Handed out piece by piece while the archive is written: a long text is
// never held a second time.
common::StueckQuelle zeilenweise(std::string_view text) {
    return [text] {
        auto stueck = std::make_shared<std::string>();
        auto pos = std::make_shared<std::size_t>(0);
        return common::Stuecke([text, stueck, pos]() -> std::string_view {
            std::size_t& i = *pos;
            stueck->clear();
            while (i < text.size() && stueck->size() < StueckGroesse) {
                const char c = text[i++];
                if (c == '\r') {
                    *stueck += '\n';
                    if (i < text.size() && text[i] == '\n') ++i;
                } else {
                    *stueck += c;
                }
            }
            // The last line ends too.
            if (i == text.size() && !text.empty() && text.back() != '\r' && text.back() != '\n') {
                *stueck += '\n';
                ++i;
            }
            return *stueck;
        });
    };
}

// A picture's copy, read piece by piece while the archive is written.
common::StueckQuelle dateiStuecke(const std::filesystem::path& datei) {
    return [datei] {
        auto stueck = std::make_shared<std::string>();
        auto gelesen = std::make_shared<std::uint64_t>(0);
        return common::Stuecke([datei, stueck, gelesen]() -> std::string_view {
            if (auto ec = zt::platform::files().readFilePiece(datei, *gelesen, StueckGroesse, *stueck))
                throw std::system_error(ec, "Bild lesen");
            *gelesen += stueck->size();
            return *stueck;
        });
    };
}

GMimePart* textTeil(const char* untertyp, std::string_view text) {
    GMimePart* part = g_mime_part_new_with_type("text", untertyp);
    g_mime_object_set_content_type_parameter(GMIME_OBJECT(part), "charset", "iso-8859-1");
    // The bytes go in unchanged: the part declares their character set itself.
    common::setzeStueckweise(part, zeilenweise(text));
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    return part;
}

}  // namespace

struct WebArchiv::Impl {
    GMimeMessage* nachricht = nullptr;
    GMimeMultipart* gemischt = nullptr;
    GMimeMultipart* verwandt = nullptr;

    ~Impl() {
        if (verwandt) g_object_unref(verwandt);
        if (gemischt) g_object_unref(gemischt);
        if (nachricht) g_object_unref(nachricht);
    }
};

WebArchiv::WebArchiv(const WebArchivKopf& kopf) : impl_(std::make_unique<Impl>()) {
    initMime();
    impl_->nachricht = g_mime_message_new(FALSE);
    GMimeObject* msg = GMIME_OBJECT(impl_->nachricht);

    // From: parsed into mailboxes when it is an address list, so that a
    // display name is encoded as a header needs; otherwise kept as written.
    std::string von = zt::text::toUtf8(ohneSteuerzeichen(kopf.von, " "));
    if (!von.empty()) {
        InternetAddressList* liste = internet_address_list_parse(nullptr, von.c_str());
        if (liste && internet_address_list_length(liste) > 0) {
            internet_address_list_append(g_mime_message_get_from(impl_->nachricht), liste);
        } else {
            setzeRohKopf(msg, "From", " " + von + "\r\n");
        }
        if (liste) g_object_unref(liste);
    }
    setzeRohKopf(msg, "To", alsAdresskopf(kopf.an));
    setzeRohKopf(msg, "Cc", alsAdresskopf(kopf.cc));
    setzeRohKopf(msg, "Bcc", alsAdresskopf(kopf.bcc));
    if (!kopf.betreff.empty())
        g_mime_message_set_subject(impl_->nachricht, zt::text::toUtf8(ohneSteuerzeichen(kopf.betreff, " ")).c_str(),
                                   "iso-8859-1");
    if (!kopf.datum.empty()) setzeRohKopf(msg, "Date", " " + ohneSteuerzeichen(kopf.datum, " ") + "\r\n");

    impl_->gemischt = g_mime_multipart_new_with_subtype("mixed");
    g_mime_multipart_set_prologue(impl_->gemischt, Praeambel);
    g_mime_message_set_mime_part(impl_->nachricht, GMIME_OBJECT(impl_->gemischt));

    // The boundaries are random and made anew for every multipart, so the
    // nested parts never share one and no pause between the parts is needed.
    impl_->verwandt = g_mime_multipart_new_with_subtype("related");
    g_mime_multipart_add(impl_->gemischt, GMIME_OBJECT(impl_->verwandt));
}

WebArchiv::~WebArchiv() = default;

std::string WebArchiv::bildUntertyp(std::string_view name) {
    auto punkt = name.rfind('.');
    std::string endung = zt::text::asciiLower(punkt == std::string_view::npos ? name : name.substr(punkt + 1));
    if (endung == "jpg" || endung == "jpe") return "jpeg";
    return nurZeichen(endung, istTokenZeichen);
}

void WebArchiv::fuegeBildHinzu(const std::filesystem::path& datei, std::string_view name,
                               std::string_view contentId) {
    // The picture is read when the archive is written; a copy that cannot
    // be read is found out now, while the message can still be given up.
    std::string probe;
    if (auto ec = zt::platform::files().readFilePiece(datei, 0, 1, probe)) throw std::system_error(ec, "Bild lesen");

    std::string untertyp = bildUntertyp(name);
    if (untertyp.empty()) untertyp = "octet-stream";
    Ref<GMimePart> part(g_mime_part_new_with_type("image", untertyp.c_str()));
    GMimeObject* obj = GMIME_OBJECT(part.get());
    std::string cid = nurZeichen(contentId, istContentIdZeichen);
    g_mime_object_set_content_id(obj, cid.c_str());
    // The disposition first: giving the file name to a part without one
    // makes it an attachment.
    g_mime_object_set_disposition(obj, "inline");
    g_mime_part_set_filename(part.get(), zt::text::toUtf8(ohneSteuerzeichen(name, "_")).c_str());
    g_mime_part_set_content_description(part.get(), ("cid:" + cid).c_str());
    common::setzeStueckweise(part.get(), dateiStuecke(datei));
    g_mime_part_set_content_encoding(part.get(), GMIME_CONTENT_ENCODING_BASE64);
    g_mime_multipart_add(impl_->verwandt, obj);
    ++bilder_;
}

void WebArchiv::speichere(std::string_view text, std::string_view html, const std::filesystem::path& ziel) {
    Ref<GMimeMultipart> alternativ(g_mime_multipart_new_with_subtype("alternative"));
    g_mime_multipart_add(impl_->verwandt, GMIME_OBJECT(alternativ.get()));
    Ref<GMimePart> klartext(textTeil("plain", text));
    g_mime_multipart_add(alternativ.get(), GMIME_OBJECT(klartext.get()));
    Ref<GMimePart> htmlTeil(textTeil("html", html));
    g_mime_multipart_add(alternativ.get(), GMIME_OBJECT(htmlTeil.get()));

    GMimeFormatOptions* format = g_mime_format_options_new();
    g_mime_format_options_set_newline_format(format, GMIME_NEWLINE_FORMAT_DOS);
    // Written into the file as it is encoded, pictures and texts piece by
    // piece; a file that could not be written whole is removed again, one
    // whose name was taken meanwhile is someone else's and stays.
    const auto ec = zt::platform::files().createNewInPieces(ziel, [&](const zt::platform::Files::Sink& senke) {
        Ref<GMimeStream> datei(common::neuerSchreibStrom(senke));
        if (g_mime_object_write_to_stream(GMIME_OBJECT(impl_->nachricht), format, datei.get()) < 0)
            return std::make_error_code(std::errc::io_error);
        return std::error_code();
    });
    g_mime_format_options_free(format);
    if (ec) throw std::system_error(ec, "Webarchiv speichern");
}

}  // namespace zt::engine
