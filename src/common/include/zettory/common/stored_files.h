#pragma once
// Copies of what the server keeps: an attachment written out by the server
// itself, and the stored files of fax, voice, video and audio messages, read
// from the server's folders.
#include <filesystem>
#include <string>
#include <string_view>

#include "zettory/platform/automation.h"
#include "zettory/platform/files.h"

namespace zt::common {

// Lets the server write the attachment into folder under a safe name made
// from fileName (the name the message gives). The name stays as it was for
// the document; saved receives both forms (saved.disk is the file name in
// folder). True when the attachment's "CopyOut" returned without error; on
// failure the claimed name is released again.
bool speichereAnhang(const zt::automation::ObjectPtr& attachment, const std::filesystem::path& folder,
                     std::string_view fileName, zt::platform::DiskName& saved);

// Copies the stored file firstPath + storedExtension, or, when that does not
// exist, secondPath + storedExtension (both server paths), to a new file
// folder/klmsgN.copyExtension. The full name of the copy, or empty.
std::filesystem::path kopiereInTemp(std::string_view firstPath, std::string_view secondPath,
                                    std::string_view storedExtension, std::string_view copyExtension,
                                    const std::filesystem::path& folder);

}  // namespace zt::common
