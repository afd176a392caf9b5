#pragma once
// How the layers below the GUI reach the user: message boxes, confirmations,
// the temporary-folder chooser, the message pump and the end request. The
// GUI programs implement it with Qt; tests install a recorder that answers
// from a script.
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zt::platform {

enum class Answer { Ok, Cancel, Yes, No };

class Ui {
public:
    virtual ~Ui() = default;
    // A plain message: the application's title as caption, one button "OK".
    virtual void message(std::string_view text) = 0;
    // Caption "Bestätigung", buttons "&Ja" / "&Nein". true for Ja.
    virtual bool confirmYesNo(std::string_view text) = 0;
    // Buttons "OK" / "&Abbrechen". true for OK. The caption is the title
    // unless one is given.
    virtual bool confirmOkCancel(std::string_view text, std::string_view caption = {}) = 0;
    // Asks for a temporary folder (a local folder, as Windows-1252 text),
    // starting at the folder in use (empty when none is). nullopt when the
    // user cancelled.
    virtual std::optional<std::string> chooseTempFolder(const std::filesystem::path& inUse) = 0;
    // Lets pending user input and instance messages be handled.
    virtual void processMessages() = 0;
    // Asks for the end of the program. Latches: a request made before the
    // message loop runs still ends the program when the loop is entered.
    // A box or dialog that is open is closed as by its default button, and
    // none waits for the user afterwards: the caller sees endRequested().
    virtual void requestEnd() = 0;
    virtual bool endRequested() const = 0;
};

// The Ui the program uses. A program installs its own at start; until then
// (and after setUi(nullptr)) there is none, and ui() throws std::logic_error:
// no box may be answered for a user who was never asked.
Ui& ui();
void setUi(std::shared_ptr<Ui> ui);

}  // namespace zt::platform
