#pragma once
// Real e-mail in and out of the server stand-in: an .eml file delivered as a
// message (its text, HTML, attachments and inline pictures), and the .eml
// that the client library writes of a stored mail.
#include <stdexcept>
#include <string>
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

// An RFC 5322 message of a stored mail and its attachments.
std::string writeEml(const ItemRow& message, const std::vector<std::pair<AttachmentRow, std::string>>& attachments);

}  // namespace zt::standin
