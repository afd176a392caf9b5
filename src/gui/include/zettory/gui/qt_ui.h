#pragma once
// The Ui port as the GUI programs fill it: Qt message boxes with German
// buttons, the temporary-folder dialog, Qt's event pump, and the end request.
//
// An end request closes every box and dialog that is open, as by its
// default button (a dialog as by its way out), and no box is shown after
// it: an ending program never waits for a click. What a box would have said
// then goes to the error output.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "zettory/platform/ui.h"

namespace zt::gui {

class QtUi : public zt::platform::Ui {
public:
    // What a box does to the program's other windows while it is open.
    enum class AndereFenster {
        Gesperrt,   // nothing else can be used (a program with a main window)
        Bedienbar,  // the tray icon and its menu stay usable (the tray program)
    };

    // The application's title (Windows-1252), the caption of plain messages.
    explicit QtUi(std::string titel, AndereFenster andere = AndereFenster::Gesperrt);

    void message(std::string_view text) override;
    bool confirmYesNo(std::string_view text) override;
    bool confirmOkCancel(std::string_view text, std::string_view caption = {}) override;
    std::optional<std::string> chooseTempFolder(const std::filesystem::path& inUse) override;
    void processMessages() override;
    void requestEnd() override;
    bool endRequested() const override { return endeAngefordert_; }

    // Runs the program's message loop until the end is requested. Qt forgets
    // a quit asked for before its loop runs, and the start-up asks for the
    // end exactly then; so a request made earlier ends the loop at once.
    int exec();

private:
    // Once the end was requested, a box is not shown; its text goes to the
    // error output, and the box answers as by its default button.
    bool zeigtKeineBox(std::string_view text) const;

    std::string titel_;
    AndereFenster andere_;
    bool endeAngefordert_ = false;
    bool schleifeLaeuft_ = false;
};

}  // namespace zt::gui
