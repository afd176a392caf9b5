#pragma once
// The user as tests see them: a Ui that records what was shown and answers
// from a script. It keeps the port's namespace, as the recorder of that port.
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zettory/platform/ui.h"

namespace zt::platform {

// What a RecordingUi was asked.
struct UiEvent {
    enum class Kind { Message, ConfirmYesNo, ConfirmOkCancel, ChooseTempFolder, ProcessMessages, RequestEnd };
    Kind kind;
    std::string text;  // Windows-1252
    std::filesystem::path folder;  // ChooseTempFolder: the folder in use
};

class RecordingUi : public Ui {
public:
    // Scripted answers, taken in order; when the script is empty,
    // confirmations answer true and the chooser cancels.
    std::deque<bool> confirmations;
    std::deque<std::optional<std::string>> chosenFolders;
    // Called on every processMessages (tests use it to act "during" a run).
    std::function<void()> onProcessMessages;

    void message(std::string_view text) override;
    bool confirmYesNo(std::string_view text) override;
    bool confirmOkCancel(std::string_view text, std::string_view caption = {}) override;
    std::optional<std::string> chooseTempFolder(const std::filesystem::path& inUse) override;
    void processMessages() override;
    void requestEnd() override;
    bool endRequested() const override { return endRequested_; }

    const std::vector<UiEvent>& events() const { return events_; }
    // The texts of all plain messages shown, in order.
    std::vector<std::string> messages() const;

private:
    std::vector<UiEvent> events_;
    bool endRequested_ = false;
};

}  // namespace zt::platform
