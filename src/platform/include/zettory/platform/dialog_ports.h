#pragma once
// The archive client's own dialogs, which its stand-in shows when the system
// asks for them: the folder dialog (the user picks the folder a document goes
// to) and the keywording dialog (the user edits a document's index fields).
// The GUI programs install Qt forms; tests script the answers; a program
// without a window gets the default, which cancels both.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zt::platform {

// A folder of the archive as the folder dialog shows it; a folder's parent
// comes before it in the list the dialog gets.
struct ArchiveFolder {
    std::int32_t id = 0;
    std::int32_t parent = 0;  // 0 right below the archive's root
    std::string name;         // Windows-1252

    bool operator==(const ArchiveFolder&) const = default;
};

class ArchiveDialogs {
public:
    virtual ~ArchiveDialogs() = default;
    // The folder dialog with a caption (Windows-1252, such as "Bitte wählen
    // Sie das Ablageziel") over the archive's folders. The chosen folder's
    // id, nullopt when the user closed it without a choice.
    virtual std::optional<std::int32_t> chooseFolder(std::string_view caption,
                                                     const std::vector<ArchiveFolder>& folders) = 0;
    // The keywording dialog for a document. true for OK, false for cancel.
    virtual bool editKeywords(std::int32_t documentId) = 0;
};

// Answers nothing chosen and cancel.
class CancellingArchiveDialogs : public ArchiveDialogs {
public:
    std::optional<std::int32_t> chooseFolder(std::string_view caption,
                                             const std::vector<ArchiveFolder>& folders) override;
    bool editKeywords(std::int32_t documentId) override;
};

// Answers from a script, in order, and records what it was asked. When a
// script runs out, the answer is that of CancellingArchiveDialogs.
class ScriptedArchiveDialogs : public ArchiveDialogs {
public:
    std::deque<std::optional<std::int32_t>> folderChoices;
    std::deque<bool> keywordAnswers;

    std::optional<std::int32_t> chooseFolder(std::string_view caption,
                                             const std::vector<ArchiveFolder>& folders) override;
    bool editKeywords(std::int32_t documentId) override;

    const std::vector<std::string>& folderCaptions() const { return folderCaptions_; }
    // The folders each folder dialog was shown with.
    const std::vector<std::vector<ArchiveFolder>>& folderLists() const { return folderLists_; }
    const std::vector<std::int32_t>& keywordDocuments() const { return keywordDocuments_; }

private:
    std::vector<std::string> folderCaptions_;
    std::vector<std::vector<ArchiveFolder>> folderLists_;
    std::vector<std::int32_t> keywordDocuments_;
};

// The dialogs the archive client's stand-in shows; CancellingArchiveDialogs
// until a program or test installs its own.
ArchiveDialogs& archiveDialogs();
void setArchiveDialogs(std::shared_ptr<ArchiveDialogs> dialogs);

}  // namespace zt::platform
