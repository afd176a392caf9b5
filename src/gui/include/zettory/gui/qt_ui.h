#pragma once
// The Ui port as the GUI programs fill it: Qt message boxes with German
// buttons, the temporary-folder dialog, Qt's event pump, and the end request.
#include <optional>
#include <string>
#include <string_view>

#include "zettory/platform/ui.h"

namespace zt::gui {

class QtUi : public zt::platform::Ui {
public:
    // The application's title (Windows-1252), the caption of plain messages.
    explicit QtUi(std::string titel);

    void message(std::string_view text) override;
    bool confirmYesNo(std::string_view text) override;
    bool confirmOkCancel(std::string_view text, std::string_view caption = {}) override;
    std::optional<std::string> chooseTempFolder() override;
    void processMessages() override;
    void requestEnd() override;
    bool endRequested() const override { return endeAngefordert_; }

    // Runs the program's message loop until the end is requested. Qt forgets
    // a quit asked for before its loop runs, and the start-up asks for the
    // end exactly then; so a request made earlier ends the loop at once.
    int exec();

private:
    std::string titel_;
    bool endeAngefordert_ = false;
};

}  // namespace zt::gui
