#pragma once
// The version box of both programs: a picture, the program's version, the
// years, and a link to the maker's web page.
#include <string>
#include <string_view>

#include <QDialog>

#include "zettory/gui/program_identity.h"

class QLabel;
class QPushButton;

namespace zt::gui {

// The maker's web page: the link's text and where a click leads.
inline constexpr std::string_view HerstellerAdresse = "https://zettory.invalid/";

// "Version: a.b.c.d" for a version text of one to four numbers of 16 bits
// each (missing ones count 0); just "Version:" for anything else.
std::string versionsZeile(std::string_view version);
// "© 2002", and from 2003 on "© 2002 - <year>" (Windows-1252).
std::string copyrightZeile(int jahr);

class TF_Info : public QDialog {
    Q_OBJECT
public:
    // The two programs' boxes differ in height and in how the labels over
    // the picture are drawn.
    using Programm = Anwendung;

    explicit TF_Info(Programm programm, QWidget* parent = nullptr);

    // L_Version := the version line of the running program.
    void lookupVersion();
    // L_copyright := the year line of today.
    void setCopyright();

protected:
    bool eventFilter(QObject* objekt, QEvent* ereignis) override;

private:
    void baueSteuerelemente();
    void verbinde();
    void ordne();
    void FormCreate();

    void L_LinkClick();
    void L_LinkMouseEnter();
    void L_LinkMouseLeave();

    const Programm programm_;
    QLabel* InfoImage = nullptr;
    QLabel* L_Version = nullptr;
    QLabel* L_Link = nullptr;
    QLabel* L_copyright = nullptr;
    QPushButton* B_OK = nullptr;
};

}  // namespace zt::gui
