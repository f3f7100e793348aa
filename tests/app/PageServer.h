// SPDX-License-Identifier: GPL-3.0-or-later
// A web server on 127.0.0.1 for the window's tests. It answers every request with one small page
// titled kTitle, or with the answer set for the request's path; it counts the connections it gets
// and keeps every request it received, whole, so that a test can look for what a page sent out.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

namespace torvix::test {

class TPageServer : public QObject {
public:
    static constexpr char16_t kTitle[] = u"Carte des QSO d'essai";

    // An answer: a status line's code and text, the header lines, the body.
    struct Answer {
        QByteArray status = "200 OK";
        QByteArray headers = "Content-Type: text/html; charset=utf-8\r\n";
        QByteArray body;
    };

    TPageServer();

    QUrl Url() const;
    // The address of `path` (starting with "/") on this server.
    QUrl UrlOf(const QString& path) const;
    quint16 Port() const { return server_.serverPort(); }
    int Requests() const { return requests_; }
    int Connections() const { return connections_; }

    // Answers the requests for `path` (without its query) with `answer`.
    void Serve(const QByteArray& path, const Answer& answer) { answers_[path] = answer; }
    // An HTML page.
    static Answer Page(const QByteArray& html);

    // Every request received, its header and body, in order of arrival.
    const QList<QByteArray>& Received() const { return received_; }
    // Whether any request received so far holds `bytes`.
    bool Saw(const QByteArray& bytes) const;

private:
    void Accept();

    QTcpServer server_;
    QMap<QByteArray, Answer> answers_;
    QList<QByteArray> received_;
    int requests_ = 0;
    int connections_ = 0;
};

} // namespace torvix::test
