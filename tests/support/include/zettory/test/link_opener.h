#pragma once
// Stands in for the desktop's handler of a kind of link (the browser, the
// viewer of local files): register it with QDesktopServices::setUrlHandler
// for a scheme and the method "oeffne"; it keeps what it was asked to open.
#include <QList>
#include <QObject>
#include <QUrl>

namespace zt::test {

class Oeffner : public QObject {
    Q_OBJECT
public:
    QList<QUrl> geoeffnet;
public slots:
    void oeffne(const QUrl& url) { geoeffnet.append(url); }
};

}  // namespace zt::test
