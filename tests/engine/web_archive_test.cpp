/*
 * Checks the web archive writer by parsing each saved file back with GMime and walking its tree.
 * Gelesen turns the bytes into a message, and the free helpers read a part's type, children,
 * headers and decoded content. WebArchivTest writes input pictures into the scratch folder and
 * supplies a filled header. The tests cover the mixed, related and alternative nesting with its
 * headers and encodings, CR LF line ends, values that carry line breaks, refusal to overwrite,
 * parts larger than one read piece and the picture subtype taken from the extension.
 */
#include <gmime/gmime.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "zettory/engine/web_archive.h"
#include "zettory/platform/files.h"
#include "zettory/platform/text.h"
#include "zettory/test/failing_files.h"
#include "zettory/test/files.h"
#include "zettory/test/scratch.h"

using namespace zt::text::literals;

namespace zt::engine::test {
namespace {

// The saved file parsed back, for looking at its tree.
class Gelesen {
public:
    // When parsing fails msg_ stays null, which the destructor and the tests' null checks rely on;
    // the parser and stream are released once the message is built.
    explicit Gelesen(const std::string& bytes) {
        GMimeStream* s = g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size());
        GMimeParser* p = g_mime_parser_new_with_stream(s);
        msg_ = g_mime_parser_construct_message(p, nullptr);
        g_object_unref(p);
        g_object_unref(s);
    }
    ~Gelesen() {
        if (msg_) g_object_unref(msg_);
    }
    GMimeMessage* msg() const { return msg_; }
    GMimeObject* teil() const { return g_mime_message_get_mime_part(msg_); }

private:
    GMimeMessage* msg_ = nullptr;
};

std::string typ(GMimeObject* o) {
    // GMime allocates the type text, so it is copied into a std::string before g_free.
    char* t = g_mime_content_type_get_mime_type(g_mime_object_get_content_type(o));
    std::string s = t;
    g_free(t);
    return s;
}
// Zero-based index into a multipart; o must be a multipart.
GMimeObject* kind(GMimeObject* o, int i) { return g_mime_multipart_get_part(GMIME_MULTIPART(o), i); }
int kinder(GMimeObject* o) { return g_mime_multipart_get_count(GMIME_MULTIPART(o)); }
std::string kopfWert(GMimeObject* o, const char* name) {
    const char* v = g_mime_object_get_header(o, name);
    // A missing header reads as an empty string, so tests can assert its absence by comparing with
    // an empty string.
    return v ? v : "";
}
std::string inhaltVon(GMimeObject* o) {
    GMimeStream* mem = g_mime_stream_mem_new();
    // Writes the decoded content, so base64 and quoted-printable parts compare directly against
    // the bytes that went in.
    g_mime_data_wrapper_write_to_stream(g_mime_part_get_content(GMIME_PART(o)), mem);
    GByteArray* a = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem));
    // Built with the array length, so zero bytes inside a picture are kept.
    std::string s(reinterpret_cast<char*>(a->data), a->len);
    g_object_unref(mem);
    return s;
}

class WebArchivTest : public zt::test::Scratch {
protected:
    std::filesystem::path datei(const std::string& name, const std::string& bytes) {
        // Creates the scratch folder first, as tmp() need not exist yet.
        std::filesystem::create_directories(tmp());
        auto p = tmp() / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    WebArchivKopf kopf() {
        WebArchivKopf k;
        k.von = "Anna Groß <anna@kunde.de>"_w;
        k.an = "<bert@firma.de>";
        // Two addresses split by LF CR and a space; the saved Cc header must fold them as a comma,
        // CR LF and a space.
        k.cc = "<dora@firma.de>\n\r <emil@firma.de>";
        k.betreff = "Grüße"_w;
        k.datum = "14 Dec 2026 09:30:00 +0100";
        return k;
    }
};

TEST_F(WebArchivTest, TheTreeHeadersAndEncodingsAreThoseOfAWebArchive) {
    WebArchiv w(kopf());
    // An upper-case extension still gives image/jpeg, and a non-ASCII file name must come back
    // intact from the parsed part.
    w.fuegeBildHinzu(datei("a.jpg", std::string("\xFF\xD8\xFF\xE0jpeg", 8)), "bild.JPG", "bild1@x");
    w.fuegeBildHinzu(datei("b.gif", "GIF89a"), "Bild ü.gif"_w, "bild2@x");
    auto ziel = tmp() / "archiv.mht";
    w.speichere("Grüße\r\nZeile 2 €"_w, "<p>Grüße</p>"_w, ziel);
    std::string bytes = zt::test::readFile(ziel);

    // Every line ends in CR LF; the preamble stands in front of the first part.
    for (std::size_t p = bytes.find('\n'); p != std::string::npos; p = bytes.find('\n', p + 1))
        ASSERT_TRUE(p > 0 && bytes[p - 1] == '\r') << "bare LF at " << p;
    EXPECT_NE(bytes.find("\r\n\r\nThis message is in MIME format. Since your mail reader does not understand\r\n"
                         "this format, some or all of this message may not be legible.\r\n"),
              std::string::npos);

    Gelesen g(bytes);
    ASSERT_NE(g.msg(), nullptr);
    EXPECT_EQ(kopfWert(GMIME_OBJECT(g.msg()), "To"), "<bert@firma.de>");
    EXPECT_NE(bytes.find("Cc: <dora@firma.de>,\r\n <emil@firma.de>\r\n"), std::string::npos)
        << "one address per line of the header";
    EXPECT_EQ(bytes.find("Bcc:"), std::string::npos) << "an empty address text gives no header";
    EXPECT_NE(bytes.find("Date: 14 Dec 2026 09:30:00 +0100\r\n"), std::string::npos);
    EXPECT_EQ(std::string(g_mime_message_get_subject(g.msg())), "Grüße");
    char* von = internet_address_list_to_string(g_mime_message_get_from(g.msg()), nullptr, FALSE);
    EXPECT_EQ(std::string(von), "Anna Groß <anna@kunde.de>");
    g_free(von);

    GMimeObject* mixed = g.teil();
    EXPECT_EQ(typ(mixed), "multipart/mixed");
    EXPECT_EQ(kopfWert(mixed, "Content-Transfer-Encoding"), "");
    ASSERT_EQ(kinder(mixed), 1);
    GMimeObject* related = kind(mixed, 0);
    EXPECT_EQ(typ(related), "multipart/related");
    ASSERT_EQ(kinder(related), 3) << "the pictures, then the alternative part";

    GMimeObject* bild = kind(related, 0);
    EXPECT_EQ(typ(bild), "image/jpeg");
    EXPECT_EQ(std::string(g_mime_object_get_content_id(bild)), "bild1@x");
    EXPECT_EQ(std::string(g_mime_object_get_disposition(bild)), "inline");
    EXPECT_EQ(std::string(g_mime_part_get_filename(GMIME_PART(bild))), "bild.JPG");
    EXPECT_EQ(std::string(g_mime_object_get_content_type_parameter(bild, "name")), "bild.JPG");
    EXPECT_EQ(kopfWert(bild, "Content-Description"), "cid:bild1@x");
    EXPECT_EQ(g_mime_part_get_content_encoding(GMIME_PART(bild)), GMIME_CONTENT_ENCODING_BASE64);
    EXPECT_EQ(inhaltVon(bild), std::string("\xFF\xD8\xFF\xE0jpeg", 8));
    GMimeObject* bild2 = kind(related, 1);
    EXPECT_EQ(typ(bild2), "image/gif");
    EXPECT_EQ(std::string(g_mime_part_get_filename(GMIME_PART(bild2))), "Bild ü.gif");

    GMimeObject* alt = kind(related, 2);
    EXPECT_EQ(typ(alt), "multipart/alternative");
    ASSERT_EQ(kinder(alt), 2);
    GMimeObject* plain = kind(alt, 0);
    GMimeObject* html = kind(alt, 1);
    EXPECT_EQ(typ(plain), "text/plain");
    EXPECT_EQ(typ(html), "text/html");
    for (GMimeObject* t : {plain, html}) {
        EXPECT_EQ(std::string(g_mime_object_get_content_type_parameter(t, "charset")), "iso-8859-1");
        EXPECT_EQ(g_mime_part_get_content_encoding(GMIME_PART(t)), GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    }
    // A closing CR LF is added after the last line; both texts go out as ISO-8859-1
    // quoted-printable.
    EXPECT_EQ(inhaltVon(plain), "Grüße\r\nZeile 2 €\r\n"_w) << "the bytes as they came, each line ended by CR LF";
    EXPECT_EQ(inhaltVon(html), "<p>Grüße</p>\r\n"_w);

    std::string b1 = g_mime_multipart_get_boundary(GMIME_MULTIPART(mixed));
    std::string b2 = g_mime_multipart_get_boundary(GMIME_MULTIPART(related));
    std::string b3 = g_mime_multipart_get_boundary(GMIME_MULTIPART(alt));
    // Three distinct boundaries, so no nested part can end its parent early.
    EXPECT_NE(b1, b2);
    EXPECT_NE(b2, b3);
    EXPECT_NE(b1, b3);
}

TEST_F(WebArchivTest, EmptyTextsGiveEmptyPartsAndLineBreaksOfEveryKindBecomeCrLf) {
    WebArchiv w(WebArchivKopf{});
    auto ziel = tmp() / "leer.mht";
    std::filesystem::create_directories(tmp());
    // Worked through: a CR b LF c CR LF d LF CR e gives five breaks, LF CR counting twice, plus a
    // closing CR LF after e.
    w.speichere("", "a\rb\nc\r\nd\n\re", ziel);
    Gelesen g(zt::test::readFile(ziel));
    GMimeObject* alt = kind(kind(g.teil(), 0), 0);
    // An empty plain text stays empty, with no CR LF added.
    EXPECT_EQ(inhaltVon(kind(alt, 0)), "");
    // LF CR is two breaks, as a string list reads it.
    EXPECT_EQ(inhaltVon(kind(alt, 1)), "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n");
}

TEST_F(WebArchivTest, ValuesFromTheMessageCannotAddHeadersOrParts) {
    WebArchivKopf k;
    k.von = "x@y\r\nX-Boese: 1";
    k.betreff = "Hallo\r\nX-Boese: 2";
    k.cc = "<a@b>\n\r <c@d>\r\nX-Boese: 3";
    WebArchiv w(k);
    // The picture's file name and content id carry line breaks too; the picture is still added, as
    // bildAnzahl shows.
    w.fuegeBildHinzu(datei("p.gif", "GIF89a"), "p\r\nX-Boese: 4.gif", "id@x\r\nX-Boese: 5");
    auto ziel = tmp() / "b.mht";
    w.speichere("t", "h", ziel);
    std::string bytes = zt::test::readFile(ziel);
    // No value may start a header line of its own, and the file must still parse.
    EXPECT_EQ(bytes.find("\r\nX-Boese"), std::string::npos) << bytes;
    Gelesen g(bytes);
    ASSERT_NE(g.msg(), nullptr);
    EXPECT_EQ(w.bildAnzahl(), 1);

    // A content id keeps only what an address may hold.
    WebArchiv v(WebArchivKopf{});
    // The quotes, the space and the angle brackets are dropped, leaving abc@x in both Content-Id
    // and Content-Description.
    v.fuegeBildHinzu(datei("q.gif", "GIF89a"), "q.gif", "\"a b\"<c>@x");
    auto ziel2 = tmp() / "c.mht";
    v.speichere("t", "h", ziel2);
    std::string mit = zt::test::readFile(ziel2);
    EXPECT_NE(mit.find("Content-Id: <abc@x>\r\n"), std::string::npos) << mit;
    EXPECT_NE(mit.find("Content-Description: cid:abc@x\r\n"), std::string::npos) << mit;
}

TEST_F(WebArchivTest, AnArchiveIsNeverWrittenOverAnExistingFile) {
    auto ziel = datei("da.mht", "fremd");
    WebArchiv w(kopf());
    // speichere throws rather than replace the file, and the file's bytes stay as they were;
    // adding a picture that does not exist throws at once.
    EXPECT_THROW(w.speichere("t", "h", ziel), std::system_error);
    EXPECT_EQ(zt::test::readFile(ziel), "fremd");
    EXPECT_THROW(w.fuegeBildHinzu(tmp() / "fehlt.gif", "fehlt.gif", "c@x"), std::system_error);
}

// Pictures and texts go into the file piece by piece: what straddles the
// pieces (a picture of several, a line break split between two) comes out
// whole, and a picture that can no longer be read leaves no file behind.
TEST_F(WebArchivTest, PartsLongerThanAPieceComeOutWholeOrNotAtAll) {
    // One piece is 64 KiB; a picture of three pieces plus 7 bytes takes four reads.
    const std::size_t stueck = std::size_t{64} * 1024;
    std::string bild(3 * stueck + 7, '\0');
    for (std::size_t i = 0; i < bild.size(); ++i) bild[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    // A CR LF split between the first two pieces of the text, a lone CR at
    // the end of the second.
    std::string text = std::string(stueck - 1, 'a') + "\r\n" + std::string(stueck - 2, 'b') + "\r" + "c";
    // The CR ending the first piece and the LF starting the second give one break, the lone CR
    // closing the second piece becomes CR LF before c, and c then gets its own closing CR LF.
    std::string erwartet = std::string(stueck - 1, 'a') + "\r\n" + std::string(stueck - 2, 'b') + "\r\nc\r\n";

    WebArchiv w(kopf());
    w.fuegeBildHinzu(datei("gross.gif", bild), "gross.gif", "gross@x");
    auto ziel = tmp() / "gross.mht";
    w.speichere(text, text, ziel);
    Gelesen g(zt::test::readFile(ziel));
    GMimeObject* related = kind(g.teil(), 0);
    EXPECT_EQ(inhaltVon(kind(related, 0)), bild);
    // With one picture, the alternative part is the second child of related.
    GMimeObject* alt = kind(related, 1);
    EXPECT_EQ(inhaltVon(kind(alt, 0)), erwartet);
    EXPECT_EQ(inhaltVon(kind(alt, 1)), erwartet);

    // Swaps the process-wide file layer; it is put back before the checks, or later tests would
    // run on the failing one.
    auto files = std::make_shared<platform::FailingFiles>();
    platform::setFiles(files);
    WebArchiv v(kopf());
    v.fuegeBildHinzu(datei("weg.gif", bild), "weg.gif", "weg@x");
    // The third piece of the picture cannot be read, once the file is half written.
    files->addFault({platform::FileOp::Read, files->calls(platform::FileOp::Read) + 3, "weg.gif"});
    auto halb = tmp() / "halb.mht";
    EXPECT_THROW(v.speichere("t", "h", halb), std::system_error);
    platform::setFiles(platform::localFiles());
    // The failed write leaves no file at the target.
    EXPECT_FALSE(std::filesystem::exists(halb));
}

TEST(WebArchivUntertyp, FromTheExtensionInLowerCase) {
    struct Fall {
        const char* name;
        const char* untertyp;
    };
    // Examples: a.JPE gives jpeg, x.tar.PNG uses only the last extension and gives png, and
    // a.exe"; name=x loses its quote, semicolon, space and equals sign to give exenamex.
    for (Fall f : {Fall{"a.jpg", "jpeg"}, Fall{"a.JPE", "jpeg"}, Fall{"a.jpeg", "jpeg"}, Fall{"a.GIF", "gif"},
                   Fall{"x.tar.PNG", "png"}, Fall{"a.bmp", "bmp"},
                   // What a token cannot hold goes: no parameter of the sender's making.
                   Fall{"a.exe\"; name=x", "exenamex"}, Fall{"a.g i(f)", "gif"}})
        EXPECT_EQ(WebArchiv::bildUntertyp(f.name), f.untertyp) << f.name;
}

}  // namespace
}  // namespace zt::engine::test
