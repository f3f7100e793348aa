// SPDX-License-Identifier: GPL-3.0-or-later
// The map page that the program serves itself: what it shows before a load and after each load,
// read from the page in the real browser; what the site answers, under every form of its host;
// and that none of the page's requests leaves the process.
#include <memory>
#include <optional>
#include <utility>

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "PageServer.h"
#include "WindowTest.h"
#include "app/AddressPolicy.h"
#include "app/MapSite.h"
#include "app/UnitZero.h"

using namespace Qt::StringLiterals;

namespace torvix::test {
namespace {

constexpr int kPageTimeout = 60'000; // only to stop a hang

// Everything the tests read from the page, as one JSON text.
constexpr char16_t kReadPage[] = uR"JS((() => {
  const text = (selector) => { const e = document.querySelector(selector); return e ? e.textContent : null; };
  const figure = (id) => ({ claimed: text('#' + id + ' .claimed'), computed: text('#' + id + ' .computed'),
                            gap: text('#' + id + ' .gap'), differs: document.getElementById(id).dataset.differs });
  return JSON.stringify({
    state: document.body.dataset.state,
    file: text('#log-file'),
    call: text('#station-call'),
    station: document.getElementById('station').dataset.locator || '',
    stationMarks: document.querySelectorAll('#station .station-mark').length,
    message: document.getElementById('message').hidden ? '' : text('#message'),
    land: document.querySelectorAll('#land path').length,
    fieldNames: [...document.querySelectorAll('#labels .field-name')].map((e) => e.textContent),
    squares: [...document.querySelectorAll('#squares .square.worked')]
                 .map((e) => e.dataset.square + '=' + e.dataset.qsos + '/' + e.dataset.locators),
    dots: [...document.querySelectorAll('#qso-dots .qso-dot')].map((e) => e.dataset.locator).sort(),
    farthest: [...document.querySelectorAll('#qso-dots .qso-dot.farthest')].map((e) => e.dataset.locator),
    farthestLine: document.querySelectorAll('#farthest-line').length,
    checkShown: !document.getElementById('check').hidden,
    qsos: figure('check-qsos'), squaresFigure: figure('check-squares'),
    points: figure('check-points'), dx: figure('check-dx'),
    lines: [...document.querySelectorAll('#bad-lines tbody tr')]
               .map((row) => [...row.cells].map((cell) => cell.textContent)),
    markupInLines: document.querySelectorAll('#bad-lines tbody td *').length,
  });
})())JS";

// Points at the element as the mouse would, and returns the tooltip's rows (or null).
constexpr char16_t kPointAt[] = uR"JS(((selector) => {
  const target = document.querySelector(selector);
  if (!target) { return null; }
  const box = target.getBoundingClientRect();
  target.dispatchEvent(new MouseEvent('mousemove', { bubbles: true,
      clientX: box.x + box.width / 2, clientY: box.y + box.height / 2 }));
  const tooltip = document.getElementById('tooltip');
  return tooltip.hidden ? null : [...tooltip.children].map((row) => row.textContent).join('\n');
}))JS";

QStringList Strings(const QJsonValue& value) {
    QStringList out;
    for (const QJsonValue& item : value.toArray()) {
        out << item.toString();
    }
    return out;
}

QList<QStringList> Rows(const QJsonValue& value) {
    QList<QStringList> out;
    for (const QJsonValue& row : value.toArray()) {
        out << Strings(row);
    }
    return out;
}

// A figure of the table: claimed, computed, the gap, and whether the row says they differ.
QStringList Figure(const QJsonValue& value) {
    const QJsonObject o = value.toObject();
    return {o[u"claimed"].toString(), o[u"computed"].toString(), o[u"gap"].toString(),
            o[u"differs"].toString()};
}

// A request the site saw or answered.
struct Request {
    QUrl url;
    bool flag;
};

} // namespace

class TestWindowMapPage : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TFormZero> form_;
    std::unique_ptr<TPageServer> proxy_;
    QList<Request> seen_;
    QList<Request> answered_;
    const QString defaultAddress_ = QStringLiteral(TORVIX_DEFAULT_MAP_ADDRESS);

    void MakeForm(const QString& mapAddress) {
        form_ = std::make_unique<TFormZero>(SharedDialogs(), SystemFiles(), mapAddress);
        connect(&form_->MapSite(), &TMapSite::RequestSeen, this,
                [this](const QUrl& url, bool redirected) {
                    seen_.append({url, redirected});
                });
        connect(&form_->MapSite(), &TMapSite::RequestAnswered, this,
                [this](const QUrl& url, bool found) {
                    answered_.append({url, found});
                });
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }

    QVariant Evaluate(const QString& script) {
        const auto result = std::make_shared<std::optional<QVariant>>();
        form_->WebBrowser1->page()->runJavaScript(
            script, [result](const QVariant& value) { *result = value; });
        if (!QTest::qWaitFor([&result] { return result->has_value(); }, kPageTimeout)) {
            qWarning("no answer from the page to %s", qPrintable(script.left(60)));
        }
        return result->value_or(QVariant());
    }

    QJsonObject ReadPage() {
        return QJsonDocument::fromJson(Evaluate(QString::fromUtf16(kReadPage)).toString().toUtf8())
            .object();
    }

    // Waits until the page shows the log at `file` (or, with no file, the page before any load);
    // with `anyLog`, until it shows whatever it has.
    bool WaitForPage(const QString& file, bool anyLog = false) {
        const QString wanted = file.isEmpty() ? u"empty|"_s : u"shown|"_s + file;
        QString last;
        const bool arrived = QTest::qWaitFor(
            [&] {
                last = Evaluate(u"document.body && document.body.dataset.state ? "
                                "document.body.dataset.state + '|' + "
                                "document.getElementById('log-file').textContent : ''"_s)
                           .toString();
                return anyLog ? last.startsWith(u"empty|"_s) || last.startsWith(u"shown|"_s)
                              : last == wanted;
            },
            kPageTimeout);
        if (!arrived) {
            qWarning("the page shows %s, not %s", qPrintable(last), qPrintable(wanted));
        }
        return arrived;
    }

    QString PointAt(const QString& selector) {
        return Evaluate(QString::fromUtf16(kPointAt) + u"('"_s + selector + u"')"_s).toString();
    }

    void Load(const QString& path) {
        SharedDialogs().Choose(path);
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
    }

    void Validate(const QString& address) {
        form_->ComboBoxURL->setEditText(address);
        QTest::mouseClick(form_->Button3, Qt::LeftButton);
    }

    static bool OnHostOf(const QUrl& url, const QUrl& site) {
        return SameHost(url.host(QUrl::EncodeUnicode).toStdString(),
                        site.host(QUrl::EncodeUnicode).toStdString());
    }

    // Every request the view made was for the site (on its port, when it names one) and was
    // answered by the program.
    void CheckEveryRequestAnsweredInside(const QUrl& site) {
        QVERIFY(!seen_.isEmpty());
        for (const Request& request : std::as_const(seen_)) {
            const QUrl& url = request.url;
            QVERIFY2(request.flag && OnHostOf(url, site),
                     qPrintable(u"left for the network: "_s + url.toString()));
            if (url.scheme() == QLatin1StringView(TMapSite::kScheme)) {
                const bool isAnswered = std::any_of(answered_.cbegin(), answered_.cend(),
                                                    [&](const Request& a) { return a.url == url; });
                QVERIFY2(isAnswered, qPrintable(url.toString()));
            } else if (site.port() != -1) {
                QCOMPARE(url.port(), site.port());
            }
        }
    }

    void CheckAnswered(const QString& file) {
        const bool found = std::any_of(answered_.cbegin(), answered_.cend(), [&](const Request& a) {
            return a.flag && a.url.fileName() == file;
        });
        QVERIFY2(found, qPrintable(file));
    }

private Q_SLOTS:
    void initTestCase() {
        // The only way out of the process is a proxy that counts what reaches it.
        proxy_ = std::make_unique<TPageServer>();
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_s, proxy_->Port()));
    }
    void init() {
        SharedDialogs().Reset();
        seen_.clear();
        answered_.clear();
    }
    void cleanup() {
        form_.reset();
        QVERIFY(SharedDialogs().boxes.empty());
    }
    void cleanupTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

    // First in the program: nothing is loaded yet.
    void beforeAnyLoadThePageAsksForALog() {
        MakeForm(defaultAddress_);
        QVERIFY(WaitForPage({}));
        const QJsonObject page = ReadPage();
        QCOMPARE(page[u"message"].toString(), u"Chargez un fichier EDI"_s);
        QVERIFY(page[u"land"].toInt() > 0);
        QVERIFY(page[u"fieldNames"].toArray().contains(u"JN"_s));
        QCOMPARE(Strings(page[u"squares"]), QStringList());
        QCOMPARE(Strings(page[u"dots"]), QStringList());
        QCOMPARE(page[u"station"].toString(), QString());
        QCOMPARE(page[u"checkShown"].toBool(), false);
        // The address box is as the window made it; the view shows the program's own page.
        QCOMPARE(form_->ComboBoxURL->currentText(), defaultAddress_);
        QCOMPARE(form_->WebBrowser1->url().scheme(), QLatin1StringView(TMapSite::kScheme));
        QVERIFY(form_->MapSite().Serves(form_->WebBrowser1->url()));
    }

    void pageShowsTheLoadedLog() {
        MakeForm(defaultAddress_);
        const QString path = FixturePath("map-check.edi");
        Load(path);
        QVERIFY(WaitForPage(path));
        const QJsonObject page = ReadPage();

        QCOMPARE(page[u"call"].toString(), u"OZ7TVX"_s);
        QCOMPARE(page[u"station"].toString(), u"JO55WW"_s);
        QCOMPARE(page[u"stationMarks"].toInt(), 1);
        QCOMPARE(page[u"message"].toString(), QString());
        // The squares by QSOs and distinct locators of the counted QSOs: the invalid JO55WZ and
        // "JO65" and the duplicate JO65FR add nothing.
        QCOMPARE(Strings(page[u"squares"]),
                 (QStringList{u"IO91=1/1"_s, u"JO22=1/1"_s, u"JO55=1/1"_s, u"JO62=1/1"_s,
                              u"JO65=1/1"_s}));
        // One dot per valid locator; the duplicate JO65FR shares the dot of the first.
        QCOMPARE(Strings(page[u"dots"]),
                 (QStringList{u"IO91WM"_s, u"JO22DC"_s, u"JO55WW"_s, u"JO62QL"_s, u"JO65FR"_s}));
        QCOMPARE(Strings(page[u"farthest"]), QStringList{u"IO91WM"_s});
        QCOMPARE(page[u"farthestLine"].toInt(), 1);

        // Seven lines count (the eighth is a duplicate); five valid squares against six claimed;
        // points 44 + 1 + 397 + 653 + 928 = 2023 against 1937 claimed; IO91WM at 927.85 km.
        QVERIFY(page[u"checkShown"].toBool());
        QCOMPARE(Figure(page[u"qsos"]), (QStringList{u"7"_s, u"7"_s, u"="_s, u"false"_s}));
        QCOMPARE(Figure(page[u"squaresFigure"]), (QStringList{u"6"_s, u"5"_s, u"+1"_s, u"true"_s}));
        QCOMPARE(Figure(page[u"points"]), (QStringList{u"1937"_s, u"2023"_s, u"-86"_s, u"true"_s}));
        QCOMPARE(Figure(page[u"dx"]),
                 (QStringList{u"G4FFF IO91WM 927 km"_s, u"G4FFF IO91WM 927,9 km"_s, u"="_s,
                              u"false"_s}));

        // The faulty lines with their line numbers in the file; a call holding markup is shown
        // as the text it is.
        QCOMPARE(
            Rows(page[u"lines"]),
            (QList<QStringList>{
                {u"15"_s, u"DL3CCC"_s, u"JO62QL"_s, u"points déclarés : 300, calculés : 397"_s},
                {u"16"_s, u"SM4DDD"_s, u"JO65"_s, u"locator invalide"_s},
                {u"20"_s, u"ON6<i>G</i>"_s, u"JO55WZ"_s, u"locator invalide"_s}}));
        QCOMPARE(page[u"markupInLines"].toInt(), 0);

        // Pointing at a QSO or a square: a QSO alone in full (bearings from JO55WW worked out
        // apart: 243.06° to IO91WM, 122.21° to JO65FR), several on a line each.
        const std::pair<QString, QString> pointed[] = {
            {u"#qso-dots .qso-dot.farthest"_s,
             u"G4FFF\nLocator : IO91WM\nDistance : 927,9 km\nPoints : 928\nAzimut : 243°\n"
             "Heure : 06/09/2025 14:44 UTC\nMode : SSB\nLe QSO le plus lointain"_s},
            {u"#qso-dots .qso-dot[data-locator=\"JO65FR\"]"_s,
             u"JO65FR : 2 QSO (heures UTC)\nOZ1AAA · JO65FR · 43,2 km · 44 points · 122° · 14:02 · "
             u"SSB\n"
             "OZ1AAA · JO65FR · 43,2 km · 44 points · 122° · 14:30 · SSB (doublon)"_s},
            {u"#squares .square[data-square=\"JO55\"]"_s,
             u"Carré JO55 : 1 QSO, 1 locator distinct\nJO55WW"_s},
            {u"#squares .square[data-square=\"JO65\"]"_s,
             u"Carré JO65 : 1 QSO, 1 locator distinct\nJO65FR"_s},
        };
        for (const auto& [selector, tooltip] : pointed) {
            QCOMPARE(PointAt(selector), tooltip);
        }

        CheckEveryRequestAnsweredInside(QUrl(defaultAddress_));
    }

    // The check tab: the findings by code with their counts, each line finding beside the line
    // as the log writes it (a call holding markup shown as text), QSO fields in French, and the
    // levels shown as the boxes say.
    void checkTabGroupsTheFindingsByCode() {
        MakeForm(defaultAddress_);
        const QString path = FixturePath("map-check.edi");
        Load(path);
        QVERIFY(WaitForPage(path));
        const QString read = uR"JS((() => {
            document.getElementById('tab-check').click();
            for (const level of %1) {
                const box = document.querySelector('#report-levels input[data-level="' + level + '"]');
                if (box.checked) { box.click(); }
            }
            const groups = [...document.querySelectorAll('#report-groups .finding-group')];
            const shown = groups.filter((g) => g.getClientRects().length > 0);
            return JSON.stringify({
                summary: document.getElementById('report-summary').textContent,
                shown: shown.map((g) => g.dataset.code + '=' + g.dataset.count),
                none: document.getElementById('report-none').getClientRects().length > 0,
                rows: groups.flatMap((g) => [...g.querySelectorAll('tbody tr')])
                    .filter((row) => row.cells[0].textContent === '20')
                    .map((row) => [...row.cells].map((cell) => cell.textContent)),
                markup: document.querySelectorAll('#report-groups td *').length,
            });
        })())JS"_s;
        const QJsonObject all =
            QJsonDocument::fromJson(Evaluate(read.arg(u"[]"_s)).toString().toUtf8()).object();
        QCOMPARE(all[u"summary"].toString(), u"2 erreurs, 8 avertissements, 0 note"_s);
        QCOMPARE(Strings(all[u"shown"]),
                 (QStringList{u"qso.call.invalid=1"_s, u"qso.locator.invalid=1"_s,
                              u"header.remarks.missing=1"_s, u"claim.points.differs=1"_s,
                              u"claim.squares.differs=1"_s, u"qso.new-country.differs=1"_s,
                              u"qso.points.differs=1"_s, u"qso.locator.short=1"_s,
                              u"qso.new-square.differs=1"_s, u"qso.duplicate.points=1"_s}));
        const QString line20 = u"250906;1451;ON6<i>G</i>;1;59;008;59;018;;JO55WZ;1;;N;N;"_s;
        QCOMPARE(Rows(all[u"rows"]),
                 (QList<QStringList>{
                     {u"20"_s, u"indicatif"_s,
                      u"Indicatif « ON6<i>G</i> » non plausible (3 à 14 caractères, préfixe et "
                      "suffixe portables admis)."_s,
                      line20},
                     {u"20"_s, u"locator reçu"_s, u"Locator « JO55WZ » non valide."_s, line20}}));
        QCOMPARE(all[u"markup"].toInt(), 0);
        QVERIFY(!all[u"none"].toBool());

        // Only the errors; then none at all.
        const QJsonObject errors =
            QJsonDocument::fromJson(
                Evaluate(read.arg(u"['warning', 'note']"_s)).toString().toUtf8())
                .object();
        QCOMPARE(Strings(errors[u"shown"]),
                 (QStringList{u"qso.call.invalid=1"_s, u"qso.locator.invalid=1"_s}));
        const QJsonObject none =
            QJsonDocument::fromJson(Evaluate(read.arg(u"['error']"_s)).toString().toUtf8())
                .object();
        QCOMPARE(Strings(none[u"shown"]), QStringList());
        QVERIFY(none[u"none"].toBool());
    }

    // After each load the page shows the new log: at once when it is showing, and when the view
    // comes back to it from elsewhere, by the history or by the address.
    void pageFollowsEachLoad() {
        TPageServer elsewhere;
        MakeForm(defaultAddress_);
        const QTemporaryDir folder;
        const QString first = FixturePath("map-check.edi");
        const QString second =
            WriteFile(folder, u"second.edi"_s, EdiLog("3", {"JN18EQ", "JO20XA", "JN18DQ"}));
        Load(first);
        QVERIFY(WaitForPage(first));
        Load(second);
        QVERIFY(WaitForPage(second));
        QJsonObject page = ReadPage();
        QCOMPARE(page[u"station"].toString(), u"JN18DQ"_s);
        // Only the first QSO counts: one square, one QSO.
        QCOMPARE(Strings(page[u"squares"]), QStringList{u"JN18=1/1"_s});
        // The three QSOs are with one call: the page counts the first, as a contest robot does.
        QCOMPARE(Figure(page[u"qsos"]), (QStringList{u"2"_s, u"1"_s, u"+1"_s, u"true"_s}));
        QCOMPARE(Rows(page[u"lines"]).size(), 1); // the first claims 100 points, not 7

        const auto goElsewhere = [&] {
            Validate(elsewhere.Url().toString());
            QTRY_COMPARE_WITH_TIMEOUT(form_->WebBrowser1->title(),
                                      QString::fromUtf16(elsewhere.kTitle), kPageTimeout);
        };
        goElsewhere();
        Load(first);
        form_->WebBrowser1->back();
        QVERIFY(WaitForPage(first));
        QCOMPARE(ReadPage()[u"station"].toString(), u"JO55WW"_s);

        goElsewhere();
        Load(second);
        Validate(defaultAddress_);
        QVERIFY(WaitForPage(second));
        QCOMPARE(ReadPage()[u"station"].toString(), u"JN18DQ"_s);
        QCOMPARE(form_->ComboBoxURL->count(), 4); // start-up, elsewhere twice, the map again
    }

    // The site answers its page and files; the log's data only to the page itself.
    void siteAnswersItsOwnFilesOnly_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("found");
        QTest::newRow("the page") << defaultAddress_ << true;
        QTest::newRow("the page by https")
            << QString(defaultAddress_).replace(u"http:"_s, u"https:"_s) << true;
        QTest::newRow("its script") << u"http://qso-map.localhost/torvix/prog/map.js"_s << true;
        QTest::newRow("the land") << u"http://qso-map.localhost/torvix/prog/land-50m.json"_s
                                  << true;
        QTest::newRow("the plots' licence")
            << u"http://qso-map.localhost/torvix/prog/licence-uplot.txt"_s << true;
        QTest::newRow("the data, typed")
            << u"http://qso-map.localhost/torvix/prog/donnees.json"_s << false;
        QTest::newRow("an unknown file")
            << u"http://qso-map.localhost/torvix/prog/inconnu.html"_s << false;
        QTest::newRow("a file of another folder")
            << u"http://qso-map.localhost/autre/map.js"_s << false;
    }
    void siteAnswersItsOwnFilesOnly() {
        QFETCH(QString, address);
        QFETCH(bool, found);
        MakeForm(defaultAddress_);
        QVERIFY(WaitForPage({}, true));
        answered_.clear();
        Validate(address);
        QUrl served(address);
        served.setScheme(QString::fromLatin1(TMapSite::kScheme));
        const auto answer = [&]() -> std::optional<bool> {
            for (const Request& a : std::as_const(answered_)) {
                if (a.url == served) {
                    return a.flag;
                }
            }
            return std::nullopt;
        };
        QTRY_VERIFY_WITH_TIMEOUT(answer().has_value(), kPageTimeout);
        QCOMPARE(*answer(), found);
        QCOMPARE(form_->ComboBoxURL->itemText(1), address);
    }

    // The host as browsers also write it is the program's: its page shows the log, and nothing
    // of it reaches the network (nor port 80 of the loopback address, where the name with a final
    // dot used to go, when the test may listen there).
    void siteIsServedInEveryFormOfItsHost_data() {
        QTest::addColumn<QString>("address");
        QTest::newRow("a final dot") << u"http://qso-map.localhost./torvix/prog/qso_map.php"_s;
        QTest::newRow("capitals") << u"http://QSO-MAP.LocalHost/torvix/prog/qso_map.php"_s;
        QTest::newRow("full-width letters, an IDN form")
            << u"http://\uFF51\uFF53\uFF4F\uFF0D\uFF4D\uFF41\uFF50\uFF0E\uFF4C\uFF4F\uFF43"
               "\uFF41\uFF4C\uFF48\uFF4F\uFF53\uFF54/torvix/prog/qso_map.php"_s;
        QTest::newRow("https, a port and a final dot")
            << u"https://qso-map.localhost.:8443/torvix/prog/qso_map.php"_s;
    }
    void siteIsServedInEveryFormOfItsHost() {
        QFETCH(QString, address);
        QTcpServer portEighty;
        portEighty.setProxy(QNetworkProxy::NoProxy);
        const bool onPortEighty = portEighty.listen(QHostAddress::LocalHost, 80);
        TPageServer elsewhere;
        MakeForm(defaultAddress_);
        Validate(elsewhere.Url().toString());
        QTRY_COMPARE_WITH_TIMEOUT(form_->WebBrowser1->title(), QString::fromUtf16(elsewhere.kTitle),
                                  kPageTimeout);
        const QString path = FixturePath("map-check.edi");
        Load(path);
        seen_.clear();
        answered_.clear();
        Validate(address);
        QVERIFY(WaitForPage(path));
        QCOMPARE(ReadPage()[u"station"].toString(), u"JO55WW"_s);
        QVERIFY(form_->MapSite().Serves(form_->WebBrowser1->url()));
        // The page left behind may still ask for its icon.
        seen_.removeIf([&](const Request& r) { return r.url.port() == elsewhere.Port(); });
        CheckEveryRequestAnsweredInside(QUrl(defaultAddress_));
        CheckAnswered(QString::fromUtf16(TMapSite::kDataFile));
        if (onPortEighty) {
            QVERIFY(!portEighty.hasPendingConnections());
        } else {
            qInfo("port 80 of 127.0.0.1 is not free here: the requests are checked inside only");
        }
    }

    // A call holding direction controls is shown with them as escapes, in the page's list of
    // faulty lines and in the summary panel, so that it cannot pass for another call.
    void hiddenCharactersShowAsEscapes() {
        const QTemporaryDir folder;
        const QByteArray rlo = "\xE2\x80\xAE";
        const QByteArray pdf = "\xE2\x80\xAC";
        const QString path =
            WriteFile(folder, u"controles.edi"_s,
                      "[REG1TEST;1]\r\nPCall=F6" + rlo + "XXK" + pdf +
                          "\r\nPWWLo=JN18DQ\r\n"
                          "[QSORecords;1]\r\n250906;1412;G4" +
                          rlo + "ZYX" + pdf + ";1;59;001;59;001;;JO02AB;999;;N;N;;\r\n");
        MakeForm(defaultAddress_);
        Load(path);
        QVERIFY(WaitForPage(path));
        const QJsonObject page = ReadPage();
        QCOMPARE(page[u"call"].toString(), u"F6\\u202EXXK\\u202C"_s);
        const QList<QStringList> lines = Rows(page[u"lines"]);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].mid(1, 2), (QStringList{u"G4\\u202EZYX\\u202C"_s, u"JO02AB"_s}));
        const QString shown = Evaluate(u"document.body.textContent"_s).toString();
        QVERIFY(!shown.contains(QChar(0x202E)));
        QVERIFY(!form_->MemoInfo->toPlainText().contains(QChar(0x202E)));
        QVERIFY(LinesOf(form_->MemoInfo).contains(u"Call : F6\\u202EXXK\\u202C"_s));
    }

    // The site's address on 127.0.0.1, where a real server listens, and a proxy as the only other
    // way out: neither gets a connection from the page, while both get the controls' requests.
    void requestsNeverLeaveTheProcess() {
        TPageServer server;
        const QUrl site(u"http://127.0.0.1:%1/torvix/prog/qso_map.php"_s.arg(server.Port()));
        const int proxiedBefore = proxy_->Connections();
        MakeForm(site.toString());
        const QString path = FixturePath("map-check.edi");
        Load(path);
        QVERIFY(WaitForPage(path));
        QCOMPARE(ReadPage()[u"squares"].toArray().size(), 5);
        // A second load makes the page ask again.
        Load(path);
        QVERIFY(WaitForPage(path));

        QCOMPARE(server.Connections(), 0);
        QCOMPARE(proxy_->Connections(), proxiedBefore);
        CheckEveryRequestAnsweredInside(site);
        for (const QString& file :
             {u"qso_map.php"_s, u"map.css"_s, u"map.js"_s, u"topojson-client.min.js"_s,
              u"land-50m.json"_s, QString::fromUtf16(TMapSite::kDataFile)}) {
            CheckAnswered(file);
        }

        // Controls: the same server under another name is reached directly, and any other host
        // through the proxy, so either would have seen a request that left.
        Validate(u"http://localhost:%1/carte.html"_s.arg(server.Port()));
        QTRY_COMPARE_WITH_TIMEOUT(form_->WebBrowser1->title(), QString::fromUtf16(server.kTitle),
                                  kPageTimeout);
        QVERIFY(server.Connections() > 0);
        Validate(u"http://torvix-sortie.test/carte.html"_s);
        QTRY_VERIFY_WITH_TIMEOUT(proxy_->Connections() > proxiedBefore, kPageTimeout);
    }
};

} // namespace torvix::test

TORVIX_WINDOW_TEST_MAIN(torvix::test::TestWindowMapPage)
#include "test_window_mappage.moc"
