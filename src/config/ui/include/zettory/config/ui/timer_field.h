#pragma once
// The timer row of the settings window: whole minutes in the window, the
// interval "TimerInt" in milliseconds in the settings.
#include <cstdint>
#include <optional>
#include <stdexcept>

#include <QLineEdit>

namespace zt::config {

// The minutes that a stored interval shows, rounded half to even; nullopt
// for an interval below 100000 ms, which leaves the field as it is.
std::optional<std::int32_t> minutenAusTimerInt(std::int32_t timerInt);
// The minutes the field's text stands for: a text that is no number, or a
// number outside 32 bits, counts as 2; so does anything below 2, since a
// shorter interval would keep the main program's timer from ever running.
std::int32_t minutenAusText(const QString& text);
// Minutes to milliseconds; throws std::overflow_error (German text) when the
// product leaves the signed 32-bit range.
std::int32_t timerIntAusMinuten(std::int32_t minuten);
// The interval to save for the field's text: digits only, a number below 2
// counting as 2. Anything else is not taken silently for some other value:
// throws std::invalid_argument for a text that is no number, and
// std::overflow_error for a number too large for the interval (both with a
// German text for the user).
std::int32_t timerIntAusEingabe(const QString& text);

// The field itself: an edit that takes digits only, whose arrow keys count up
// and down between 2 and 2147483647, and which reports when the focus leaves
// it.
class TimerFeld : public QLineEdit {
    Q_OBJECT
public:
    explicit TimerFeld(QWidget* parent = nullptr);
    std::int32_t value() const { return minutenAusText(text()); }
    void setValue(std::int32_t minuten);

signals:
    void verlassen();

protected:
    void keyPressEvent(QKeyEvent* ereignis) override;
    void focusOutEvent(QFocusEvent* ereignis) override;
};

}  // namespace zt::config
