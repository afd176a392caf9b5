#include "zettory/gui/modal.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <QDialog>

#include "zettory/platform/ui.h"

namespace zt::gui {

namespace {

// Everything runs on the GUI thread: a plain list, innermost window last.
std::vector<OffenesFenster*>& offene() {
    static std::vector<OffenesFenster*> liste;
    return liste;
}

}  // namespace

OffenesFenster::OffenesFenster(std::function<void()> schliessen) : schliessen_(std::move(schliessen)) {
    offene().push_back(this);
}

OffenesFenster::~OffenesFenster() {
    auto& liste = offene();
    liste.erase(std::remove(liste.begin(), liste.end(), this), liste.end());
}

void schliesseOffeneFenster() {
    // Closing a window only tells its loop to end; the loops return after
    // this, innermost first, and only then take their entries away.
    const auto alle = offene();
    for (auto it = alle.rbegin(); it != alle.rend(); ++it) (*it)->schliessen_();
}

int zeigeModal(QDialog& dialog, int beimEnde) {
    if (zt::platform::ui().endRequested()) return beimEnde;
    int ergebnis;
    {
        OffenesFenster offen([&dialog, beimEnde] { dialog.done(beimEnde); });
        ergebnis = dialog.exec();
    }
    return zt::platform::ui().endRequested() ? beimEnde : ergebnis;
}

}  // namespace zt::gui
