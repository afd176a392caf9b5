#pragma once
// The web archive (.mht) of an HTML e-mail: one MIME message, multipart/mixed
// with a preamble, holding a multipart/related part with the inline pictures
// (base64, each with its content id) and, after them, a multipart/alternative
// part with the message text and the HTML text (quoted-printable,
// iso-8859-1). Texts come in as Windows-1252 bytes.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace zt::engine {

// The header values of the web archive, Windows-1252. The address texts are
// address lines as gibAdresszeilen makes them (one address per line);
// an empty value leaves its header out.
struct WebArchivKopf {
    std::string von;       // From
    std::string an;        // To: the primary recipient's address lines
    std::string cc;        // Cc
    std::string bcc;       // Bcc
    std::string betreff;   // Subject
    std::string datum;     // Date, as gibMailDatum writes it
};

class WebArchiv {
public:
    // Begins the message: the headers, the preamble and the related part.
    explicit WebArchiv(const WebArchivKopf& kopf);
    ~WebArchiv();
    WebArchiv(const WebArchiv&) = delete;
    WebArchiv& operator=(const WebArchiv&) = delete;

    // Adds an image part with the bytes of the file to the related part.
    // name is the picture's file name (display form), contentId the id the
    // HTML text refers to as "cid:". The file is read piece by piece when the
    // archive is saved, so it must stay until then. Throws std::system_error
    // when it cannot be read now.
    void fuegeBildHinzu(const std::filesystem::path& datei, std::string_view name, std::string_view contentId);

    // Adds the alternative part with the plain text and the HTML text and
    // writes the whole message into a new file (never replacing one) as it
    // is encoded, pictures and texts piece by piece, never whole. Throws
    // std::system_error when it cannot be written or a picture cannot be
    // read; no file is left then.
    void speichere(std::string_view text, std::string_view html, const std::filesystem::path& ziel);

    // The number of image parts added so far.
    int bildAnzahl() const { return bilder_; }

    // The content type's subtype of a picture: the extension after the last
    // dot, in lower case, "jpg" and "jpe" written as "jpeg".
    static std::string bildUntertyp(std::string_view name);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int bilder_ = 0;
};

}  // namespace zt::engine
