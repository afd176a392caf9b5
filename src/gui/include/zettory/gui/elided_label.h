#pragma once
// A label for a text that comes from outside (an archive's name in a
// caption): it shows as much as fits with "…" where it is cut and the whole
// text as its tool tip, so a long name never widens its window.
#include <QLabel>

namespace zt::gui {

class GekuerztesLabel : public QLabel {
    Q_OBJECT
public:
    // Up to this many average characters the label asks for its whole text.
    GekuerztesLabel(const QString& text, int zeichen, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Whether the text is cut at the label's present width.
    bool gekuerzt() const;

protected:
    void paintEvent(QPaintEvent* ereignis) override;
    bool event(QEvent* ereignis) override;

private:
    int zeichen_;
};

}  // namespace zt::gui
