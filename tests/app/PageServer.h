// A web server on 127.0.0.1 that answers every request with one small page titled kTitle.
#pragma once

#include <QObject>
#include <QTcpServer>
#include <QUrl>

namespace torvix::test {

class TPageServer : public QObject {
public:
    static constexpr char16_t kTitle[] = u"Carte des QSO d'essai";

    TPageServer();

    QUrl Url() const;
    int Requests() const { return requests_; }

private:
    void Answer();

    QTcpServer server_;
    int requests_ = 0;
};

} // namespace torvix::test
