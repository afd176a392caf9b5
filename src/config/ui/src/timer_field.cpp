/*
 * Converts between a timer's millisecond count and whole minutes, and offers a line edit for
 * typing the minutes. minutenAusTimerInt turns a stored count into rounded minutes.
 * timerIntAusEingabe checks typed text and turns it back into milliseconds, throwing a German
 * message when the text is not all digits or is too large. TimerFeld accepts up to ten digits,
 * starts at 10 minutes, steps with the arrow keys and emits verlassen when it loses focus.
 */
#include "zettory/config/ui/timer_field.h"

#include <algorithm>
#include <limits>

#include <QKeyEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include "zettory/platform/text.h"

namespace zt::config {

using namespace zt::text::literals;

namespace {
constexpr std::int32_t Minimum = 2;
constexpr std::int32_t MinutenMs = 60000;
// More minutes than any interval can hold.
constexpr std::int32_t Zuviel = std::numeric_limits<std::int32_t>::max();
}  // namespace

std::optional<std::int32_t> minutenAusTimerInt(std::int32_t timerInt) {
    if (timerInt < 100000) return std::nullopt;
    std::int32_t q = timerInt / MinutenMs;
    const std::int32_t r = timerInt % MinutenMs;
    // Rounds to the nearest minute, with ties going to the even minute: 150000 gives q=2, r=30000,
    // a tie with q even, so 2; 210000 gives 3 with a tie, so 4.
    if (2 * r > MinutenMs || (2 * r == MinutenMs && (q & 1) != 0)) ++q;
    return q;
}

std::int32_t minutenAusText(const QString& text) {
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok, 10);
    // Text that is not a number, or that lies outside int32, reads as the 2-minute minimum.
    if (!ok || v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        return Minimum;
    return v < Minimum ? Minimum : static_cast<std::int32_t>(v);
}

std::int32_t timerIntAusMinuten(std::int32_t minuten) {
    std::int32_t ms = 0;
    // 35791 minutes is 2147460000 ms and fits in int32; 35792 minutes does not, so it throws.
    if (__builtin_mul_overflow(minuten, MinutenMs, &ms))
        throw std::overflow_error(
            "Das Zeitintervall ist zu groß: höchstens 35791 Minuten sind möglich. Es wurde nichts gespeichert."_w);
    return ms;
}

std::int32_t timerIntAusEingabe(const QString& text) {
    const bool nurZiffern =
        !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!nurZiffern)
        throw std::invalid_argument(
            "Bitte geben Sie die Minuten des Zeitintervalls als ganze Zahl ein. Es wurde nichts gespeichert."_w);
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok, 10);
    // A run of digits too long for int32 goes through Zuviel, so the overflow error is thrown.
    if (!ok || v > std::numeric_limits<std::int32_t>::max()) return timerIntAusMinuten(Zuviel);
    // "0" and "1" are raised to 2 minutes, which is 120000 ms.
    return timerIntAusMinuten(v < Minimum ? Minimum : static_cast<std::int32_t>(v));
}

TimerFeld::TimerFeld(QWidget* parent) : QLineEdit(parent) {
    // Digits only: a letter typed for a digit ("1O") would otherwise count as
    // some other number of minutes without a word.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), this));
    setValue(10);
}

void TimerFeld::setValue(std::int32_t minuten) { setText(QString::number(minuten)); }

void TimerFeld::keyPressEvent(QKeyEvent* ereignis) {
    if (ereignis->key() == Qt::Key_Up || ereignis->key() == Qt::Key_Down) {
        const std::int32_t v = value();
        if (ereignis->key() == Qt::Key_Up && v < std::numeric_limits<std::int32_t>::max()) setValue(v + 1);
        // Down stops at 2, so the arrow keys never go below the minimum.
        if (ereignis->key() == Qt::Key_Down && v > Minimum) setValue(v - 1);
        return;
    }
    QLineEdit::keyPressEvent(ereignis);
}

void TimerFeld::focusOutEvent(QFocusEvent* ereignis) {
    QLineEdit::focusOutEvent(ereignis);
    emit verlassen();
}

}  // namespace zt::config
