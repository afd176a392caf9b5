#pragma once
// The subfolders of one folder, for the folder tree of the temporary-folder
// dialog: names and kinds, nothing more. Nothing in the folder is opened or
// read, so a fifo, a device or a file of /proc or /sys is passed over as it
// is (Qt's file model asks the MIME database about every file whose name
// says nothing, which reads it; /proc/kmsg then never answers). A link is
// followed by its status alone, to tell whether it leads to a folder.
#include <filesystem>
#include <string>
#include <vector>

namespace zt::gui {

// The names of the folders in `ordner`, links to folders among them, in the
// order the file system gives; empty when it cannot be listed. It takes as
// long as the file system does: a share that no longer answers holds it up.
std::vector<std::string> listeUnterordner(const std::filesystem::path& ordner);

}  // namespace zt::gui
