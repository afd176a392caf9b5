#include "zettory/gui/folder_listing.h"

#include <system_error>

namespace zt::gui {

std::vector<std::string> listeUnterordner(const std::filesystem::path& ordner) {
    namespace fs = std::filesystem;
    std::vector<std::string> namen;
    std::error_code fehler;
    fs::directory_iterator eintrag(ordner, fs::directory_options::skip_permission_denied, fehler);
    for (; !fehler && eintrag != fs::directory_iterator(); eintrag.increment(fehler)) {
        // The kind the folder's entry tells; for a link, or an entry of a
        // file system that tells none, the status of where it leads (stat,
        // which opens nothing). A link that leads nowhere is no folder.
        std::error_code art;
        if (eintrag->is_directory(art)) namen.push_back(eintrag->path().filename().native());
    }
    return namen;
}

}  // namespace zt::gui
