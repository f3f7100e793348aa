// SPDX-License-Identifier: GPL-3.0-or-later
// The map site's serving rules without a browser: which requests are kept inside the program and
// where they go, which names are served from which built-in file under which type, what is
// refused and why, and the headers of each answer. What only a browser shows (that it obeys
// them) stays in test_window_mappage and test_window_hostile.
#include <QFile>
#include <QTest>

#include "app/MapSiteRules.h"

using namespace Qt::StringLiterals;

namespace torvix::test {

using Route = MapSiteRules::Route;
using Answer = MapSiteRules::Answer;

namespace {

const QUrl kAddress(u"http://qso-map.localhost/torvix/prog/qso_map.php"_s);
const QUrl kPage(u"torvix-map://qso-map.localhost/torvix/prog/qso_map.php"_s);
const QString kSite = u"torvix-map://qso-map.localhost"_s;

} // namespace

class TestMapSiteRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void requestsAreRouted_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("inFrame");
        QTest::addColumn<QString>("initiator");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("target");
        const int elsewhere = int(Route::Kind::Elsewhere);
        const int answered = int(Route::Kind::Answered);
        const int redirect = int(Route::Kind::Redirect);
        const int block = int(Route::Kind::Block);
        QTest::newRow("the typed address")
            << kAddress.toString() << false << QString() << redirect << kPage.toString();
        QTest::newRow("user, port, final dot and capitals dropped, the query kept")
            << u"https://moi:secret@QSO-MAP.LocalHost.:8443/torvix/prog/map.js?v=2"_s << false
            << QString() << redirect << kSite + u"/torvix/prog/map.js?v=2"_s;
        QTest::newRow("a file asked by the site's page")
            << u"http://qso-map.localhost/torvix/prog/map.css"_s << false << kPage.toString()
            << redirect << kSite + u"/torvix/prog/map.css"_s;
        QTest::newRow("already under the program's scheme")
            << kSite + u"/torvix/prog/donnees.json"_s << false << kPage.toString() << answered
            << QString();
        QTest::newRow("a frame of the site's own page")
            << kAddress.toString() << true << kPage.toString() << block << QString();
        QTest::newRow("a frame typed by nobody")
            << kAddress.toString() << true << QString() << block << QString();
        QTest::newRow("asked by a page of another origin")
            << u"http://qso-map.localhost/torvix/prog/donnees.json"_s << false
            << u"http://torvix-sortie.test/"_s << block << QString();
        QTest::newRow("asked by the site's host under http, not the program's page")
            << u"http://qso-map.localhost/torvix/prog/donnees.json"_s << false
            << u"http://qso-map.localhost/"_s << block << QString();
        QTest::newRow("a web socket to the site")
            << u"ws://qso-map.localhost/flux"_s << false << QString() << block << QString();
        QTest::newRow("another host")
            << u"http://example.org/carte"_s << false << QString() << elsewhere << QString();
        QTest::newRow("a host that ends like the site's")
            << u"http://qso-map.localhost.example.org/torvix/prog/qso_map.php"_s << false
            << QString() << elsewhere << QString();
        QTest::newRow("a frame of another host")
            << u"http://example.org/"_s << true << kPage.toString() << elsewhere << QString();
    }
    void requestsAreRouted() {
        QFETCH(QString, url);
        QFETCH(bool, inFrame);
        QFETCH(QString, initiator);
        QFETCH(int, kind);
        QFETCH(QString, target);
        const Route route = MapSiteRules(kAddress).RouteOf(QUrl(url), inFrame, QUrl(initiator));
        QCOMPARE(int(route.kind), kind);
        QCOMPARE(route.target, QUrl(target));
    }

    void namesAreServedOrRefused_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("initiator");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("resource");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<bool>("isPage");
        const int file = int(Answer::Kind::File);
        const int data = int(Answer::Kind::Data);
        const int notFound = int(Answer::Kind::NotFound);
        const int denied = int(Answer::Kind::Denied);
        const QString user;
        const QString page = kPage.toString();
        const auto served = [&](const char* row, const QString& name, const char* type) {
            QTest::newRow(row) << u"/torvix/prog/"_s + name << QByteArray("GET") << page << file
                               << u":/torvix/carte/"_s + name << QByteArray(type) << false;
        };
        QTest::newRow("the page, typed")
            << kPage.path() << QByteArray("GET") << user << file << u":/torvix/carte/map.html"_s
            << QByteArray("text/html") << true;
        QTest::newRow("the page, reloaded by itself")
            << kPage.path() << QByteArray("GET") << page << file << u":/torvix/carte/map.html"_s
            << QByteArray("text/html") << true;
        served("the stylesheet", u"map.css"_s, "text/css");
        served("the script", u"map.js"_s, "text/javascript");
        served("the land's reader", u"topojson-client.min.js"_s, "text/javascript");
        served("the land", u"land-50m.json"_s, "application/json");
        served("the land's licence", u"licence-world-atlas.txt"_s, "text/plain");
        served("the reader's licence", u"licence-topojson-client.txt"_s, "text/plain");
        served("the plots' script", u"uPlot.iife.min.js"_s, "text/javascript");
        served("the plots' stylesheet", u"uPlot.min.css"_s, "text/css");
        served("the plots' licence", u"licence-uplot.txt"_s, "text/plain");
        served("a file typed by the user", u"map.js"_s, "text/javascript");
        QTest::newRow("the data, to the page")
            << u"/torvix/prog/donnees.json"_s << QByteArray("GET") << page << data << QString()
            << QByteArray("application/json") << false;
        QTest::newRow("the data, typed") << u"/torvix/prog/donnees.json"_s << QByteArray("GET")
                                         << user << denied << QString() << QByteArray() << false;
        const int ask = int(Answer::Kind::Ask);
        QTest::newRow("the page's ring")
            << u"/torvix/prog/demande?n=3"_s << QByteArray("GET") << page << ask << QString()
            << QByteArray("text/plain") << false;
        QTest::newRow("a ring without its number")
            << u"/torvix/prog/demande?n=trois"_s << QByteArray("GET") << page << denied << QString()
            << QByteArray() << false;
        QTest::newRow("a ring typed by the user")
            << u"/torvix/prog/demande?n=3"_s << QByteArray("GET") << user << denied << QString()
            << QByteArray() << false;
        QTest::newRow("a ring from another origin")
            << u"/torvix/prog/demande?n=3"_s << QByteArray("GET") << u"http://torvix-sortie.test/"_s
            << denied << QString() << QByteArray() << false;
        QTest::newRow("the page by POST") << kPage.path() << QByteArray("POST") << page << denied
                                          << QString() << QByteArray() << false;
        QTest::newRow("a file by HEAD") << u"/torvix/prog/map.js"_s << QByteArray("HEAD") << page
                                        << denied << QString() << QByteArray() << false;
        QTest::newRow("asked by another origin")
            << u"/torvix/prog/map.js"_s << QByteArray("GET") << u"http://torvix-sortie.test/"_s
            << denied << QString() << QByteArray() << false;
        QTest::newRow("an unknown file") << u"/torvix/prog/inconnu.html"_s << QByteArray("GET")
                                         << page << notFound << QString() << QByteArray() << false;
        QTest::newRow("the folder itself") << u"/torvix/prog/"_s << QByteArray("GET") << page
                                           << notFound << QString() << QByteArray() << false;
        QTest::newRow("a file of another folder") << u"/autre/map.js"_s << QByteArray("GET") << page
                                                  << notFound << QString() << QByteArray() << false;
        QTest::newRow("a subfolder") << u"/torvix/prog/sous/map.js"_s << QByteArray("GET") << page
                                     << notFound << QString() << QByteArray() << false;
        QTest::newRow("a climb out of the folder and back")
            << u"/torvix/prog/../prog/map.js"_s << QByteArray("GET") << page << notFound
            << QString() << QByteArray() << false;
        QTest::newRow("a name in capitals") << u"/torvix/prog/MAP.JS"_s << QByteArray("GET") << page
                                            << notFound << QString() << QByteArray() << false;
        QTest::newRow("the page's name in the folder's place")
            << u"/torvix/prog/qso_map.php/map.js"_s << QByteArray("GET") << page << notFound
            << QString() << QByteArray() << false;
    }
    void namesAreServedOrRefused() {
        QFETCH(QString, path);
        QFETCH(QByteArray, method);
        QFETCH(QString, initiator);
        QFETCH(int, kind);
        QFETCH(QString, resource);
        QFETCH(QByteArray, type);
        QFETCH(bool, isPage);
        const Answer answer =
            MapSiteRules(kAddress).AnswerTo(QUrl(kSite + path), method, QUrl(initiator));
        QCOMPARE(int(answer.kind), kind);
        QCOMPARE(answer.resource, resource);
        QCOMPARE(answer.type, type);
        QCOMPARE(answer.isPage, isPage);
        if (answer.kind == Answer::Kind::Ask) {
            QCOMPARE(answer.number, qint64(3));
        }
        // A name served is a file built into the program, and not an empty one.
        if (answer.kind == Answer::Kind::File) {
            QFile built(answer.resource);
            QVERIFY2(built.open(QIODevice::ReadOnly), qPrintable(answer.resource));
            QVERIFY(built.size() > 0);
        }
    }

    // Only the site's host has an answer, in whichever form it comes.
    void otherHostsHaveNoAnswer() {
        const MapSiteRules rules(kAddress);
        QCOMPARE(int(rules
                         .AnswerTo(QUrl(u"torvix-map://autre.localhost/torvix/prog/map.js"_s),
                                   "GET", kPage)
                         .kind),
                 int(Answer::Kind::NotFound));
        QCOMPARE(int(rules
                         .AnswerTo(QUrl(u"torvix-map://QSO-MAP.localhost./torvix/prog/map.js"_s),
                                   "GET", kPage)
                         .kind),
                 int(Answer::Kind::File));
    }

    // The page sits at the address's path and its files beside it, wherever that is.
    void pageAndFilesFollowTheAddress() {
        const MapSiteRules root(QUrl(u"http://carte.localhost"_s));
        QCOMPARE(root.PageUrl(), QUrl(u"torvix-map://carte.localhost/"_s));
        QCOMPARE(
            int(root.AnswerTo(QUrl(u"torvix-map://carte.localhost/map.js"_s), "GET", root.PageUrl())
                    .kind),
            int(Answer::Kind::File));
        QCOMPARE(int(root.AnswerTo(QUrl(u"torvix-map://carte.localhost"_s), "GET", {}).kind),
                 int(Answer::Kind::File));
        QCOMPARE(
            int(MapSiteRules(kAddress).AnswerTo(QUrl(kSite + u"/map.js"_s), "GET", kPage).kind),
            int(Answer::Kind::NotFound));
    }

    void addressWithoutHostServesNothing() {
        const MapSiteRules rules(QUrl(u"/tmp/carte.html"_s));
        QCOMPARE(rules.PageUrl(), QUrl());
        QVERIFY(!rules.Serves(kPage));
        QCOMPARE(int(rules.RouteOf(kAddress, false, {}).kind), int(Route::Kind::Elsewhere));
    }

    void servesOnlyUnderTheProgramsScheme() {
        const MapSiteRules rules(kAddress);
        QVERIFY(rules.Serves(kPage));
        QVERIFY(rules.Serves(QUrl(u"torvix-map://Qso-Map.LOCALHOST./autre"_s)));
        QVERIFY(!rules.Serves(kAddress));
        QVERIFY(!rules.Serves(QUrl(u"torvix-map://example.org/torvix/prog/qso_map.php"_s)));
        QCOMPARE(rules.PageUrl(), kPage);
    }

    void answersSayWhatTheyAllow() {
        using Headers = QMultiMap<QByteArray, QByteArray>;
        const Headers common{{"X-Content-Type-Options", "nosniff"},
                             {"Cross-Origin-Resource-Policy", "same-origin"}};
        Headers page = common;
        page.insert("Content-Security-Policy",
                    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
                    "img-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
        Headers file = common;
        file.insert("Content-Security-Policy", "default-src 'none'; frame-ancestors 'none'");
        QCOMPARE(MapSiteRules::SecurityHeaders(true), page);
        QCOMPARE(MapSiteRules::SecurityHeaders(false), file);
    }
};

} // namespace torvix::test

QTEST_GUILESS_MAIN(torvix::test::TestMapSiteRules)
#include "test_map_site_rules.moc"
