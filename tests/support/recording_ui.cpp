/*
 * Each Ui call first appends a UiEvent to events_, then answers from the scripted queues. Both
 * kinds of confirmation draw from the one confirmations queue, so a script gives answers in the
 * order questions are asked, whatever their kind.
 */
#include "zettory/test/recording_ui.h"

#include <utility>

namespace zt::platform {

void RecordingUi::message(std::string_view text) {
    events_.push_back({UiEvent::Kind::Message, std::string(text)});
}

bool RecordingUi::confirmYesNo(std::string_view text) {
    events_.push_back({UiEvent::Kind::ConfirmYesNo, std::string(text)});
    if (confirmations.empty()) return true;
    bool answer = confirmations.front();
    confirmations.pop_front();
    return answer;
}

// The caption is neither recorded nor used.
bool RecordingUi::confirmOkCancel(std::string_view text, std::string_view /*caption*/) {
    events_.push_back({UiEvent::Kind::ConfirmOkCancel, std::string(text)});
    if (confirmations.empty()) return true;
    bool answer = confirmations.front();
    confirmations.pop_front();
    return answer;
}

std::optional<std::string> RecordingUi::chooseTempFolder(const std::filesystem::path& inUse) {
    // The event's text is left empty; folder holds inUse.
    events_.push_back({UiEvent::Kind::ChooseTempFolder, {}, inUse});
    if (chosenFolders.empty()) return std::nullopt;
    // A nullopt entry in the script answers as a cancel too.
    auto answer = std::move(chosenFolders.front());
    chosenFolders.pop_front();
    return answer;
}

void RecordingUi::processMessages() {
    events_.push_back({UiEvent::Kind::ProcessMessages, {}});
    // The callback runs after the event is recorded, so events() already shows this
    // ProcessMessages.
    if (onProcessMessages) onProcessMessages();
}

void RecordingUi::requestEnd() {
    events_.push_back({UiEvent::Kind::RequestEnd, {}});
    // Stays true for the object's life; nothing resets it.
    endRequested_ = true;
}

std::vector<std::string> RecordingUi::messages() const {
    std::vector<std::string> texts;
    for (const auto& e : events_)
        if (e.kind == UiEvent::Kind::Message) texts.push_back(e.text);
    return texts;
}

}  // namespace zt::platform
