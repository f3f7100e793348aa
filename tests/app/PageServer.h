// A web server on 127.0.0.1 that answers every request with one small page titled kTitle, and
// counts the connections it gets.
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
    quint16 Port() const { return server_.serverPort(); }
    int Requests() const { return requests_; }
    int Connections() const { return connections_; }

private:
    void Answer();

    QTcpServer server_;
    int requests_ = 0;
    int connections_ = 0;
};

} // namespace torvix::test
