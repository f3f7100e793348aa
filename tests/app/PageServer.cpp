#include "PageServer.h"

#include <QNetworkProxy>
#include <QTcpSocket>

namespace torvix::test {

TPageServer::TPageServer() {
    // It listens itself, whatever proxy a test gives the application.
    server_.setProxy(QNetworkProxy::NoProxy);
    server_.listen(QHostAddress::LocalHost);
    connect(&server_, &QTcpServer::newConnection, this, &TPageServer::Answer);
}

QUrl TPageServer::Url() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/carte.html").arg(server_.serverPort()));
}

void TPageServer::Answer() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        ++connections_;
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            // Answer once the request's header has arrived whole.
            const QByteArray request =
                socket->property("request").toByteArray() + socket->readAll();
            socket->setProperty("request", request);
            if (!request.contains("\r\n\r\n") || socket->property("answered").toBool()) {
                return;
            }
            socket->setProperty("answered", true);
            ++requests_;
            const QByteArray body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" +
                                    QString::fromUtf16(kTitle).toUtf8() +
                                    "</title></head><body><p>Carte</p></body></html>";
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                          "Connection: close\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
    }
}

} // namespace torvix::test
