#pragma once
// The progress of a running structure transfer: two bars with their
// counting lines, a log of what went wrong, and "&Abbrechen". The window is
// not modal: the engine works while it is open and lets the user's input be
// handled between two messages, and it reads done to learn of an abort.
#include <cstdint>
#include <string>
#include <string_view>

#include <QDialog>

#include "zettory/engine/dialogs.h"

class QCloseEvent;
class QHideEvent;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace zt::shell {

// The counters, written and read by the engine, are those of the
// Fortschrittszaehlung (its fertig: Qt's done() closes a dialog).
class TF_Transfer : public QDialog, public zt::engine::Fortschrittszaehlung {
    Q_OBJECT
public:
    explicit TF_Transfer(QWidget* parent = nullptr);

    void setzeArchiv(std::string_view name);
    void aktArchive(std::int32_t n);
    void aktNachrichten(std::int32_t n);
    void setzeFertig();
    void schreibeLog(std::string_view zeile);

    // Escape asks like the close box, never closes behind the question.
    void reject() override;

signals:
    // The window was hidden: the engine's wait at the end may stop.
    void versteckt();

protected:
    void closeEvent(QCloseEvent* ereignis) override;
    void hideEvent(QHideEvent* ereignis) override;

private:
    void baueSteuerelemente();
    void verbinde();
    void ordne();
    void FormCreate();

    void B_AbortClick();
    bool FormCloseQuery();

    QProgressBar* PB_Archives = nullptr;
    QLabel* L_Archives = nullptr;
    QProgressBar* PB_Messages = nullptr;
    QLabel* L_Messages = nullptr;
    QPlainTextEdit* M_Log = nullptr;
    QPushButton* B_Abort = nullptr;
};

}  // namespace zt::shell
