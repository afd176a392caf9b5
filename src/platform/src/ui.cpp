// The Ui the layers below the GUI talk to, and the recorder that stands in
// for the user in tests.
#include "zettory/platform/ui.h"

#include <mutex>
#include <stdexcept>

#include "zettory/platform/text.h"

namespace zt::platform {

using namespace zt::text::literals;

namespace {

std::mutex& currentMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<Ui>& current() {
    static std::shared_ptr<Ui> ui;
    return ui;
}

}  // namespace

Ui& ui() {
    std::lock_guard lock(currentMutex());
    // A stand-in user who answers for the real one would confirm whatever a
    // program that forgot its set-up asks; better it stops at the first box.
    if (!current())
        throw std::logic_error("Keine Benutzeroberfläche eingerichtet: zt::platform::setUi wurde nicht aufgerufen."_w);
    return *current();
}

void setUi(std::shared_ptr<Ui> ui) {
    std::lock_guard lock(currentMutex());
    current() = std::move(ui);
}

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

bool RecordingUi::confirmOkCancel(std::string_view text, std::string_view /*caption*/) {
    events_.push_back({UiEvent::Kind::ConfirmOkCancel, std::string(text)});
    if (confirmations.empty()) return true;
    bool answer = confirmations.front();
    confirmations.pop_front();
    return answer;
}

std::optional<std::string> RecordingUi::chooseTempFolder(const std::filesystem::path& inUse) {
    events_.push_back({UiEvent::Kind::ChooseTempFolder, {}, inUse});
    if (chosenFolders.empty()) return std::nullopt;
    auto answer = std::move(chosenFolders.front());
    chosenFolders.pop_front();
    return answer;
}

void RecordingUi::processMessages() {
    events_.push_back({UiEvent::Kind::ProcessMessages, {}});
    if (onProcessMessages) onProcessMessages();
}

void RecordingUi::requestEnd() {
    events_.push_back({UiEvent::Kind::RequestEnd, {}});
    endRequested_ = true;
}

std::vector<std::string> RecordingUi::messages() const {
    std::vector<std::string> texts;
    for (const auto& e : events_)
        if (e.kind == UiEvent::Kind::Message) texts.push_back(e.text);
    return texts;
}

}  // namespace zt::platform
