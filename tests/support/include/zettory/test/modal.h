#pragma once
// Acting in a modal window from a test: the action runs once the window is
// up, inside its own loop.
#include <functional>
#include <utility>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace zt::test {

inline void beiModalemFenster(std::function<void(QWidget*)> aktion) {
    auto* warte = new QTimer;
    warte->setInterval(5);
    QObject::connect(warte, &QTimer::timeout, [warte, aktion = std::move(aktion)] {
        QWidget* fenster = QApplication::activeModalWidget();
        if (!fenster || !fenster->isVisible()) return;
        warte->stop();
        warte->deleteLater();
        aktion(fenster);
    });
    warte->start();
}

template <class T>
T* kind(QWidget* fenster, const char* name) {
    return fenster->findChild<T*>(QString::fromLatin1(name));
}

// Clicks the window's button of that name; a window without it fails the test.
inline void klicke(QWidget* fenster, const char* name) {
    auto* knopf = kind<QAbstractButton>(fenster, name);
    ASSERT_NE(knopf, nullptr) << name;
    QTest::mouseClick(knopf, Qt::LeftButton);
}

}  // namespace zt::test
