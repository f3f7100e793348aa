// SPDX-License-Identifier: GPL-3.0-or-later
#include "PageServer.h"

#include <QNetworkProxy>
#include <QTcpSocket>

namespace torvix::test {
namespace {

// The whole request once its header and the body its Content-Length announces have arrived.
bool IsWhole(const QByteArray& request) {
    const qsizetype headerEnd = request.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        return false;
    }
    // A request without Content-Length keeps 0 here, so a plain GET is whole as soon as its blank
    // line is in.
    qsizetype length = 0;
    for (const QByteArray& line : request.left(headerEnd).split('\n')) {
        if (line.trimmed().toLower().startsWith("content-length:")) {
            length = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    // The 4 is the blank line's own "\r\n\r\n": with headerEnd at 50 and a length of 10, the
    // request is whole from 64 bytes on.
    return request.size() >= headerEnd + 4 + length;
}

// "/path" of "GET /path?query HTTP/1.1".
QByteArray PathOf(const QByteArray& request) {
    const QList<QByteArray> words = request.left(request.indexOf('\r')).split(' ');
    const QByteArray target = words.size() > 1 ? words[1] : QByteArray();
    const qsizetype query = target.indexOf('?');
    return query < 0 ? target : target.left(query);
}

} // namespace

TPageServer::TPageServer() {
    // It listens itself, whatever proxy a test gives the application.
    server_.setProxy(QNetworkProxy::NoProxy);
    // No port is given, so the system picks a free one; the addresses read it back from
    // serverPort().
    server_.listen(QHostAddress::LocalHost);
    connect(&server_, &QTcpServer::newConnection, this, &TPageServer::Accept);
    // The empty path holds the answer for every path that has none of its own.
    Serve({}, Page("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" +
                   QString::fromUtf16(kTitle).toUtf8() +
                   "</title></head><body><p>Carte</p></body></html>"));
}

QUrl TPageServer::Url() const {
    return UrlOf(QStringLiteral("/carte.html"));
}

QUrl TPageServer::UrlOf(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
}

TPageServer::Answer TPageServer::Page(const QByteArray& html) {
    Answer answer;
    answer.body = html;
    return answer;
}

bool TPageServer::Saw(const QByteArray& bytes) const {
    for (const QByteArray& request : received_) {
        if (request.contains(bytes)) {
            return true;
        }
    }
    return false;
}

void TPageServer::Accept() {
    // One signal may stand for several waiting connections, so they are taken until none is left.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        ++connections_;
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            // A request may come in pieces; what has arrived is kept on the socket itself, so
            // connections never mix.
            const QByteArray request =
                socket->property("request").toByteArray() + socket->readAll();
            socket->setProperty("request", request);
            // Bytes that arrive after the answer must not be counted or answered a second time.
            if (!IsWhole(request) || socket->property("answered").toBool()) {
                return;
            }
            socket->setProperty("answered", true);
            ++requests_;
            // Recorded before the answer is written, so a client that has its answer finds its
            // request in Received().
            received_.append(request);
            const Answer answer = answers_.value(PathOf(request), answers_.value({}));
            socket->write("HTTP/1.1 " + answer.status + "\r\n" + answer.headers +
                          "Connection: close\r\nContent-Length: " +
                          QByteArray::number(answer.body.size()) + "\r\n\r\n" + answer.body);
            // Closes only once the pending bytes are written; disconnected then deletes the
            // socket.
            socket->disconnectFromHost();
        });
    }
}

} // namespace torvix::test
