// SPDX-License-Identifier: GPL-3.0-or-later
// What the map page hands to the window: the map of either kind and a plot saved as PNG images
// where the save dialog says, at their size on screen; nothing saved when the dialog is
// cancelled or when the page rings for nothing it keeps; the best DX lists copied as text; the
// loaded log's ADIF file, written by the window as torvix-stats writes it.
#include <memory>

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "WindowTest.h"
#include "app/UnitZero.h"

using namespace Qt::StringLiterals;

namespace torvix::test {
namespace {

constexpr int kPageTimeout = 60'000; // only to stop a hang

// tests/data/map-check.edi's best DX, in the copied columns: call, locator, km, date, time,
// band, mode.
const QStringList kBestDx{
    u"Indicatif\tLocator\tkm\tDate (UTC)\tHeure (UTC)\tBande\tMode"_s,
    u"G4FFF\tIO91WM\t927,9\t06/09/2025\t14:44\t432 MHz\tSSB"_s,
    u"PA5EEE\tJO22DC\t652,9\t06/09/2025\t14:37\t432 MHz\tSSB"_s,
    u"DL3CCC\tJO62QL\t396,7\t06/09/2025\t14:16\t432 MHz\tSSB"_s,
    u"OZ1AAA\tJO65FR\t43,2\t06/09/2025\t14:02\t432 MHz\tSSB"_s,
    u"OZ2BBB\tJO55WW\t0,0\t06/09/2025\t14:09\t432 MHz\tSSB"_s,
};

} // namespace

class TestWindowExport : public QObject {
    Q_OBJECT

private:
    TScriptedDialogs& dialogs_ = SharedDialogs();
    std::unique_ptr<TFormZero> form_;
    QTemporaryDir folder_;

    QWebEnginePage& Page() const { return *form_->WebBrowser1->page(); }
    QVariant Run(const QString& script) { return Evaluate(Page(), script); }

    // Clicks the page's element `selector` and waits for the file `path` to be written whole.
    QImage SavedImage(const QString& selector, const QString& path) {
        dialogs_.Choose(path);
        Run(u"document.querySelector(\"%1\").click()"_s.arg(selector));
        RunUntil([&] { return QFileInfo::exists(path); }, kPageTimeout);
        return QImage(path, "PNG");
    }

    // How many colours `image` has, up to a few: a blank image has one.
    static int Colours(const QImage& image) {
        QSet<QRgb> seen;
        for (int y = 0; y < image.height() && seen.size() < 8; y += 3) {
            for (int x = 0; x < image.width() && seen.size() < 8; x += 3) {
                seen.insert(image.pixel(x, y));
            }
        }
        return static_cast<int>(seen.size());
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(folder_.isValid());
        dialogs_.Reset();
        form_ = std::make_unique<TFormZero>(dialogs_);
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        const QString log = FixturePath("map-check.edi");
        dialogs_.Choose(log);
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        QVERIFY(RunUntilScript(
            Page(),
            u"document.body.dataset.state + '|' + document.getElementById('log-file').textContent"_s,
            [&](const QVariant& v) { return v.toString() == u"shown|"_s + log; }, kPageTimeout));
    }
    void init() {
        dialogs_.Reset();
        Run(u"document.getElementById('tab-map').click()"_s);
    }
    void cleanup() {
        QCOMPARE(dialogs_.unanswered, 0);
        QVERIFY(dialogs_.boxes.empty());
    }
    void cleanupTestCase() { form_.reset(); }

    void mapIsSavedAtItsSize_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("offered");
        QTest::newRow("locator map") << u"locators"_s << u"OZ7TVX-carte-des-locators.png"_s;
        QTest::newRow("azimuthal map") << u"azimuthal"_s << u"OZ7TVX-carte-azimutale.png"_s;
    }
    void mapIsSavedAtItsSize() {
        QFETCH(QString, kind);
        QFETCH(QString, offered);
        Run(u"document.getElementById('kind-%1').click()"_s.arg(kind));
        QCOMPARE(Run(u"document.getElementById('map').dataset.kind"_s).toString(), kind);
        const QSize shown(Run(u"document.getElementById('map-box').clientWidth"_s).toInt(),
                          Run(u"document.getElementById('map-box').clientHeight"_s).toInt());
        QVERIFY(shown.width() > 100 && shown.height() > 100);

        const QString path = folder_.filePath(kind + u".png"_s);
        const QImage image = SavedImage(u"#map-export"_s, path);
        QCOMPARE(image.size(), shown);
        QVERIFY(Colours(image) > 4); // the sea, the land, the dots, the lines, the labels

        QCOMPARE(dialogs_.fileDialogs.size(), std::size_t{1});
        const auto& dialog = dialogs_.fileDialogs.front();
        QCOMPARE(dialog.acceptMode, QFileDialog::AcceptSave);
        QCOMPARE(dialog.defaultSuffix, u"png"_s);
        QCOMPARE(dialog.nameFilters, QStringList{u"Images PNG (*.png)"_s});
        QVERIFY(dialog.options.testFlag(QFileDialog::DontUseNativeDialog));
        QCOMPARE(QFileInfo(dialog.selectedBefore.value(0)).fileName(), offered);
        Run(u"document.getElementById('kind-locators').click()"_s);
    }

    void plotIsSavedWithItsCaption() {
        Run(u"document.getElementById('tab-stats').click()"_s);
        QVERIFY(RunUntilScript(
            Page(), u"!!document.querySelector('#plot-hours canvas')"_s,
            [](const QVariant& v) { return v.toBool(); }, kPageTimeout));
        const QSize canvas(Run(u"document.querySelector('#plot-hours canvas').width"_s).toInt(),
                           Run(u"document.querySelector('#plot-hours canvas').height"_s).toInt());
        const QString path = folder_.filePath(u"heures.png"_s);
        const QImage image = SavedImage(u".plot-export[data-plot=plot-hours]"_s, path);
        QCOMPARE(image.size(), canvas + QSize(0, 24));
        QVERIFY(Colours(image) > 2);
    }

    // A cancelled dialog writes nothing, and a ring for nothing the page keeps runs no dialog.
    void nothingIsSavedWithoutAnImageAndAChoice() {
        const QStringList before = QDir(folder_.path()).entryList(QDir::Files);
        dialogs_.Cancel();
        Run(u"document.getElementById('map-export').click()"_s);
        QVERIFY(RunUntil([&] { return !dialogs_.fileDialogs.empty(); }, kPageTimeout));
        Run(u"const ring = new XMLHttpRequest(); ring.open('GET', 'demande?n=987654');"
            "ring.onload = () => { document.body.dataset.rang = String(ring.status); };"
            "ring.send()"_s);
        QVERIFY(RunUntilScript(
            Page(), u"document.body.dataset.rang || ''"_s,
            [](const QVariant& v) { return v.toString() == u"200"_s; }, kPageTimeout));
        QTest::qWait(300);
        QCOMPARE(dialogs_.fileDialogs.size(), std::size_t{1});
        QCOMPARE(QDir(folder_.path()).entryList(QDir::Files), before);
    }

    // The button asks, the window writes: a cancelled dialog writes nothing; a chosen path gets
    // the file `torvix-stats adif` writes of the same log, byte for byte but its creation time.
    void adifIsSavedAsTheCommandWritesIt() {
        const QString path = folder_.filePath(u"qsos.adi"_s);
        dialogs_.Cancel();
        Run(u"document.getElementById('adif-export').click()"_s);
        QVERIFY(RunUntil([&] { return !dialogs_.fileDialogs.empty(); }, kPageTimeout));
        QTest::qWait(300);
        QVERIFY(!QFileInfo::exists(path));

        dialogs_.Choose(path);
        Run(u"document.getElementById('adif-export').click()"_s);
        QVERIFY(RunUntil([&] { return QFileInfo::exists(path); }, kPageTimeout));
        QCOMPARE(dialogs_.fileDialogs.size(), std::size_t{2});
        const auto& dialog = dialogs_.fileDialogs.back();
        QCOMPARE(dialog.acceptMode, QFileDialog::AcceptSave);
        QCOMPARE(dialog.defaultSuffix, u"adi"_s);
        QCOMPARE(dialog.nameFilters, QStringList{u"Fichiers ADIF (*.adi)"_s});
        QCOMPARE(QFileInfo(dialog.selectedBefore.value(0)).fileName(), u"map-check.adi"_s);

        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QProcess command;
        command.start(QStringLiteral(TORVIX_STATS_PROGRAM),
                      {u"adif"_s, FixturePath("map-check.edi")});
        QVERIFY(command.waitForFinished(kPageTimeout));
        QCOMPARE(command.exitCode(), 0);
        const QRegularExpression created(u"<CREATED_TIMESTAMP:15>\\d{8} \\d{6}"_s);
        const auto masked = [&created](const QByteArray& bytes) {
            return QString::fromUtf8(bytes).replace(created, u"<CREATED_TIMESTAMP:15>"_s);
        };
        const QString written = masked(saved.readAll());
        QCOMPARE(written, masked(command.readAllStandardOutput()));
        QCOMPARE(written.count(u"<EOR>"_s),
                 7); // the fixture's counted QSOs, its duplicate left out
        QVERIFY(written.contains(u"<CALL:5>G4FFF<QSO_DATE:8>20250906<TIME_ON:4>1444"_s));
    }

    void bestDxListsAreCopiedAsText_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("best DX") << u"copy-best-dx"_s << kBestDx;
        // Sector by sector from north, clockwise: OZ2BBB (0 km, bearing 0) first.
        QTest::newRow("best DX of each direction")
            << u"copy-direction-dx"_s
            << QStringList{kBestDx[0], kBestDx[5], kBestDx[4], kBestDx[3], kBestDx[2], kBestDx[1]};
    }
    void bestDxListsAreCopiedAsText() {
        QFETCH(QString, button);
        QFETCH(QStringList, lines);
        QGuiApplication::clipboard()->setText(u"before"_s);
        Run(u"document.getElementById('tab-stats').click();"
            "document.getElementById('%1').click()"_s.arg(button));
        QVERIFY(RunUntil([] { return QGuiApplication::clipboard()->text() != u"before"_s; },
                         kPageTimeout));
        QCOMPARE(QGuiApplication::clipboard()->text(), lines.join(u'\n') + u'\n');
        QVERIFY(dialogs_.fileDialogs.empty());
    }
};

} // namespace torvix::test

TORVIX_WINDOW_TEST_MAIN(torvix::test::TestWindowExport)
#include "test_window_export.moc"
