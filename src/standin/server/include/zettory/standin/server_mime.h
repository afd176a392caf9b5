#pragma once
// Real e-mail in and out of the server stand-in: an .eml file delivered as a
// message (its text, HTML, attachments and inline pictures), and the .eml
// that the client library writes of a stored mail.
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "zettory/standin/server_store.h"

namespace zt::standin {

class MailError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;  // Windows-1252 text
};

// Reads an RFC 5322 message. The subject, the addresses, the text and the
// file names are turned into Windows-1252; characters it lacks become "?".
// Inline parts with a Content-ID become inline pictures (flag 8) stored under
// a server name ending in "$" and two digits. Throws MailError when the bytes
// hold no message at all.
MessageIn parseEml(const std::string& bytes);

// Writes an RFC 5322 message of a stored mail (a row of itemRef) and its
// attachments into sink as it is encoded; its texts and attachments are read
// from the store piece by piece while they are written, so that a mail of
// any size is exported in a few pieces' worth of memory. False when the
// store could not be read or sink failed.
bool writeEml(const ServerStore& store, const ItemRow& message, const std::vector<AttachmentRow>& attachments,
              const std::function<std::error_code(std::string_view)>& sink);

}  // namespace zt::standin
