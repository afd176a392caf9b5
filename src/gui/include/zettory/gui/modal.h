#pragma once
// Modal windows in a program that may be told to end at any moment: by its
// menu, by the stop message of another program, by a signal of the system.
// An end request closes every modal window that is open, as its way out,
// and no modal window is shown any more once the end was requested; so no
// window ever keeps an ending program waiting for a click.
#include <functional>

class QDialog;

namespace zt::gui {

// Shows the dialog modally and returns its result, as QDialog::exec does.
// When the program is asked to end, the dialog is closed with `beimEnde`,
// and a program that is ending returns `beimEnde` without showing it.
int zeigeModal(QDialog& dialog, int beimEnde);

// A modal wait of its own (a box, a loop that waits for a window) says how
// to end it for as long as it lasts.
class OffenesFenster {
public:
    explicit OffenesFenster(std::function<void()> schliessen);
    ~OffenesFenster();
    OffenesFenster(const OffenesFenster&) = delete;
    OffenesFenster& operator=(const OffenesFenster&) = delete;

private:
    friend void schliesseOffeneFenster();
    std::function<void()> schliessen_;
};

// Ends every modal wait that is open; the end request calls it.
void schliesseOffeneFenster();

}  // namespace zt::gui
