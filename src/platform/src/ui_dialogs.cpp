// The archive client's dialogs as its stand-in shows them.
#include <mutex>

#include "zettory/platform/dialog_ports.h"

namespace zt::platform {

// Answers every folder request as cancelled and every keyword edit as not done, without showing
// anything.
std::optional<std::int32_t> CancellingArchiveDialogs::chooseFolder(std::string_view,
                                                                   const std::vector<ArchiveFolder>&) {
    return std::nullopt;
}

bool CancellingArchiveDialogs::editKeywords(std::int32_t) { return false; }

std::optional<std::int32_t> ScriptedArchiveDialogs::chooseFolder(std::string_view caption,
                                                                 const std::vector<ArchiveFolder>& folders) {
    // Each call is recorded with its caption and folder list before the scripted answer is taken,
    // so unanswered requests can still be inspected.
    folderCaptions_.emplace_back(caption);
    folderLists_.push_back(folders);
    // Answers are consumed front first, one per call; once the queue is empty, every further
    // request counts as cancelled.
    if (folderChoices.empty()) return std::nullopt;
    auto choice = folderChoices.front();
    folderChoices.pop_front();
    return choice;
}

bool ScriptedArchiveDialogs::editKeywords(std::int32_t documentId) {
    keywordDocuments_.push_back(documentId);
    if (keywordAnswers.empty()) return false;
    bool answer = keywordAnswers.front();
    keywordAnswers.pop_front();
    return answer;
}

namespace {

std::mutex& currentMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<ArchiveDialogs>& current() {
    // Starts as the cancelling dialogs, so archiveDialogs can dereference without any earlier
    // setArchiveDialogs.
    static std::shared_ptr<ArchiveDialogs> dialogs = std::make_shared<CancellingArchiveDialogs>();
    return dialogs;
}

}  // namespace

ArchiveDialogs& archiveDialogs() {
    std::lock_guard lock(currentMutex());
    return *current();
}

void setArchiveDialogs(std::shared_ptr<ArchiveDialogs> dialogs) {
    std::lock_guard lock(currentMutex());
    // A null argument restores the cancelling dialogs, which keeps current() non-null.
    current() = dialogs ? std::move(dialogs) : std::make_shared<CancellingArchiveDialogs>();
}

}  // namespace zt::platform
