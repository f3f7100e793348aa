// SPDX-License-Identifier: GPL-3.0-or-later
// The map page as a contester reads it, in the real browser: its statistics tab against the core's
// figures, nothing of the page under the window's controls, a new log opening on the map framed,
// zoom and pan, the QSOs thinned where they pile up and none lost, full screen asked by the page
// and left by Esc or the page, the browser's own pages in the user's language, and the drawing
// time at 100,000 QSOs (printed).
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <random>

#include <QComboBox>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWheelEvent>

#include "PageServer.h"
#include "WindowTest.h"
#include "app/MapSite.h"
#include "app/UnitZero.h"
#include "geo/Maidenhead.h"
#include "load/MapPage.h"

using namespace Qt::StringLiterals;

namespace torvix::test {
namespace {

constexpr int kPageTimeout = 60'000; // only to stop a hang

// The statistics tab and the map's squares, as the page shows them.
constexpr char16_t kReadStatistics[] = uR"JS((() => {
  const rows = (selector) => [...document.querySelectorAll(selector + ' tbody tr')]
      .map((row) => [...row.cells].map((cell) => cell.textContent));
  const cells = {};
  for (const row of document.querySelectorAll('#stats-table tr')) {
    const cell = row.querySelector('td');
    cells[row.id] = { text: cell.textContent, value: cell.dataset.value };
  }
  return JSON.stringify({
    shown: !document.getElementById('stats').hidden,
    cells,
    bestDx: rows('#best-dx'), rose: rows('#rose-table'), countries: rows('#countries'),
    modes: rows('#modes'), breaks: rows('#breaks'),
    plots: ['plot-hours', 'plot-squares', 'plot-rate', 'plot-distance']
        .map((id) => document.querySelectorAll('#' + id + ' .uplot canvas').length),
    roseMost: document.getElementById('plot-rose').dataset.most,
    squares: [...document.querySelectorAll('#squares .square')]
        .map((e) => e.dataset.square + '=' + e.dataset.qsos + '/' + e.dataset.locators).sort(),
  });
})())JS";

// Every part of an element of the page that shows (inside every box that clips it and the view)
// and lies over one of `rectangles`.
constexpr char16_t kFindCovered[] = uR"JS(((rectangles) => {
  const meet = (a, b) => ({ l: Math.max(a.l, b.l), t: Math.max(a.t, b.t),
                            r: Math.min(a.r, b.r), b: Math.min(a.b, b.b) });
  const box = (r) => ({ l: r.left, t: r.top, r: r.right, b: r.bottom });
  const visible = (e) => {
    let shown = { l: 0, t: 0, r: window.innerWidth, b: window.innerHeight };
    for (let p = e.parentElement; p; p = p.parentElement) {
      const style = getComputedStyle(p);
      if (style.overflowX !== 'visible' || style.overflowY !== 'visible') {
        shown = meet(shown, box(p.getBoundingClientRect()));
      }
    }
    return shown;
  };
  const covered = [];
  let seen = 0;
  for (const e of document.body.querySelectorAll('*')) {
    const style = getComputedStyle(e);
    if (style.visibility === 'hidden') { continue; }
    for (const r of e.getClientRects()) {
      const part = meet(box(r), visible(e));
      if (part.r - part.l < 0.5 || part.b - part.t < 0.5) { continue; }
      ++seen;
      for (const c of rectangles) {
        const over = meet(part, c);
        if (over.r - over.l >= 0.5 && over.b - over.t >= 0.5) {
          covered.push((e.id || e.tagName) + ' ' + Math.round(part.t) + '..' + Math.round(part.b));
        }
      }
    }
  }
  return JSON.stringify({ seen, covered: covered.slice(0, 10) });
}))JS";

// A generated log of `count` QSOs around JN18DQ, over a day from 14:00 UTC with a pause of
// 90 minutes at 02:00, invented calls, mostly SSB; the claimed points are all 1 (so that the check
// lists every line), or with `rightPoints` those of the distance.
QByteArray GeneratedLog(int count, unsigned seed, bool rightPoints = false) {
    const LatLon station = *LocatorCentre("JN18DQ");
    std::mt19937 random(seed);
    std::normal_distribution<double> lat(48.7, 2.5);
    std::normal_distribution<double> lon(2.3, 5.0);
    QByteArray log = "[REG1TEST;1]\r\nTName=Essai des statistiques\r\nTDate=20250906;20250907\r\n"
                     "PCall=F6KXX\r\nPWWLo=JN18DQ\r\nPSect=SINGLE\r\nPBand=432 MHz\r\n"
                     "[QSORecords;" +
                     QByteArray::number(count) + "]\r\n";
    const int minutes = 24 * 60 - 90;
    for (int i = 0; i < count; ++i) {
        int minute = 14 * 60 + static_cast<int>(static_cast<long long>(i) * minutes / count);
        if (minute >= 26 * 60) {
            minute += 90; // the pause, from 02:00 to 03:30
        }
        const int day = 6 + minute / (24 * 60);
        minute %= 24 * 60;
        const double y = std::clamp(lat(random), 35.0, 70.0) + 90;
        const double x = std::clamp(lon(random), -20.0, 40.0) + 180;
        const auto letter = [](int n) { return static_cast<char>('A' + n); };
        QByteArray locator;
        locator += letter(static_cast<int>(x / 20));
        locator += letter(static_cast<int>(y / 10));
        locator += static_cast<char>('0' + static_cast<int>(std::fmod(x, 20) / 2));
        locator += static_cast<char>('0' + static_cast<int>(std::fmod(y, 10)));
        locator += letter(static_cast<int>(std::fmod(x, 2) * 12));
        locator += letter(static_cast<int>(std::fmod(y, 1) * 24));
        QByteArray call = "DL" + QByteArray::number(i % 10);
        for (int n = i / 10, k = 0; k < 4; ++k, n /= 26) {
            call += letter(n % 26);
        }
        log += QByteArray("2509") + (day < 10 ? "0" : "") + QByteArray::number(day) + ";" +
               QByteArray::number(minute / 60).rightJustified(2, '0') +
               QByteArray::number(minute % 60).rightJustified(2, '0') + ";" + call + ";" +
               (i % 7 == 0 ? "2" : "1") + ";59;" + QByteArray::number(i + 1) + ";59;" +
               QByteArray::number(i + 1) + ";;" + locator + ";" +
               (rightPoints ? QByteArray::number(QsoPoints(
                                  DistanceKm(station, *LocatorCentre(locator.toStdString()))))
                            : QByteArray("1")) +
               ";;;;\r\n";
    }
    return log;
}

// A contest of three hours, 08:00 to 10:59 UTC, of `count` QSOs with the points of their
// distances, over squares around JN18.
QByteArray ThreeHourLog(int count) {
    const LatLon station = *LocatorCentre("JN18DQ");
    QByteArray log = "[REG1TEST;1]\r\nTName=Essai de trois heures\r\nTDate=20250907;20250907\r\n"
                     "PCall=F6KXX\r\nPWWLo=JN18DQ\r\nPSect=SINGLE\r\nPBand=144 MHz\r\n"
                     "[QSORecords;" +
                     QByteArray::number(count) + "]\r\n";
    for (int i = 0; i < count; ++i) {
        const int minute = 8 * 60 + i * 180 / count;
        QByteArray locator = "JN18AA";
        locator[2] = static_cast<char>('0' + i % 10);
        locator[3] = static_cast<char>('0' + i / 10 % 10);
        const QByteArray call = "F" + QByteArray::number(i % 9 + 1) + "A" +
                                static_cast<char>('A' + i / 26 % 26) +
                                static_cast<char>('A' + i % 26);
        log += "250907;" + QByteArray::number(minute / 60).rightJustified(2, '0') +
               QByteArray::number(minute % 60).rightJustified(2, '0') + ";" + call + ";1;59;" +
               QByteArray::number(i + 1) + ";59;" + QByteArray::number(i + 1) + ";;" + locator +
               ";" +
               QByteArray::number(
                   QsoPoints(DistanceKm(station, *LocatorCentre(locator.toStdString())))) +
               ";;;;\r\n";
    }
    return log;
}

// Each plot's axes as drawn: the labels of the time axes, and every label that does not fit in
// its axis (a vertical axis's wider than its room, a time label past the canvas's edges).
constexpr char16_t kReadAxes[] = uR"JS((() => {
  const g = document.createElement('canvas').getContext('2d');
  const ratio = window.devicePixelRatio || 1;
  const out = {};
  for (const id of ['plot-hours', 'plot-squares', 'plot-rate', 'plot-distance']) {
    const u = document.getElementById(id).plot;
    if (!u) { out[id] = null; continue; }
    const cut = [];
    let timeLabels = null;
    u.axes.forEach((axis, i) => {
      g.font = axis.font[0];
      const labels = axis._values.map((v) => (v === null || v === undefined ? '' : String(v)));
      if (axis.side % 2 === 1) {
        for (const label of labels) {
          if (g.measureText(label).width / ratio + axis.ticks.size + axis.gap > axis._size) {
            cut.push(id + ' axis ' + i + ': ' + label);
          }
        }
      } else {
        labels.forEach((label, k) => {
          if (label === '') { return; }
          const x = u.bbox.left / ratio + u.valToPos(axis._splits[k], axis.scale);
          const half = g.measureText(label).width / ratio / 2;
          if (x - half < 0 || x + half > u.width) {
            cut.push(id + ' axis ' + i + ': ' + label);
          }
        });
        if (u.scales[axis.scale].time) { timeLabels = labels.filter((label) => label !== ''); }
      }
    });
    out[id] = { cut, timeLabels };
  }
  return JSON.stringify(out);
})())JS";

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
        QStringList cells;
        for (const QJsonValue& cell : row.toArray()) {
            cells << cell.toString();
        }
        out << cells;
    }
    return out;
}

// A count as the page writes it, its groups of digits apart.
int Count(const QString& text) {
    QString digits;
    for (const QChar c : text) {
        if (c.isDigit()) {
            digits += c;
        }
    }
    return digits.toInt();
}

} // namespace

class TestWindowPageStats : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TFormZero> form_;
    QTemporaryDir folder_;

    QWebEnginePage& Page() { return *form_->WebBrowser1->page(); }

    QVariant Run(const QString& script) { return Evaluate(Page(), script); }
    double Number(const QString& script) { return Run(script).toDouble(); }
    QJsonObject Json(const QString& script) {
        return QJsonDocument::fromJson(Run(script).toString().toUtf8()).object();
    }

    void MakeForm() {
        form_ = std::make_unique<TFormZero>(SharedDialogs());
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }

    // Loads `path` with "Charger fichier EDI" and waits until the page shows it, with the free
    // part of the view the window gave it.
    void Load(const QString& path) {
        SharedDialogs().Choose(path);
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        const QString wanted = u"shown|"_s + path;
        QVERIFY2(RunUntilScript(
                     Page(),
                     u"document.body.dataset.state + '|' + "
                     "document.getElementById('log-file').textContent"_s,
                     [&](const QVariant& v) { return v.toString() == wanted; }, kPageTimeout),
                 qPrintable(path));
        WaitForFreeFraction(form_->FreeViewFraction());
    }

    void WaitForFreeFraction(double fraction) {
        QVERIFY2(RunUntilScript(
                     Page(), u"Number(document.body.dataset.freeFraction)"_s,
                     [&](const QVariant& v) { return std::abs(v.toDouble() - fraction) < 1e-5; },
                     kPageTimeout),
                 qPrintable(QString::number(fraction)));
    }

    // The statistics of the last load as the core wrote them for the page.
    static QJsonObject CoreStatistics() {
        const std::string json = MapPageJson(UnitZeroData());
        return QJsonDocument::fromJson(QByteArray::fromStdString(json))
            .object()[u"statistics"]
            .toObject();
    }

    double MapScale() { return Number(u"Number(document.getElementById('map').dataset.scale)"_s); }

    // Waits until the map's scale is no longer `before`, and returns it.
    double ScaleAfter(double before) {
        double now = before;
        RunUntilScript(
            Page(), u"Number(document.getElementById('map').dataset.scale)"_s,
            [&](const QVariant& v) {
                now = v.toDouble();
                return now != before;
            },
            10'000);
        return now;
    }

    // The centre of an element of the page, in the view's pixels.
    QPoint CentreOf(const QString& selector) {
        const QJsonObject box =
            Json(u"JSON.stringify((() => { const r = document.querySelector('%1')"
                 ".getBoundingClientRect(); const k = %2 / window.innerHeight; "
                 "return { x: (r.left + r.width / 2) * k, y: (r.top + r.height / 2) * k }; })())"_s
                     .arg(selector)
                     .arg(form_->WebBrowser1->height()));
        return {qRound(box[u"x"].toDouble()), qRound(box[u"y"].toDouble())};
    }

    // A drag of the map by 60 pixels to the right, in two steps; returns how long the steps took
    // the page, in ms.
    double DragBy60() {
        return Number(uR"JS((() => {
            const map = document.getElementById('map');
            const r = map.getBoundingClientRect();
            const at = (type, dx) => map.dispatchEvent(new PointerEvent(type, { bubbles: true,
                pointerId: 7, button: 0, clientX: r.x + 100 + dx, clientY: r.y + 80 }));
            at('pointerdown', 0);
            const t = performance.now();
            at('pointermove', 30); at('pointermove', 60);
            const steps = performance.now() - t;
            at('pointerup', 60);
            return steps;
        })())JS"_s);
    }

    // A real click of the mouse on an element of the page: for what the browser grants only to
    // the user's own gestures.
    void ClickOn(const QString& selector) {
        QWidget* target = form_->WebBrowser1->focusProxy();
        QVERIFY(target != nullptr);
        const QPoint at = CentreOf(selector);
        QTest::mouseMove(target, at);
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
    }

private Q_SLOTS:
    void init() { SharedDialogs().Reset(); }
    void cleanup() {
        form_.reset();
        QVERIFY(SharedDialogs().boxes.empty());
    }

    // The statistics tab shows the core's figures, its tables hold the core's lists, and every
    // plot is drawn.
    void statisticsTabShowsTheCoresFigures_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("bestDx");
        QTest::newRow("hand-made, one hour")
            << FixturePath("map-check.edi") << u"G4FFF IO91WM 927,9 km"_s;
        QTest::newRow("generated, a day with a pause")
            << WriteFile(folder_, u"jour.edi"_s, GeneratedLog(400, 7)) << QString();
    }
    void statisticsTabShowsTheCoresFigures() {
        QFETCH(QString, path);
        QFETCH(QString, bestDx);
        MakeForm();
        Load(path);
        const QJsonObject core = CoreStatistics();
        QVERIFY(!core.isEmpty());
        Run(u"document.getElementById('tab-stats').click()"_s);
        const QJsonObject page = Json(QString::fromUtf16(kReadStatistics));
        QVERIFY(page[u"shown"].toBool());

        const QJsonObject cells = page[u"cells"].toObject();
        const auto value = [&](const char* id) {
            return cells[QLatin1StringView(id)].toObject()[u"value"].toString().toDouble();
        };
        const QJsonObject distance = core[u"distance"].toObject();
        const QJsonArray best = distance[u"best"].toArray();
        const std::pair<const char*, double> figures[] = {
            {"stat-counted", core[u"counted"].toDouble()},
            {"stat-points", core[u"points"].toDouble()},
            {"stat-operating", core[u"operatingMinutes"].toDouble()},
            {"stat-breaks", static_cast<double>(core[u"breaks"].toArray().size())},
            {"stat-best60", core[u"best60"].toObject()[u"qsos"].toDouble()},
            {"stat-mean-km", distance[u"meanKm"].toDouble()},
            {"stat-median-km", distance[u"medianKm"].toDouble()},
            {"stat-best-dx", best.first().toObject()[u"km"].toDouble()},
            {"stat-squares", core[u"squares"].toObject()[u"count"].toDouble()},
            {"stat-countries", core[u"countries"].toObject()[u"count"].toDouble()},
        };
        for (const auto& [id, expected] : figures) {
            QVERIFY2(value(id) == expected, id);
        }
        if (!bestDx.isEmpty()) {
            QCOMPARE(cells[u"stat-best-dx"].toObject()[u"text"].toString(), bestDx);
        }

        // The ten best DX, the sixteen sectors, the countries, the modes and the pauses.
        const QList<QStringList> bestRows = Rows(page[u"bestDx"]);
        QCOMPARE(bestRows.size(), best.size());
        for (qsizetype i = 0; i < best.size(); ++i) {
            const QJsonObject dx = best[i].toObject();
            QCOMPARE(bestRows[i].mid(0, 2),
                     (QStringList{dx[u"call"].toString(), dx[u"locator"].toString()}));
            QCOMPARE(bestRows[i][5], dx[u"mode"].toString());
        }
        const QJsonArray rose = core[u"rose"].toArray();
        const QList<QStringList> roseRows = Rows(page[u"rose"]);
        QCOMPARE(roseRows.size(), 16);
        int most = 0;
        for (qsizetype i = 0; i < rose.size(); ++i) {
            const int qsos = rose[i].toObject()[u"qsos"].toInt();
            QCOMPARE(Count(roseRows[i][1]), qsos);
            most = std::max(most, qsos);
        }
        QCOMPARE(roseRows[0][0], u"N"_s);
        QCOMPARE(roseRows[12][0], u"O"_s); // west is "ouest"
        QCOMPARE(page[u"roseMost"].toString().toInt(), most);
        QList<QStringList> countries;
        for (const QJsonValue& c : core[u"countries"].toObject()[u"list"].toArray()) {
            const QJsonObject country = c.toObject();
            countries << QStringList{country[u"name"].toString(), country[u"prefix"].toString(),
                                     QString::number(country[u"qsos"].toInt())};
        }
        QList<QStringList> pageCountries = Rows(page[u"countries"]);
        for (QStringList& row : pageCountries) {
            row[2] = QString::number(Count(row[2]));
        }
        QCOMPARE(pageCountries, countries);
        QList<QStringList> modes;
        for (const QJsonValue& m : core[u"modes"].toArray()) {
            const QJsonObject mode = m.toObject();
            modes << QStringList{mode[u"name"].toString(), QString::number(mode[u"code"].toInt()),
                                 QString::number(mode[u"qsos"].toInt())};
        }
        QList<QStringList> pageModes = Rows(page[u"modes"]);
        for (QStringList& row : pageModes) {
            row[2] = QString::number(Count(row[2]));
        }
        QCOMPARE(pageModes, modes);
        QCOMPARE(Rows(page[u"breaks"]).size(), core[u"breaks"].toArray().size());

        // The map's squares: QSOs and distinct locators, the core's.
        QStringList squares;
        for (const QJsonValue& s : core[u"squares"].toObject()[u"list"].toArray()) {
            const QJsonObject square = s.toObject();
            squares << square[u"name"].toString() + u'=' +
                           QString::number(square[u"qsos"].toInt()) + u'/' +
                           QString::number(square[u"locators"].toInt());
        }
        squares.sort();
        QStringList pageSquares;
        for (const QJsonValue& s : page[u"squares"].toArray()) {
            pageSquares << s.toString();
        }
        QCOMPARE(pageSquares, squares);

        // Each plot drawn: the hours with the score, the squares, the ten minutes, the distances.
        for (const QJsonValue& canvases : page[u"plots"].toArray()) {
            QVERIFY(canvases.toInt() >= 1);
        }
    }

    // The plots' time axes say each hour once (a label every few hours on a long contest), and
    // no label of any axis is cut, up to the score of 100,000 QSOs.
    void plotsLabelTheHoursAndFitTheirLabels_data() {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QStringList>("hours");
        QTest::newRow("three hours")
            << ThreeHourLog(180) << QStringList{u"8 h"_s, u"9 h"_s, u"10 h"_s, u"11 h"_s};
        QTest::newRow("100,000 QSOs over a day")
            << GeneratedLog(100'000, 13, true) << QStringList();
    }
    void plotsLabelTheHoursAndFitTheirLabels() {
        QFETCH(QByteArray, log);
        QFETCH(QStringList, hours);
        MakeForm();
        Load(WriteFile(folder_, u"axes.edi"_s, log));
        Run(u"document.getElementById('tab-stats').click()"_s);
        const QJsonObject axes = Json(QString::fromUtf16(kReadAxes));
        for (const QString& id :
             {u"plot-hours"_s, u"plot-squares"_s, u"plot-rate"_s, u"plot-distance"_s}) {
            const QJsonObject plot = axes[id].toObject();
            QVERIFY2(!plot.isEmpty(), qPrintable(id));
            const QStringList cut = Strings(plot[u"cut"]);
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u", "_s)));
            if (id == u"plot-distance"_s) {
                continue;
            }
            const QStringList labels = Strings(plot[u"timeLabels"]);
            QVERIFY2(labels.size() >= 3, qPrintable(id));
            for (qsizetype i = 1; i < labels.size(); ++i) {
                QVERIFY2(labels[i] != labels[i - 1], qPrintable(labels.join(u' ')));
            }
            if (!hours.isEmpty()) {
                QCOMPARE(labels, hours);
            }
        }
    }

    // The squares are shaded by their QSOs or by their distinct locators, as the legend's choice
    // says, the legend running from one to the most of the figure chosen.
    void squaresShadeByQsosOrDistinctLocators() {
        MakeForm();
        QByteArray log = "[REG1TEST;1]\r\nTDate=20250906;20250907\r\nPCall=F6KXX\r\n"
                         "PWWLo=JN18DQ\r\n[QSORecords;5]\r\n";
        const char* lines[][2] = {{"F1AAA", "JN18EQ"},
                                  {"F1BBB", "JN18EQ"},
                                  {"F1CCC", "JN18EQ"},
                                  {"F1DDD", "JN18AB"},
                                  {"DL0XX", "JO20XA"}};
        int serial = 0;
        for (const auto& [call, locator] : lines) {
            ++serial;
            log += "250906;14" + QByteArray::number(10 + serial) + ";" + call + ";1;59;" +
                   QByteArray::number(serial) + ";59;" + QByteArray::number(serial) + ";;" +
                   locator + ";1;;;;\r\n";
        }
        Load(WriteFile(folder_, u"teinte.edi"_s, log));
        const QString read = uR"JS((() => {
            const select = document.getElementById('shading');
            select.value = '%1';
            select.dispatchEvent(new Event('change'));
            const fill = (name) => document.querySelector('#squares .square[data-square="' + name + '"]')
                .getAttribute('fill');
            return JSON.stringify({
                label: select.selectedOptions[0].textContent,
                legend: [...document.querySelectorAll('#legend-scale span:not(.legend-swatch)')]
                    .map((e) => e.textContent).join(' '),
                darkest: fill('JN18') === 'rgb(214,85,0)', palest: fill('JO20') === 'rgb(255,214,153)',
                squares: [...document.querySelectorAll('#squares .square')]
                    .map((e) => e.dataset.square + '=' + e.dataset.qsos + '/' + e.dataset.locators).sort(),
            });
        })())JS"_s;
        const QJsonObject byQsos = Json(read.arg(u"qsos"_s));
        QCOMPARE(byQsos[u"label"].toString(), u"QSO par carré"_s);
        QCOMPARE(byQsos[u"legend"].toString(), u"1 2 3 4"_s);
        QCOMPARE(byQsos[u"squares"].toArray(), (QJsonArray{u"JN18=4/2"_s, u"JO20=1/1"_s}));
        QVERIFY(byQsos[u"darkest"].toBool() && byQsos[u"palest"].toBool());
        const QJsonObject byLocators = Json(read.arg(u"locators"_s));
        QCOMPARE(byLocators[u"label"].toString(), u"locators distincts"_s);
        QCOMPARE(byLocators[u"legend"].toString(), u"1 2"_s);
        QVERIFY(byLocators[u"darkest"].toBool() && byLocators[u"palest"].toBool());
    }

    // At the designed size, no part of the page that shows lies under the address box or the
    // button, in any tab, at the top or scrolled to the bottom of its pane.
    void nothingOfThePageUnderTheControls() {
        MakeForm();
        // The window's design: the button's top is 424 pixels below the view's.
        QCOMPARE(form_->FreeViewFraction(), 424.0 / 505.0);
        Load(WriteFile(folder_, u"long.edi"_s, GeneratedLog(700, 3)));
        const QRect view = form_->WebBrowser1->geometry();
        const double k = Number(u"window.innerHeight"_s) / view.height();
        QJsonArray rectangles;
        for (const QWidget* control :
             {static_cast<QWidget*>(form_->ComboBoxURL), static_cast<QWidget*>(form_->Button3)}) {
            const QRect r = control->geometry().translated(-view.topLeft());
            QVERIFY(r.intersects(QRect(QPoint(0, 0), view.size())));
            rectangles.append(QJsonObject{{u"l"_s, r.left() * k},
                                          {u"t"_s, r.top() * k},
                                          {u"r"_s, (r.right() + 1) * k},
                                          {u"b"_s, (r.bottom() + 1) * k}});
        }
        const QString find =
            QString::fromUtf16(kFindCovered) + u'(' +
            QString::fromUtf8(QJsonDocument(rectangles).toJson(QJsonDocument::Compact)) + u')';
        for (const QString& tab : {u"map"_s, u"stats"_s, u"check"_s}) {
            Run(u"document.getElementById('tab-%1').click()"_s.arg(tab));
            for (const QString& scroll : {u"0"_s, u"pane.scrollHeight"_s}) {
                Run(u"for (const pane of document.querySelectorAll('.pane')) { pane.scrollTop = %1; }"_s
                        .arg(scroll));
                QTest::qWait(50);
                const QJsonObject found = Json(find);
                const QString where = tab + u" at scroll "_s + scroll;
                QVERIFY2(found[u"seen"].toInt() > 20, qPrintable(where));
                QVERIFY2(found[u"covered"].toArray().isEmpty(),
                         qPrintable(where + u": "_s +
                                    QString::fromUtf8(QJsonDocument(found[u"covered"].toArray())
                                                          .toJson(QJsonDocument::Compact))));
            }
        }
        // The panes did scroll: what lay below the free part came into it.
        QVERIFY(Number(u"document.getElementById('pane-check').scrollTop"_s) > 100);
    }

    // A new log opens on the map tab, every pane at its top, the map framed on the log however
    // the last one was zoomed.
    void aNewLogOpensTheMapAtTheTopFramedOnTheLog() {
        MakeForm();
        const QString path = WriteFile(folder_, u"cadre.edi"_s, GeneratedLog(300, 5));
        Load(path);
        const double framed = MapScale();
        Run(u"document.getElementById('zoom-in').click()"_s);
        QVERIFY(ScaleAfter(framed) > framed);
        Run(u"document.getElementById('tab-check').click();"
            "document.getElementById('pane-check').scrollTop = 100000"_s);
        QVERIFY(Number(u"document.getElementById('pane-check').scrollTop"_s) > 0);
        Load(FixturePath("map-check.edi"));
        Load(path);
        const QJsonObject page =
            Json(u"JSON.stringify({ tab: document.body.dataset.tab, "
                 "mapShown: !document.getElementById('pane-map').hidden, "
                 "scrolled: [...document.querySelectorAll('.pane')].map((p) => p.scrollTop) })"_s);
        QCOMPARE(page[u"tab"].toString(), u"map"_s);
        QVERIFY(page[u"mapShown"].toBool());
        for (const QJsonValue& scrolled : page[u"scrolled"].toArray()) {
            QCOMPARE(scrolled.toInt(), 0);
        }
        QCOMPARE(MapScale(), framed);
    }

    // The buttons, the wheel (with Ctrl too, which no longer enlarges the page) and a drag move
    // the map; the reset frames the log again. At 5,000 QSOs the dots are thinned to one per
    // cell of the map and hold every QSO between them.
    void zoomAndPanMoveTheMap() {
        MakeForm();
        Load(WriteFile(folder_, u"cinq-mille.edi"_s, GeneratedLog(5000, 11)));
        const double framed = MapScale();

        const QJsonObject dots =
            Json(u"JSON.stringify({ dots: document.querySelectorAll('#qso-dots .qso-dot').length, "
                 "qsos: [...document.querySelectorAll('#qso-dots .qso-dot')]"
                 ".reduce((sum, dot) => sum + Number(dot.dataset.qsos), 0), "
                 "cells: Math.ceil(document.getElementById('map').clientWidth / 10 + 1) * "
                 "Math.ceil(document.getElementById('map').clientHeight / 10 + 1) + 1 })"_s);
        const int qsos =
            QJsonDocument::fromJson(QByteArray::fromStdString(MapPageJson(UnitZeroData())))
                .object()[u"qsos"]
                .toObject()[u"count"]
                .toInt();
        QCOMPARE(qsos, 5000);
        QCOMPARE(dots[u"qsos"].toInt(), 5000);
        QVERIFY(dots[u"dots"].toInt() <= dots[u"cells"].toInt());
        QVERIFY(dots[u"dots"].toInt() < 5000);
        // A pile of QSOs, pointed at: a title and at most twelve QSOs, each with its time and
        // mode.
        const QString tooltip = Run(uR"JS((() => {
            const dot = [...document.querySelectorAll('#qso-dots .qso-dot.cluster')]
                .sort((a, b) => Number(b.dataset.qsos) - Number(a.dataset.qsos))[0];
            const r = dot.getBoundingClientRect();
            dot.dispatchEvent(new MouseEvent('mousemove', { bubbles: true,
                clientX: r.x + r.width / 2, clientY: r.y + r.height / 2 }));
            return [...document.getElementById('tooltip').children].map((e) => e.textContent).join('\n');
        })())JS"_s)
                                    .toString();
        const QStringList rows = tooltip.split(u'\n');
        QCOMPARE(rows.size(), 1 + 12 + 1); // the title, twelve QSOs, how many more
        QVERIFY2(rows[0].contains(u" QSO"_s), qPrintable(rows[0]));
        QVERIFY2(QRegularExpression(u"^DL\\d\\w+ · \\w{6} · [\\d  ,]+ km · \\d+ points? · \\d+° · "
                                    "\\d\\d:\\d\\d · (SSB|CW)"_s)
                     .match(rows[1])
                     .hasMatch(),
                 qPrintable(rows[1]));

        Run(u"document.getElementById('zoom-in').click()"_s);
        const double closer = ScaleAfter(framed);
        QVERIFY(std::abs(closer / framed - 1.6) < 1e-6);
        Run(u"document.getElementById('zoom-out').click()"_s);
        QVERIFY(std::abs(ScaleAfter(closer) - framed) < 1e-6);

        // A real wheel turn with Ctrl over the map: the map zooms, the page does not.
        QWidget* target = form_->WebBrowser1->focusProxy();
        const QPoint at = CentreOf(u"#map"_s);
        QTest::mouseMove(target, at);
        QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(target, &wheel);
        const double wheeled = ScaleAfter(framed);
        QVERIFY2(wheeled > framed, qPrintable(QString::number(wheeled)));
        QCOMPARE(form_->WebBrowser1->zoomFactor(), 1.0);

        // A drag moves the station's mark with the pointer, at the same scale.
        const char16_t* station =
            u"document.querySelector('#station .station-mark').getBoundingClientRect().x";
        const double before = Number(QString::fromUtf16(station));
        DragBy60();
        QVERIFY(RunUntilScript(
            Page(), QString::fromUtf16(station),
            [&](const QVariant& v) { return std::abs(v.toDouble() - before - 60) < 1.5; }, 10'000));
        QCOMPARE(MapScale(), wheeled);

        Run(u"document.getElementById('zoom-reset').click()"_s);
        QCOMPARE(MapScale(), framed);

        // The keyboard on the map: + zooms in, 0 frames the log again.
        const auto press = [&](const QString& key) {
            Run(u"document.getElementById('map').dispatchEvent(new KeyboardEvent('keydown', "
                "{ key: '%1', bubbles: true }))"_s.arg(key));
        };
        press(u"+"_s);
        QVERIFY(std::abs(ScaleAfter(framed) / framed - 1.6) < 1e-6);
        press(u"0"_s);
        QCOMPARE(MapScale(), framed);
    }

    // The page's button asks for full screen: the view leaves the window for a full-screen one
    // and the page takes the whole view; Esc, or the page's button again, brings it back to its
    // place under the controls. A page of another origin gets no full screen.
    void fullScreenIsHonouredAndLeft() {
        MakeForm();
        Load(FixturePath("map-check.edi"));
        QWebEngineView* view = form_->WebBrowser1;
        const auto focusChain = [&] {
            QList<QWidget*> chain;
            for (QWidget* w = form_->nextInFocusChain(); w != form_.get() && chain.size() < 100;
                 w = w->nextInFocusChain()) {
                chain << w;
            }
            return chain;
        };
        const QList<QWidget*> chain = focusChain();
        const auto checkBackInTheWindow = [&] {
            QVERIFY(QTest::qWaitFor([&] { return !form_->InFullScreen(); }, kPageTimeout));
            QCOMPARE(view->parentWidget(), form_.get());
            QCOMPARE(view->geometry(), QRect(264, 16, 441, 505));
            // Still under the button and the address box.
            QCOMPARE(form_->childAt(form_->Button3->geometry().center()), form_->Button3);
            QCOMPARE(form_->childAt(form_->ComboBoxURL->geometry().center())->window(),
                     form_.get());
            QVERIFY(form_->childAt(form_->ComboBoxURL->geometry().center()) != view);
            QCOMPARE(focusChain(), chain);
            WaitForFreeFraction(424.0 / 505.0);
            QVERIFY(RunUntilScript(
                Page(), u"document.fullscreenElement === null"_s,
                [](const QVariant& v) { return v.toBool(); }, kPageTimeout));
        };
        const auto enter = [&] {
            ClickOn(u"#full-screen"_s);
            QVERIFY(QTest::qWaitFor([&] { return form_->InFullScreen(); }, kPageTimeout));
            QVERIFY(view->window() != form_.get());
            QVERIFY(view->window()->isFullScreen());
            WaitForFreeFraction(1.0);
            QVERIFY(RunUntilScript(
                Page(),
                u"document.fullscreenElement !== null && "
                "document.getElementById('full-screen').textContent"_s,
                [](const QVariant& v) { return v.toString() == u"Quitter le plein écran"_s; },
                kPageTimeout));
            // The page's part is the whole view now.
            QVERIFY(RunUntilScript(
                Page(),
                u"Math.abs(document.getElementById('page').getBoundingClientRect().height - "
                "window.innerHeight) < 1"_s,
                [](const QVariant& v) { return v.toBool(); }, kPageTimeout));
        };

        enter();
        QTest::keyClick(view->focusProxy(), Qt::Key_Escape);
        checkBackInTheWindow();

        enter();
        ClickOn(u"#full-screen"_s);
        checkBackInTheWindow();

        // Another origin's page asks at a click: nothing changes.
        TPageServer server;
        server.Serve("/plein.html",
                     TPageServer::Page("<button id=\"b\" style=\"width:200px;height:80px\">"
                                       "plein</button><script>document.getElementById('b')"
                                       ".onclick = () => document.documentElement"
                                       ".requestFullscreen();</script>"));
        form_->ComboBoxURL->setEditText(server.UrlOf(u"/plein.html"_s).toString());
        QTest::mouseClick(form_->Button3, Qt::LeftButton);
        QVERIFY(RunUntilScript(
            Page(), u"document.getElementById('b') !== null"_s,
            [](const QVariant& v) { return v.toBool(); }, kPageTimeout));
        ClickOn(u"#b"_s);
        QTest::qWait(1000);
        QVERIFY(!form_->InFullScreen());
        QCOMPARE(view->parentWidget(), form_.get());
        QCOMPARE(Run(u"document.fullscreenElement === null"_s).toBool(), true);
    }

    // Full screen changes the view's size: the map, zoomed in before, is framed on the log again
    // at the new size, and again on coming back.
    void fullScreenFramesTheMapAgain() {
        MakeForm();
        Load(FixturePath("map-check.edi"));
        const double framed = MapScale();
        Run(u"document.getElementById('zoom-in').click()"_s);
        const double zoomed = ScaleAfter(framed);
        ClickOn(u"#full-screen"_s);
        QVERIFY(QTest::qWaitFor([&] { return form_->InFullScreen(); }, kPageTimeout));
        WaitForFreeFraction(1.0);
        const double full = ScaleAfter(zoomed);
        QVERIFY2(full != framed, qPrintable(QString::number(full)));
        Run(u"document.getElementById('zoom-reset').click()"_s);
        QCOMPARE(MapScale(), full);
        QTest::keyClick(form_->WebBrowser1->focusProxy(), Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !form_->InFullScreen(); }, kPageTimeout));
        QVERIFY(RunUntilScript(
            Page(), u"Number(document.getElementById('map').dataset.scale)"_s,
            [&](const QVariant& v) { return v.toDouble() == framed; }, kPageTimeout));
    }

    // The browser's own error page, for an address where nothing listens, is in the user's
    // language, French in the C locale (the program's own), and pages are asked for in it: the
    // program's real start-up, in a process of its own for each locale.
    void browserPagesSpeakTheUsersLanguage_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("errorText");
        QTest::addColumn<QByteArray>("acceptLanguage");
        QTest::newRow("C") << u"C.UTF-8"_s << u"Ce site est inaccessible"_s << QByteArray("fr");
        QTest::newRow("Belgian French")
            << u"fr_BE.UTF-8"_s << u"Ce site est inaccessible"_s << QByteArray("fr-BE,fr");
        QTest::newRow("German") << u"de_DE.UTF-8"_s << u"Die Website ist nicht erreichbar"_s
                                << QByteArray("de");
    }
    void browserPagesSpeakTheUsersLanguage() {
        QFETCH(QString, lang);
        QFETCH(QString, errorText);
        QFETCH(QByteArray, acceptLanguage);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& name : {u"LC_ALL"_s, u"LC_MESSAGES"_s, u"LANGUAGE"_s}) {
            environment.remove(name);
        }
        environment.insert(u"LANG"_s, lang);
        const auto probe = [&](const QStringList& arguments) {
            QProcess process;
            process.setProcessEnvironment(environment);
            process.start(QStringLiteral(TORVIX_WINDOW_PROBE), arguments);
            // The event loop runs meanwhile: the test's server answers the probe's browser.
            const bool ended =
                RunUntil([&process] { return process.state() == QProcess::NotRunning; }, 120'000);
            if (!ended || process.exitCode() != 0) {
                qWarning("the probe failed: %s", process.readAllStandardError().constData());
            }
            return QString::fromUtf8(process.readAllStandardOutput());
        };

        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        const QString error =
            probe({u"--navigate"_s, u"http://127.0.0.1:%1/"_s.arg(port), u"--print-text"_s});
        QVERIFY2(error.contains(u"\ntext\t"_s) && error.contains(errorText), qPrintable(error));

        TPageServer server;
        const QString page = probe({u"--navigate"_s, server.Url().toString(), u"--title"_s,
                                    QString::fromUtf16(server.kTitle)});
        QVERIFY2(page.contains(u"\ntitle\t"_s), qPrintable(page));
        QVERIFY2(server.Saw("\r\nAccept-Language: " + acceptLanguage + "\r\n"),
                 server.Received().isEmpty() ? "" : server.Received().front().constData());
    }

    // How long the page takes to show a log of 100,000 QSOs and to follow a drag, printed, not
    // checked; and that a drag of a map so large still moves it by as much as the pointer.
    void drawingTimeAtOneHundredThousandQsos() {
        MakeForm();
        Load(WriteFile(folder_, u"cent-mille.edi"_s, GeneratedLog(100'000, 13, true)));
        const QJsonObject timings = Json(u"JSON.stringify(window.torvixTimings)"_s);
        const double plots = Number(
            u"(() => { const t = performance.now(); "
            "document.getElementById('tab-stats').click(); return performance.now() - t; })()"_s);
        const double zoom = Number(
            u"(() => { document.getElementById('tab-map').click(); const t = performance.now(); "
            "document.getElementById('zoom-in').click(); document.getElementById('zoom-reset')"
            ".click(); return performance.now() - t; })()"_s);
        // The program's part of the request: the data document made again from the load.
        QElapsedTimer clock;
        clock.start();
        const qsizetype documentSize = static_cast<qsizetype>(MapPageJson(UnitZeroData()).size());
        const qint64 documentMs = clock.elapsed();
        qInfo("100,000 QSOs: map drawn in %.0f ms, tables in %.0f ms (%.0f ms from the data's "
              "request, of which the program makes its %lld-byte document in %lld ms); "
              "statistics tab with its plots %.0f ms; map framed again %.0f ms",
              timings[u"map"].toDouble(), timings[u"rest"].toDouble(),
              timings[u"sinceRequest"].toDouble(), static_cast<long long>(documentSize),
              static_cast<long long>(documentMs), plots, zoom);
        QVERIFY(timings[u"total"].toDouble() > 0);

        // A drag of a map this large moves the drawing as it is, and draws it again at the end.
        const char16_t* station =
            u"document.querySelector('#station .station-mark').getBoundingClientRect().x";
        const double before = Number(QString::fromUtf16(station));
        const double drag = DragBy60();
        QVERIFY(RunUntilScript(
            Page(),
            u"document.getElementById('world').hasAttribute('transform') ? null : %1"_s.arg(
                QString::fromUtf16(station)),
            [&](const QVariant& v) {
                return v.isValid() && !v.isNull() && std::abs(v.toDouble() - before - 60) < 1.5;
            },
            10'000));
        qInfo("100,000 QSOs: two steps of a drag %.0f ms, the map drawn after it %.0f ms", drag,
              Number(u"Number(document.getElementById('map').dataset.drawMs)"_s));
    }
};

} // namespace torvix::test

TORVIX_WINDOW_TEST_MAIN(torvix::test::TestWindowPageStats)
#include "test_window_pagestats.moc"
