// SPDX-License-Identifier: GPL-3.0-or-later
// The contest's HTML report in the real browser, opened from file: in the program's own browser
// profile (where a local page may read no other file) as a contest manager opens it: the tables
// against the document, sorting by a column, a call holding markup shown as text, the page made
// whole and within the page's width for printing, and its content policy obeyed and enforced.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "WindowTest.h"
#include "app/BrowserProfile.h"
#include "app/UnitZero.h"
#include "contest/HtmlReport.h"

using namespace Qt::StringLiterals;

namespace torvix::test {
namespace {

constexpr int kPageTimeout = 60'000; // only to stop a hang

// A page that keeps what the report writes to the console.
class ConsolePage final : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    // Both lists grow for the whole run and are not cleared between tests, so the policy test can
    // look back over everything the page logged since its first load.
    QStringList errors;   // error-level messages
    QStringList messages; // all of them

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int line, const QString& source) override {
        const QString text = u"%1 (%2:%3)"_s.arg(message, source).arg(line);
        // Kept whatever its level, so an error lands in both lists and a page that does not get
        // ready can be explained by its full log.
        messages << text;
        if (level == ErrorMessageLevel) {
            errors << text;
        }
    }
};

// The cells of the rows `selector` finds: a number's value as it sorts, any other cell's text.
QString RowsScript(const QString& selector) {
    // The rows come back as one JSON string, which Rows() parses again. Every cell becomes a
    // string: a score shown with a grouping space but carrying data-sort gives "2900", not the
    // text on screen. The selector is pasted between single quotes, so it must hold none itself.
    return uR"JS(JSON.stringify(Array.from(document.querySelectorAll('%1')).map(
        tr => Array.from(tr.cells).map(td => td.hasAttribute('data-sort') ? td.getAttribute('data-sort') : td.textContent))))JS"_s
        .arg(selector);
}

// Writes a number as the page's data-sort attributes and plain cells do, so that both sides
// compare as strings: 2900 gives "2900", with no trailing zeros or decimal point. A value that is
// not a number counts as 0, which is why a null has to be dealt with before calling this.
QString Number(const QJsonValue& value) {
    return QString::number(value.toDouble(), 'g', 15);
}

} // namespace

// One page, loaded once in initTestCase, serves the tests up to the policy's. Qt Test runs the
// slots in the order they are declared, and they leave marks on that page: sorted tables, stations
// opened and built. Some tests count on an untouched part, such as band 1 with no station opened
// yet, so moving a slot can break another.
class ReportPageTest : public QObject {
    Q_OBJECT

private:
    // The fixture as parsed JSON. Expected values are read from it instead of being written out
    // again, except where a test checks the page's own wording.
    QJsonObject document_;
    // Holds the main report for the whole run. The window's own browser opens the same index.html
    // from here later.
    QTemporaryDir folder_;
    QWebEngineProfile* profile_ = nullptr;
    ConsolePage* page_ = nullptr;
    // Has no parent, so cleanupTestCase has to delete it.
    QWebEngineView* view_ = nullptr;
    std::vector<std::unique_ptr<QTemporaryDir>> reportFolders_; // kept while their page shows

    // Gives the matching rows in page order, each an array of strings. A selector that finds
    // nothing gives an empty array, just as an empty table does, so callers check a size or
    // compare with a list known not to be empty.
    QJsonArray Rows(const QString& selector) {
        const QVariant rows = Evaluate(*page_, RowsScript(selector));
        return QJsonDocument::fromJson(rows.toString().toUtf8()).array();
    }

    // The calls of a band's results table from top to bottom, taken from the second cell of each
    // row. The sorting test reads the order of the rows through it.
    QStringList Calls(int band) {
        QStringList calls;
        for (const QJsonValue& row : Rows(u"#results-%1 tbody tr"_s.arg(band))) {
            calls << row.toArray().at(1).toString();
        }
        return calls;
    }

    // Writes a report of `document` into a folder of its own, loads it and waits for the page's
    // state to be `state`.
    void LoadReport(const QByteArray& document, const QString& state) {
        // A folder for each load, held by the test object: a QTemporaryDir deletes its files when
        // destroyed, and a local one would take them away from the page on return.
        reportFolders_.push_back(std::make_unique<QTemporaryDir>());
        const QTemporaryDir& folder = *reportFolders_.back();
        QVERIFY(folder.isValid());
        std::string error;
        QVERIFY2(WriteHtmlReport(folder.path().toStdString(), document.toStdString(), error),
                 error.c_str());
        // The spy is set up before load(), or a quick load could finish unnoticed.
        QSignalSpy loaded(page_, &QWebEnginePage::loadFinished);
        page_->load(QUrl::fromLocalFile(folder.filePath(u"index.html"_s)));
        QVERIFY(loaded.wait(kPageTimeout));
        // The end of the load is not enough: the page's script sets data-state once it has dealt
        // with the document. The caller names the state it expects, as a report without usable
        // data ends in "failed" and not in "ready".
        QVERIFY(RunUntilScript(
            *page_, u"document.body.dataset.state"_s,
            [&state](const QVariant& v) { return v.toString() == state; }, kPageTimeout));
    }

    // Opens a station's part as its link in the results table does, and waits for it.
    void OpenStation(int band, int station) {
        // Band 0 and station 1 give "station-0-1", which is both the id of the station's part and
        // the target of its link.
        const QString id = u"station-%1-%2"_s.arg(band).arg(station);
        Evaluate(
            *page_,
            u"document.querySelector('#results-%1 a[href=\"#%2\"]').click()"_s.arg(band).arg(id));
        // The rows are made when the part opens, so reading them before data-built is "yes" could
        // find an empty part. The mark stays once set, so opening the same station again in a
        // later test works too.
        QVERIFY(RunUntilScript(
            *page_, u"document.getElementById('%1').getAttribute('data-built')"_s.arg(id),
            [](const QVariant& v) { return v.toString() == u"yes"_s; }, kPageTimeout));
    }

private Q_SLOTS:
    void initTestCase() {
        QFile fixture(FixturePath("report-contest.json"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        // The same bytes are parsed for the expected values and handed to the report writer, so
        // the page and the tests start from one source.
        const QByteArray json = fixture.readAll();
        document_ = QJsonDocument::fromJson(json).object();
        // Malformed JSON would give an empty object here, and the loops over its bands would then
        // check nothing.
        QVERIFY(!document_.isEmpty());
        QVERIFY(folder_.isValid());
        std::string error;
        QVERIFY2(WriteHtmlReport(folder_.path().toStdString(), json.toStdString(), error),
                 error.c_str());

        // The program's own profile: a page opened from a file reads no other file.
        profile_ = MakeBrowserProfile(this);
        page_ = new ConsolePage(profile_, this);
        // Checked first because the other results depend on it: if the page could read
        // neighbouring files, a report that needs them would still load and the tests would not
        // notice.
        QVERIFY(
            !page_->settings()->testAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls));
        view_ = new QWebEngineView();
        view_->setPage(page_);
        // The printing test narrows the view and then returns to this size.
        view_->resize(1200, 800);
        view_->show();
        QSignalSpy loaded(page_, &QWebEnginePage::loadFinished);
        page_->load(QUrl::fromLocalFile(QDir(folder_.path()).filePath(u"index.html"_s)));
        QVERIFY(loaded.wait(kPageTimeout));
        // loadFinished carries whether the load succeeded, and it is emitted for a failed load as
        // well.
        QCOMPARE(loaded.first().first().toBool(), true);
        QVERIFY2(RunUntilScript(
                     *page_, u"document.body.dataset.state"_s,
                     [](const QVariant& v) { return v.toString() == u"ready"_s; }, kPageTimeout),
                 qPrintable(page_->messages.join(u'\n')));
    }

    // The pointers start out null and deleting null does nothing, so this also holds when
    // initTestCase stopped before making them.
    void cleanupTestCase() {
        // The page goes before its profile, the view before its page.
        delete view_;
        delete page_;
        delete profile_;
        view_ = nullptr;
        page_ = nullptr;
        profile_ = nullptr;
    }

    void resultsRowsAreTheDocuments() {
        const QJsonArray bands = document_[u"bands"].toArray();
        // The index of a band in the document is also the number in its table's id, here and in
        // the other tests.
        for (qsizetype b = 0; b < bands.size(); ++b) {
            QJsonArray expected;
            bool multipliers = false;
            for (const QJsonValue& r : bands[b][u"results"].toArray()) {
                multipliers = multipliers || r[u"multipliers"].toInt() > 0;
            }
            QVERIFY(!multipliers); // the fixture has none: no column for them
            for (const QJsonValue& r : bands[b][u"results"].toArray()) {
                const bool checklog = r[u"checklog"].toBool();
                // A log whose section was not recognised has an empty "section". The page then
                // shows the log's own "psect" after "inconnue : ".
                const QString section = r[u"section"].toString().isEmpty()
                                            ? u"inconnue : "_s + r[u"psect"].toString()
                                            : r[u"section"].toString();
                // Without a claim, neither the claimed score nor a loss is shown.
                const auto orNone = [](const QJsonValue& v) {
                    return v.isNull() ? QString() : Number(v);
                };
                // One row as the page should give it, in column order. A checklog has no place, so
                // its first cell is empty, and its section carries a suffix.
                expected.append(
                    QJsonArray{checklog ? QString() : Number(r[u"position"]), r[u"call"].toString(),
                               section + (checklog ? u" (journal de contrôle)"_s : QString()),
                               Number(r[u"claimedQsos"]), orNone(r[u"claimedScore"]),
                               Number(r[u"checkedQsos"]), Number(r[u"checkedScore"]),
                               orNone(r[u"lostPercent"])});
            }
            // Compares whole tables, so an extra row, a missing column or another order fails too.
            // It has to run before the sorting test, which reorders these rows.
            QCOMPARE(Rows(u"#results-%1 tbody tr"_s.arg(b)), expected);
        }
        // Figures are shown the French way.
        QCOMPARE(Evaluate(*page_, u"document.querySelector('#results-0 tbody tr .checked-score')"
                                  u".textContent"_s)
                     .toString(),
                 u"2\u202f900"_s);
        // The text shown, as opposed to the sort value Rows() reads: a decimal comma, and a
        // no-break space before the percent sign. The score above likewise has a narrow no-break
        // space between its thousands.
        QCOMPARE(
            Evaluate(*page_, u"document.querySelector('#results-0 tbody tr .lost').textContent"_s)
                .toString(),
            u"14,71\u00a0%"_s);
    }

    void odxAndCountryTablesAreTheDocuments() {
        QJsonArray expected;
        for (const QJsonValue& odx : document_[u"bands"][0][u"odx"].toArray()) {
            // Numbers go through Number() because Rows() gives strings only, and a JSON number
            // never equals a JSON string. The other fields are strings already.
            expected.append(QJsonArray{odx[u"call"], odx[u"locator"], Number(odx[u"km"]),
                                       odx[u"other"], odx[u"otherLocator"], odx[u"time"],
                                       Number(odx[u"line"])});
        }
        // Without a fixed count, a fixture with no such entries would match an empty or absent
        // table and prove nothing.
        QCOMPARE(expected.size(), 3);
        QCOMPARE(Rows(u"#odx-0 tbody tr"_s), expected);
        // Band 1 has no such table at all, not even an empty one; the !! turns the null from
        // getElementById into a plain false.
        QCOMPARE(Evaluate(*page_, u"!!document.getElementById('odx-1')"_s).toBool(), false);

        // Per band and country, in the order of the results, a place in each section; the
        // checklog is left out.
        const QString headings = u"Array.from(document.querySelectorAll('#countries-0 h4'))"
                                 u".map(h => h.textContent).join('|')"_s;
        // 1 + 1 + 2 makes four stations, while the results table of this band has five rows: the
        // fifth is the checklog.
        QCOMPARE(Evaluate(*page_, headings).toString(),
                 u"Czech Republic (OK) — 1 station|Fed. Rep. of Germany (DL) — 1 station|"
                 u"France (F) — 2 stations"_s);
        const QJsonArray france = Rows(u"#countries-0 .table-box:last-of-type tbody tr"_s);
        // Both stations have place 1 although their scores are 2900 and 5000, since each is alone
        // in its section.
        QCOMPARE(france,
                 (QJsonArray{QJsonArray{u"1"_s, u"F1AAA"_s, u"SINGLE-OP"_s, u"10"_s, u"2900"_s},
                             QJsonArray{u"1"_s, u"F6KXX"_s, u"inconnue : MULTI-ÉTENDU"_s, u"14"_s,
                                        u"5000"_s}}));
    }

    void notInThisLogShowsTheOtherSidesLine() {
        const QJsonObject line =
            document_[u"bands"][0][u"stations"][0][u"notInThisLog"][0].toObject();
        OpenStation(0, 0);
        // The file is expected by its name alone, without a folder.
        QCOMPARE(Rows(u"#station-0-0 table.not-in-this-log tbody tr"_s),
                 (QJsonArray{QJsonArray{line[u"call"], u"ok1zzz.edi"_s, Number(line[u"line"]),
                                        line[u"time"], line[u"text"]}}));
        // A station with nothing in its own list still shows what it lacks, markup as text.
        OpenStation(0, 1);
        // The notice for an empty list must stay away here, as the station has something to show
        // in its other table.
        QCOMPARE(
            Evaluate(*page_, u"!!document.querySelector('#station-0-1 .ubn-empty')"_s).toBool(),
            false);
        QCOMPARE(Evaluate(*page_, u"document.querySelector('#station-0-1 .line-text')"
                                  u".textContent"_s)
                     .toString(),
                 document_[u"bands"][0][u"stations"][1][u"notInThisLog"][0][u"text"].toString());
        // Had the text been parsed as HTML, a <b> in it would have become an element. Counting
        // them adds to the comparison of the text above.
        QCOMPARE(Evaluate(*page_, u"document.querySelectorAll('#station-0-1 b').length"_s).toInt(),
                 0);
    }

    void inputsAndStatisticsAreTheDocuments() {
        const QJsonArray inputs = document_[u"inputs"].toArray();
        const QJsonArray rows = Rows(u"#inputs-table tbody tr"_s);
        QCOMPARE(rows.size(), inputs.size());
        // Files are expected in the document's order, one row each, so index i serves both sides.
        for (qsizetype i = 0; i < inputs.size(); ++i) {
            QCOMPARE(rows[i][0].toString(), inputs[i][u"file"].toString());
            QCOMPARE(rows[i][6].toString(), inputs[i][u"kept"].toString());
        }
        // The second file was replaced by another one sent in; the page gives the reason in words.
        QCOMPARE(rows[1][4].toString(), u"remplacé par un autre envoi"_s);
        // A file left out for a fault opens the list.
        QCOMPARE(
            Evaluate(*page_, u"document.getElementById('inputs-summary').textContent"_s).toString(),
            u"9 fichiers lus : 7 retenus, 1 remplacé ou en double, 1 écarté pour une erreur."_s);
        // The summary above adds up as 7 kept + 1 replaced or duplicate + 1 rejected = 9 files
        // read, and that one rejected file is what makes the box open by itself.
        QCOMPARE(Evaluate(*page_, u"document.getElementById('inputs-box').open"_s).toBool(), true);

        const QJsonObject statistics = document_[u"statistics"].toObject();
        const QJsonArray perBand = statistics[u"perBand"].toArray();
        for (const QString& key :
             {u"logs"_s, u"qsos"_s, u"confirmed"_s, u"busted-call"_s, u"busted-serial"_s,
              u"not-in-log"_s, u"unique"_s, u"duplicate"_s}) {
            // Each key does double duty: it names the field in the document and, after
            // "statistic-", the class of the table's row.
            const QJsonArray row = Rows(u"#statistics-table tr.statistic-"_s + key).at(0).toArray();
            QCOMPARE(row.size(), perBand.size() + 3); // its name, the bands, the whole, the share
            for (qsizetype b = 0; b < perBand.size(); ++b) {
                QCOMPARE(row[b + 1].toString(), Number(perBand[b][key]));
            }
            // With two bands a row has 2 + 3 = 5 cells: the name at 0, the bands at 1 and 2, the
            // whole at 3 and the share at 4. The share is counted in the size but its value is not
            // compared.
            QCOMPARE(row[perBand.size() + 1].toString(), Number(statistics[key]));
        }
    }

    void clickingAHeaderSortsByIt() {
        const QJsonArray results = document_[u"bands"][0][u"results"].toArray();
        QList<QJsonObject> byScore;
        for (const QJsonValue& r : results) {
            byScore << r.toObject();
        }
        // The expected order is worked out here from the document, independently of the page's own
        // sorting. A stable sort keeps stations with equal scores in the order of the results.
        std::stable_sort(byScore.begin(), byScore.end(), [](const auto& a, const auto& b) {
            return a[u"checkedScore"].toDouble() < b[u"checkedScore"].toDouble();
        });
        QStringList ascending;
        for (const QJsonObject& r : byScore) {
            ascending << r[u"call"].toString();
        }
        QStringList descending = ascending;
        std::reverse(descending.begin(), descending.end());
        // If the ranking already were in ascending order, the first click would seem to work even
        // if it did nothing.
        QVERIFY(Calls(0) != ascending); // the ranking is by section first

        // The column is found by its heading, so a new column before it does not make the test
        // click another one.
        const QString click = u"Array.from(document.querySelectorAll('#results-0 thead th'))"
                              u".find(th => th.textContent === 'Points contrôlés').click()"_s;
        // The first click on a heading sorts upwards and a second one on the same heading turns
        // the order round.
        Evaluate(*page_, click);
        QCOMPARE(Calls(0), ascending);
        Evaluate(*page_, click);
        QCOMPARE(Calls(0), descending);
        // Sorting by the call compares texts.
        Evaluate(*page_, u"document.querySelectorAll('#results-1 thead th')[1].click()"_s);
        QCOMPARE(Calls(1), (QStringList{u"F1AAA"_s, u"OK1ZZZ"_s}));
    }

    void stationListShowsBothSides() {
        const QJsonObject station = document_[u"bands"][0][u"stations"][0].toObject();
        OpenStation(0, 0);
        const QJsonArray rows = Rows(u"#station-0-0 table.ubn tbody tr"_s);
        const QJsonArray qsos = station[u"qsos"].toArray();
        QCOMPARE(rows.size(), qsos.size());
        // Cells 0 to 2 identify the QSO in this log, 7 and 8 set what was copied against what was
        // expected, and 9 and 12 tell of the other station's log. Where "other" is null its fields
        // read as empty strings, so the page must leave those cells blank.
        for (qsizetype i = 0; i < qsos.size(); ++i) {
            const QJsonArray row = rows[i].toArray();
            QCOMPARE(row[0].toString(), Number(qsos[i][u"line"]));
            QCOMPARE(row[1].toString(), qsos[i][u"time"].toString());
            QCOMPARE(row[2].toString(), qsos[i][u"call"].toString());
            QCOMPARE(row[7].toString(), qsos[i][u"copied"].toString());
            QCOMPARE(row[8].toString(), qsos[i][u"expected"].toString());
            QCOMPARE(row[9].toString(),
                     QFileInfo(qsos[i][u"other"][u"file"].toString()).fileName());
            QCOMPARE(row[12].toString(), qsos[i][u"other"][u"call"].toString());
        }
        QCOMPARE(rows[0][4].toString(), u"locator erroné"_s);
        QCOMPARE(rows[0][15].toString(), u"59 004"_s);
        QCOMPARE(rows[2][4].toString(), u"absent du journal"_s);
        // The cell shows only the file's name, and its tooltip keeps the path as the document has
        // it.
        QCOMPARE(
            Evaluate(*page_, u"document.querySelector('#station-0-0 tbody .file-name').title"_s)
                .toString(),
            qsos[0][u"other"][u"file"].toString());
        // A station's part is built only when opened.
        QCOMPARE(
            Evaluate(*page_, u"document.querySelectorAll('#station-0-2 table').length"_s).toInt(),
            0);
        // A data attribute that is not set is undefined in the script and arrives as an invalid
        // QVariant. This holds only while no earlier test has opened station 2; the clock test
        // does so later.
        QCOMPARE(Evaluate(*page_, u"document.getElementById('station-0-2').dataset.built"_s),
                 QVariant());
    }

    void aDuplicateShowsTheQsoItRepeats() {
        const QJsonObject qso = document_[u"bands"][0][u"stations"][3][u"qsos"][0].toObject();
        // Makes sure the fixture still has a duplicate in this place, since the rest of the test
        // depends on it.
        QCOMPARE(qso[u"verdict"].toString(), u"duplicate"_s);
        OpenStation(0, 3);
        const QJsonArray row = Rows(u"#station-0-3 table.ubn tbody tr"_s).at(0).toArray();
        QCOMPARE(row[4].toString(), u"doublon"_s);
        // For a duplicate the "other" QSO lies in the same log, so the file cell says so instead
        // of naming a file, and the next cell gives the line of the QSO repeated.
        QCOMPARE(row[9].toString(), u"ce journal : QSO répété"_s);
        QCOMPARE(row[10].toString(), Number(qso[u"other"][u"line"]));
    }

    void markupInACallIsShownAsText() {
        const QString call = document_[u"bands"][0][u"results"][1][u"call"].toString();
        // Guards the fixture: with an ordinary call here, every check below would pass without
        // testing anything.
        QVERIFY(call.contains(u"<img"_s));
        OpenStation(0, 1);
        // The call appears in three places, each checked on its own: the results, the station's
        // heading and the list of files. Parsed as HTML, the tag would vanish from textContent and
        // the comparison would fail.
        QCOMPARE(Evaluate(*page_, u"document.querySelector('#results-0 a[href=\"#station-0-1\"]')"
                                  u".textContent"_s)
                     .toString(),
                 call);
        QCOMPARE(Evaluate(*page_, u"document.querySelector('#station-0-1 .station-call')"
                                  u".textContent"_s)
                     .toString(),
                 call);
        QCOMPARE(Evaluate(*page_, u"document.querySelector('#inputs-table tbody tr .call')"
                                  u".textContent"_s)
                     .toString(),
                 call);
        // Counts over the whole document, so markup that slipped through anywhere else would be
        // found as well.
        QCOMPARE(Evaluate(*page_, u"document.querySelectorAll('img').length"_s).toInt(), 0);
        QCOMPARE(Evaluate(*page_, u"typeof window.injected"_s).toString(), u"undefined"_s);
    }

    // A clock off beyond the tolerance is said in its station's UBN list, ahead or behind as the
    // result's sign gives it; a clock within it says nothing.
    void aClockOffIsSaidInItsStationsList() {
        // The || {} stands in for a missing paragraph, so that a station with nothing to say gives
        // an empty string instead of a script error.
        const QString clock = u"(document.querySelector('#station-0-%1 p.clock') || {})"
                              u".textContent || ''"_s;
        const QString rest = u" minutes sur celles des autres journaux, écart retiré avant le "
                             u"contrôle"_s;
        const QList<std::pair<int, QString>> cases{
            {0, u"Heure du journal\u00a0: horloge en avance de 9"_s + rest},
            {1, QString()},
            {2, u"Heure du journal\u00a0: horloge en retard de 7"_s + rest}};
        for (const auto& [station, text] : cases) {
            // The clock's line belongs to the station's part, which has to be built before it can
            // be read; without this, a missing line would prove nothing for station 1.
            OpenStation(0, station);
            QCOMPARE(Evaluate(*page_, clock.arg(station)).toString(), text);
        }
    }

    void aBandsListsOpenAndCloseAtOnce() {
        // Gives one pair for each station of the band, whether it is open and whether it is built:
        // "false null" means never opened.
        const QString open = u"Array.from(document.querySelectorAll('#band-1 details.station'))"
                             u".map(d => d.open + ' ' + d.getAttribute('data-built')).join(',')"_s;
        QCOMPARE(Evaluate(*page_, open).toString(), u"false null,false null"_s);
        Evaluate(*page_, u"document.querySelector('#band-1 button.open-all').click()"_s);
        QCOMPARE(Evaluate(*page_, open).toString(), u"true yes,true yes"_s);
        // Both stations of the band are built by now and have one row between them; station 1-0
        // has none and shows the notice checked next.
        QCOMPARE(Rows(u"#band-1 table.ubn tbody tr"_s).size(), 1);
        QCOMPARE(
            Evaluate(*page_, u"document.querySelector('#station-1-0 .ubn-empty').textContent"_s)
                .toString(),
            u"Aucun QSO à signaler."_s);
        Evaluate(*page_, u"document.querySelector('#band-1 button.close-all').click()"_s);
        // Closing hides the lists but does not throw them away, hence "yes" still.
        QCOMPARE(Evaluate(*page_, open).toString(), u"false yes,false yes"_s);
    }

    // As a manager opens it: its path typed in the window's address box, shown by the window's
    // own browser with every table.
    void opensInTheWindowsOwnBrowser() {
        TFormZero form(SharedDialogs());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.ComboBoxURL->setEditText(QDir(folder_.path()).filePath(u"index.html"_s));
        QTest::mouseClick(form.Button3, Qt::LeftButton);
        // This is the form's own page, not page_, so nothing the earlier tests did to the report
        // shows here.
        QWebEnginePage& page = *form.WebBrowser1->page();
        // The browser may still hold another page or none when the script first runs. The test on
        // the protocol and the body keeps it from failing or from reading the state of the wrong
        // page.
        QVERIFY(RunUntilScript(
            page,
            u"location.protocol === 'file:' && document.body ? document.body.dataset.state : ''"_s,
            [](const QVariant& v) { return v.toString() == u"ready"_s; }, kPageTimeout));
        QCOMPARE(
            Evaluate(page, u"document.querySelectorAll('#results-0 tbody tr').length"_s).toInt(),
            5);
    }

    // Printed, every list is there and no table runs past the page's width (an A4 page across,
    // in CSS pixels); afterwards the page is as it was.
    void printingOpensEveryListWithinThePage() {
        view_->resize(1040, 800);
        const QString states =
            u"Array.from(document.querySelectorAll('details.station'))"
            u".map(d => d.open + ' ' + d.getAttribute('data-built')).join(',')"_s;
        // Earlier tests left some stations open; closing them all shows that the printing opens
        // them, and gives a known state to return to.
        Evaluate(*page_,
                 u"document.querySelectorAll('details.station').forEach(d => d.open = false)"_s);
        // The event is sent by hand: the page's handlers run as they would for printing, without a
        // printer or a dialog.
        Evaluate(*page_, u"window.dispatchEvent(new Event('beforeprint'))"_s);
        // Seven stations in all, two of them in band 1. Those never opened before must be built
        // now too.
        QCOMPARE(Evaluate(*page_, states).toString(), QStringList(7, u"true yes"_s).join(u','));
        // Returns the names of the tables that stick out, so an empty string means that all fit.
        // Half a pixel is allowed for fractional widths. The check is repeated until it holds, as
        // the resized view needs time to lay the page out again.
        const QString overflow =
            u"Array.from(document.querySelectorAll('table')).filter(t => "
            u"t.getBoundingClientRect().right > document.documentElement.clientWidth + 0.5)"
            u".map(t => t.id || t.className).join(',')"_s;
        QVERIFY(RunUntilScript(
            *page_, overflow, [](const QVariant& v) { return v.toString().isEmpty(); },
            kPageTimeout));
        // The files kept are in the results: only the others are printed in the list of files.
        QCOMPARE(Evaluate(*page_, u"Array.from(document.querySelectorAll('#inputs-table tbody tr'))"
                                  u".filter(r => r.offsetParent !== null).length"_s)
                     .toInt(),
                 2);
        Evaluate(*page_, u"window.dispatchEvent(new Event('afterprint'))"_s);
        // Every station is closed again as it was before, but the lists built for printing stay.
        QCOMPARE(Evaluate(*page_, states).toString(), QStringList(7, u"false yes"_s).join(u','));
        QCOMPARE(Evaluate(*page_, u"document.body.classList.contains('printing')"_s).toBool(),
                 false);
        view_->resize(1200, 800);
    }

    // Last: it makes the page break its own policy on purpose.
    void thePolicyIsObeyedAndEnforced() {
        QVERIFY2(page_->errors.isEmpty(), qPrintable(page_->errors.join(u'\n')));
        // Looks at messages of every level, in case the browser reports a breach of the policy as
        // something less than an error.
        for (const QString& message : page_->messages) {
            QVERIFY2(!message.contains(u"Content Security Policy"_s), qPrintable(message));
        }
        // A script element added with its text runs at once when inserted, unless the page's
        // policy forbids inline scripts.
        Evaluate(*page_, u"(() => { const s = document.createElement('script');"
                         u" s.textContent = 'window.inlineRan = true;';"
                         u" document.head.appendChild(s); })()"_s);
        // The console message reaches this process some time after the script returns, so it has
        // to be waited for.
        QVERIFY(RunUntil(
            [this] {
                return std::any_of(page_->errors.begin(), page_->errors.end(), [](const auto& m) {
                    return m.contains(u"Content Security Policy"_s);
                });
            },
            kPageTimeout));
        // A policy that only reports would log the message and still run the script; the unset
        // variable shows that it was blocked.
        QCOMPARE(Evaluate(*page_, u"typeof window.inlineRan"_s).toString(), u"undefined"_s);
    }

    // After the policy's test, which leaves the report page changed: each case from here on loads
    // a page of its own.
    void onlyABandOfFewLinesOpensAllAtOnce_data() {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("buttons");
        // The two cases sit on either side of the limit: 20,000 lines still get the buttons, one
        // more does not.
        QTest::newRow("20,000 lines") << 20'000 << true;
        QTest::newRow("20,001 lines") << 20'001 << false;
    }
    void onlyABandOfFewLinesOpensAllAtOnce() {
        QFETCH(int, lines);
        QFETCH(bool, buttons);
        QJsonArray stations;
        for (int s = 0; s < 2; ++s) {
            QJsonArray qsos;
            // Deals the lines out in turn to two stations: 20,001 gives 10,001 to the first and
            // 10,000 to the second. Neither comes near the limit alone, so only a count over the
            // whole band can tell the two cases apart.
            for (int q = s; q < lines; q += 2) {
                qsos.append(QJsonObject{{u"line"_s, q + 1},
                                        {u"call"_s, u"OK1ZZZ"_s},
                                        {u"verdict"_s, u"unique"_s},
                                        {u"other"_s, QJsonValue()}});
            }
            stations.append(QJsonObject{{u"call"_s, s == 0 ? u"F1AAA"_s : u"DL0XX"_s},
                                        {u"file"_s, u"/concours/%1.edi"_s.arg(s)},
                                        {u"qsos"_s, qsos}});
        }
        const QJsonObject band{{u"band"_s, u"145 MHz"_s},
                               {u"date"_s, u"20260502"_s},
                               {u"results"_s, QJsonArray()},
                               {u"stations"_s, stations}};
        LoadReport(QJsonDocument(QJsonObject{{u"bands"_s, QJsonArray{band}}}).toJson(), u"ready"_s);
        QCOMPARE(
            Evaluate(*page_, u"!!document.querySelector('#band-0 button.open-all')"_s).toBool(),
            buttons);
        // The notice and the button exclude each other: the band shows exactly one of them.
        QCOMPARE(Evaluate(*page_, u"!!document.querySelector('#band-0 .too-many')"_s).toBool(),
                 !buttons);
    }

    void withoutItsDataThePageSaysSo_data() {
        QTest::addColumn<QByteArray>("document");
        // Three ways to have no usable document: nothing at all, JSON cut off in the middle, and
        // valid JSON that is not an object.
        QTest::newRow("document empty") << QByteArray();
        QTest::newRow("document malformed") << QByteArray("{\"bands\": [");
        QTest::newRow("document not an object") << QByteArray("42");
    }
    void withoutItsDataThePageSaysSo() {
        QFETCH(QByteArray, document);
        // The report must still be written without an error for such a document, which LoadReport
        // checks; it is the page that finds the data unusable and ends in "failed".
        LoadReport(document, u"failed"_s);
        QCOMPARE(Evaluate(*page_, u"document.getElementById('failure').textContent"_s).toString(),
                 u"Les données du rapport manquent ou sont illisibles : écrivez-le de nouveau "
                 u"avec torvix-stats contest --html."_s);
    }
};

} // namespace torvix::test

TORVIX_WINDOW_TEST_MAIN(torvix::test::ReportPageTest)

#include "test_window_report.moc"
