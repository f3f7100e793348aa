// SPDX-License-Identifier: GPL-3.0-or-later
// A station's bands loaded together, in the real browser: the page's band selector, the station's
// table with the totals `torvix-stats stats` gives for the same logs, each band shown as a load of
// its file alone shows it (the window's panels too), and logs of two stations refused in a box
// that leaves the panels and the page as they were.
#include <memory>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "WindowTest.h"
#include "app/Application.h"
#include "app/UnitZero.h"
#include "load/LoadLog.h"
#include "load/MapPage.h"

using namespace Qt::StringLiterals;

namespace torvix::test {
namespace {

constexpr int kPageTimeout = 60'000; // only to stop a hang

// What the page shows: the selector, the summary, the station's table, the statistics tab's
// figures and the map's squares.
constexpr char16_t kReadPage[] = uR"JS((() => {
  const $ = (id) => document.getElementById(id);
  const rows = (selector) => [...document.querySelectorAll(selector + ' tbody tr')]
      .map((row) => [...row.cells].map((cell) => cell.textContent));
  return JSON.stringify({
    state: document.body.dataset.state + '|' + (document.body.dataset.band || ''),
    tab: document.body.dataset.tab,
    choices: [...$('band-choice').options].map((o) => o.text),
    choiceShown: !$('band-choice').hidden,
    call: $('station-call').textContent,
    locator: $('station-locator').textContent,
    file: $('log-file').textContent,
    totalShown: !$('bands-total').hidden,
    title: $('bands-title').textContent,
    figures: ['bands-qsos', 'bands-points', 'bands-squares']
        .map((id) => $(id).querySelector('th').textContent + '|' + $(id).querySelector('td').textContent),
    table: rows('#bands-table'),
    heads: [...document.querySelectorAll('#bands-table thead th')].filter((th) => !th.hidden)
        .map((th) => th.textContent),
    statsShown: !$('stats').hidden,
    stats: rows('#stats-table'),
    bestDx: rows('#best-dx'),
    squares: [...document.querySelectorAll('#squares .square')]
        .map((e) => e.dataset.square + '=' + e.dataset.qsos).sort(),
  });
})())JS";

// The station's logs, in the order they are given.
QStringList StationLogs() {
    return {FixturePath("station-144.edi"), FixturePath("station-432.edi"),
            FixturePath("station-1296.edi")};
}

// The figures of a French text, "2 128" as 2128.
int Figure(QString text) {
    return text.remove(QRegularExpression(u"[^0-9]"_s)).toInt();
}
int Figure(const QJsonValue& text) {
    return Figure(text.toString());
}

// The station's object of `torvix-stats stats --json` for `logs`, its last line.
QJsonObject StatsStation(const QStringList& logs) {
    QProcess stats;
    stats.start(QStringLiteral(TORVIX_STATS), QStringList{u"stats"_s, u"--json"_s} + logs);
    if (!stats.waitForFinished(60'000) || stats.exitCode() != 0) {
        return {};
    }
    const QList<QByteArray> lines = stats.readAllStandardOutput().trimmed().split('\n');
    return QJsonDocument::fromJson(lines.back()).object();
}

} // namespace

class TestWindowBands : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TFormZero> form_;

    QWebEnginePage& Page() { return *form_->WebBrowser1->page(); }
    QJsonObject ReadPage() {
        return QJsonDocument::fromJson(
                   Evaluate(Page(), QString::fromUtf16(kReadPage)).toString().toUtf8())
            .object();
    }

    std::unique_ptr<TFormZero> MakeForm() {
        auto form = std::make_unique<TFormZero>(SharedDialogs());
        form->show();
        return form;
    }

    // Waits until the page's state and band are `wanted` ("shown|all").
    bool WaitFor(QWebEnginePage& page, const QString& wanted) {
        return RunUntilScript(
            page, u"document.body.dataset.state + '|' + (document.body.dataset.band || '')"_s,
            [&](const QVariant& v) { return v.toString() == wanted; }, kPageTimeout);
    }

    void LoadStation(const QStringList& logs = StationLogs()) {
        TApplication::Instance().RunHandler([&] { form_->LoadFiles(logs); });
        QVERIFY(WaitFor(Page(), u"shown|all"_s));
    }

private Q_SLOTS:
    void init() {
        SharedDialogs().Reset();
        form_ = MakeForm();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }
    void cleanup() { form_.reset(); }

    // The three bands open on their table, whose rows and total are those of `torvix-stats stats`
    // for the same logs; the window's panels show the first log as its load alone would.
    void stationTableHasTheTotalsOfStats() {
        LoadStation();
        const QJsonObject page = ReadPage();
        QCOMPARE(page[u"choices"].toArray().toVariantList(),
                 (QVariantList{u"145 MHz"_s, u"435 MHz"_s, u"1,3 GHz"_s, u"Toutes les bandes"_s}));
        QVERIFY(page[u"choiceShown"].toBool());
        QCOMPARE(page[u"tab"].toString(), u"stats"_s);
        QVERIFY(page[u"totalShown"].toBool());
        QVERIFY(!page[u"statsShown"].toBool());
        QCOMPARE(page[u"title"].toString(), u"F6KXX, concours du 06/09/2025 : 3 bandes"_s);
        // Worked out by hand from the fixtures: 2 + 2 + 1 QSOs, 393 + 1344 + 391 points, 2 + 2 + 1
        // squares.
        const QJsonArray figures = page[u"figures"].toArray();
        QCOMPARE(figures.size(), 3);
        const QStringList labels{u"QSO comptés"_s, u"Points"_s, u"Carrés (ceux de chaque bande)"_s};
        const int wanted[] = {5, 2128, 5};
        for (int k = 0; k < 3; ++k) {
            const QStringList shown = figures[k].toString().split(u'|');
            QCOMPARE(shown.value(0), labels[k]);
            QCOMPARE(Figure(shown.value(1)), wanted[k]);
        }

        const QJsonObject stats = StatsStation(StationLogs());
        const QJsonArray statsBands = stats[u"bands"].toArray();
        QCOMPARE(statsBands.size(), 3);
        // No QSO out of a period: no column for them.
        QCOMPARE(page[u"heads"].toArray().size(), 10);
        QVERIFY(!page[u"heads"].toArray().contains(u"Hors période"_s));
        const QJsonArray table = page[u"table"].toArray();
        QCOMPARE(table.size(), 4);
        for (int k = 0; k < 4; ++k) {
            const QJsonArray cells = table[k].toArray();
            const QJsonObject row = k < 3 ? statsBands[k].toObject() : stats[u"total"].toObject();
            QCOMPARE(cells[0].toString(), k < 3 ? row[u"band"].toString() : u"Total"_s);
            QCOMPARE(Figure(cells[1]), row[u"counted"].toInt());
            QCOMPARE(Figure(cells[2]), row[u"duplicates"].toInt());
            QCOMPARE(Figure(cells[4]), row[u"points"].toInt());
            QCOMPARE(Figure(cells[6]), row[u"squares"].toInt());
            QVERIFY2(cells[9].toString().startsWith(row[u"bestDx"][u"call"].toString() + u' ' +
                                                    row[u"bestDx"][u"locator"].toString()),
                     qPrintable(cells[9].toString()));
        }

        ProgramData alone;
        const LoadResult first = LoadLog(alone, QFile::encodeName(StationLogs()[0]).toStdString());
        QCOMPARE(LinesOf(form_->MemoInfo), AsQt(first.panels.info));
        QCOMPARE(LinesOf(form_->MemoLocators), AsQt(first.panels.locators));
        QVERIFY(SharedDialogs().boxes.empty());
    }

    // A station of the activity contest whose 145 MHz log has a QSO after the rules' period: the
    // table has a column for such QSOs after the invalid lines, with the counts of `stats`.
    void qsosOutOfThePeriodHaveTheirColumn() {
        const QStringList logs{FixturePath("ok-activity-144.edi"),
                               FixturePath("ok-activity-432.edi")};
        LoadStation(logs);
        const QJsonObject page = ReadPage();
        QCOMPARE(page[u"title"].toString(), u"OK1KXX, concours du 15/06/2025 : 2 bandes"_s);
        const QStringList heads = [&] {
            QStringList out;
            for (const QJsonValue& head : page[u"heads"].toArray()) {
                out << head.toString();
            }
            return out;
        }();
        QCOMPARE(heads, (QStringList{u"Bande"_s, u"QSO"_s, u"Doublons"_s, u"Invalides"_s,
                                     u"Hors période"_s, u"Points"_s, u"km/QSO"_s, u"Carrés"_s,
                                     u"Pays"_s, u"Activité"_s, u"Meilleur DX"_s}));
        const QJsonObject stats = StatsStation(logs);
        const QJsonArray statsBands = stats[u"bands"].toArray();
        QCOMPARE(statsBands.size(), 2);
        const QJsonArray table = page[u"table"].toArray();
        QCOMPARE(table.size(), 3);
        // By hand: 145 MHz 3 QSOs and one at 11:05, 435 MHz 2 QSOs in the period.
        const int outside[] = {1, 0, 1};
        const int counted[] = {3, 2, 5};
        for (int k = 0; k < 3; ++k) {
            const QJsonArray cells = table[k].toArray();
            const QJsonObject row = k < 2 ? statsBands[k].toObject() : stats[u"total"].toObject();
            QCOMPARE(cells.size(), 11);
            QCOMPARE(Figure(cells[1]), counted[k]);
            QCOMPARE(Figure(cells[4]), outside[k]);
            QCOMPARE(row.contains(u"outOfPeriod"_s), outside[k] != 0);
            QCOMPARE(row[u"outOfPeriod"].toInt(), outside[k]);
            QCOMPARE(Figure(cells[5]), row[u"points"].toInt());
        }
        QVERIFY(SharedDialogs().boxes.empty());
    }

    // Each band chosen shows what a load of its file alone shows: the page's summary, statistics
    // and squares, and the window's panels.
    void eachBandShowsAsALoadOfItsFile_data() {
        QTest::addColumn<int>("band");
        QTest::newRow("145 MHz") << 0;
        QTest::newRow("435 MHz") << 1;
        QTest::newRow("1,3 GHz") << 2;
    }
    void eachBandShowsAsALoadOfItsFile() {
        QFETCH(int, band);
        const QString path = StationLogs()[band];
        std::unique_ptr<TFormZero> alone = MakeForm();
        QVERIFY(QTest::qWaitForWindowExposed(alone.get()));
        TApplication::Instance().RunHandler([&] { alone->LoadFile(path); });
        QVERIFY(WaitFor(*alone->WebBrowser1->page(), u"shown|"_s));
        const QJsonObject single = QJsonDocument::fromJson(Evaluate(*alone->WebBrowser1->page(),
                                                                    QString::fromUtf16(kReadPage))
                                                               .toString()
                                                               .toUtf8())
                                       .object();
        const QStringList panels{alone->MemoInfo->toPlainText(), alone->MemoLocators->toPlainText(),
                                 alone->MemoWWL->toPlainText()};
        alone.reset();

        LoadStation();
        Evaluate(Page(), u"(() => { const s = document.getElementById('band-choice'); "
                         "s.value = '%1'; s.dispatchEvent(new Event('change')); })()"_s.arg(band));
        QVERIFY(WaitFor(Page(), u"shown|"_s + QString::number(band)));
        const QJsonObject chosen = ReadPage();
        QCOMPARE(chosen[u"file"].toString(), path);
        QVERIFY(!chosen[u"totalShown"].toBool());
        QVERIFY(chosen[u"statsShown"].toBool());
        QVERIFY(!chosen[u"squares"].toArray().isEmpty());
        for (const char16_t* key : {u"call", u"locator", u"file", u"tab"}) {
            QCOMPARE(chosen[key].toString(), single[key].toString());
        }
        for (const char16_t* key : {u"stats", u"bestDx", u"squares"}) {
            QCOMPARE(chosen[key].toArray(), single[key].toArray());
        }
        QVERIFY(!single[u"choiceShown"].toBool());
        // The window's panels follow the page's choice.
        QVERIFY(RunUntil(
            [&] {
                return QStringList{form_->MemoInfo->toPlainText(),
                                   form_->MemoLocators->toPlainText(),
                                   form_->MemoWWL->toPlainText()} == panels;
            },
            kPageTimeout));
    }

    // Logs of two stations are refused in a box naming them; the panels, the page and the data
    // it is served stay those of the station loaded before.
    void logsOfTwoStationsAreRefusedAndChangeNothing() {
        LoadStation();
        const QJsonObject before = ReadPage();
        const QStringList panels{form_->MemoInfo->toPlainText(), form_->MemoLocators->toPlainText(),
                                 form_->MemoWWL->toPlainText()};
        const std::string served = MapPageJson(UnitZeroData());

        TApplication::Instance().RunHandler([&] {
            form_->LoadFiles({FixturePath("station-144.edi"), FixturePath("map-check.edi")});
        });
        QCOMPARE(SharedDialogs().boxes.size(), std::size_t{1});
        const TScriptedDialogs::BoxSeen& box = SharedDialogs().boxes.front();
        QCOMPARE(box.caption, u"Erreur"_s);
        QVERIFY2(box.text.contains(u"• station-144.edi : F6KXX, 06/09/2025, 145 MHz"_s) &&
                     box.text.contains(u"• map-check.edi : OZ7TVX, 06/09/2025"_s),
                 qPrintable(box.text));
        QCOMPARE((QStringList{form_->MemoInfo->toPlainText(), form_->MemoLocators->toPlainText(),
                              form_->MemoWWL->toPlainText()}),
                 panels);
        QCOMPARE(MapPageJson(UnitZeroData()), served);
        QTest::qWait(300); // a refresh asked for by mistake would have its answer by now
        QCOMPARE(ReadPage(), before);
        SharedDialogs().Reset();
    }
};

} // namespace torvix::test

TORVIX_WINDOW_TEST_MAIN(torvix::test::TestWindowBands)
#include "test_window_bands.moc"
