// SPDX-License-Identifier: GPL-3.0-or-later
// The log judged again by another shipped rules file, chosen on the map page's check tab, in the
// real browser: the window loads the same log again under those rules, and the tab's figures and
// the document's claims are those of `torvix-stats check --rules NAME --json`; the panels keep
// their reading; a name that is not a shipped one changes nothing; the next load of the log is
// judged by the rules naming it again.
#include <memory>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "WindowTest.h"
#include "app/MapSite.h"
#include "app/UnitZero.h"
#include "load/LoadLog.h"
#include "load/MapPage.h"

using namespace Qt::StringLiterals;

namespace torvix::test {
namespace {

constexpr int kPageTimeout = 60'000; // only to stop a hang

// The log named by the OK Activity rules (its TName), all of whose QSOs fall outside the IARU
// rules' period.
constexpr char kLog[] = "ok-activity-144.edi";
constexpr char16_t kNamingTitle[] = u"OK Activity Contest";

// What the check tab shows: the rules named, the chooser, the figures.
constexpr char16_t kReadCheck[] = uR"JS((() => {
  const $ = (id) => document.getElementById(id);
  const figure = (id) => ['claimed', 'computed', 'gap']
      .map((name) => $(id).querySelector('.' + name).textContent);
  const select = $('rules-choice');
  return JSON.stringify({
    state: document.body.dataset.state,
    tab: document.body.dataset.tab,
    rules: $('check-rules').hidden ? null : $('check-rules').textContent,
    chooserShown: !$('rules-choice-box').hidden,
    chosen: select.value,
    waiting: select.disabled,
    choices: [...select.options].map((o) => o.value + '|' + o.text),
    qsos: figure('check-qsos'), squares: figure('check-squares'), points: figure('check-points'),
  });
})())JS";

// `torvix-stats check --json` of `log`, with `arguments` before it.
QJsonObject CommandCheck(const QStringList& arguments, const QString& log) {
    QProcess check;
    check.start(QStringLiteral(TORVIX_STATS),
                QStringList{u"check"_s, u"--json"_s} + arguments + QStringList{log});
    if (!check.waitForFinished(60'000)) {
        return {};
    }
    return QJsonDocument::fromJson(check.readAllStandardOutput()).object();
}

// A figure of the check table as the page shows a claim of the command: claimed, computed, and
// "=" exactly when they agree.
void CompareFigure(const QJsonArray& shown, const QJsonObject& claim, const char* name) {
    const QString claimed = claim[u"claimed"_s].toString();
    QVERIFY2(shown.size() == 3, name);
    QCOMPARE(shown[0].toString(), claimed.isEmpty() ? u"—"_s : claimed);
    QCOMPARE(shown[1].toString(), QString::number(claim[u"computed"_s].toInteger()));
    QVERIFY2((shown[2].toString() == u"="_s) == !claim[u"differs"_s].toBool(), name);
}

} // namespace

class TestWindowRules : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TFormZero> form_;
    QTemporaryDir folder_;

    QWebEnginePage& Page() { return *form_->WebBrowser1->page(); }
    QJsonObject ReadCheck() {
        return QJsonDocument::fromJson(
                   Evaluate(Page(), QString::fromUtf16(kReadCheck)).toString().toUtf8())
            .object();
    }
    // The document the window serves now, as the site makes it.
    static QJsonObject Served() {
        return QJsonDocument::fromJson(QByteArray::fromStdString(MapPageJson(UnitZeroData())))
            .object();
    }
    QStringList Panels() const {
        return {form_->MemoInfo->toPlainText(), form_->MemoLocators->toPlainText(),
                form_->MemoWWL->toPlainText()};
    }

    // Opens `path` with the load button and waits until the page shows it.
    void Open(const QString& path) {
        SharedDialogs().Choose(path);
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        QVERIFY(RunUntilScript(
            Page(),
            u"document.body.dataset.state + '|' + document.getElementById('log-file').textContent"_s,
            [&](const QVariant& v) { return v.toString() == u"shown|"_s + path; }, kPageTimeout));
    }

    // Chooses `value` in the check tab's chooser, adding it first when the page does not offer
    // it, as a page made to ask for anything would.
    void Choose(const QString& value) {
        Evaluate(Page(), u"(() => { const select = document.getElementById('rules-choice');"
                         "const value = %1;"
                         "if (![...select.options].some((o) => o.value === value)) {"
                         "  select.add(new Option('autre', value)); }"
                         "select.value = value;"
                         "select.dispatchEvent(new Event('change')); })()"_s.arg(
                             QString::fromUtf8(QJsonDocument(QJsonArray{value})
                                                   .toJson(QJsonDocument::Compact)
                                                   .mid(1)
                                                   .chopped(1))));
    }

    // Waits until the chooser has the new document: filled again, `chosen` selected.
    bool WaitForChoice(const QString& chosen) {
        return RunUntilScript(
            Page(),
            u"(() => { const s = document.getElementById('rules-choice');"
            "return s.disabled ? '' : s.value + '|' + document.body.dataset.state; })()"_s,
            [&](const QVariant& v) { return v.toString() == chosen + u"|shown"_s; }, kPageTimeout);
    }

    // The tab, the document and the panels show the log judged as the command judges it with
    // `arguments` (of `log`, the fixture unless said).
    void CompareWithCommand(const QStringList& arguments, const QString& log,
                            const QStringList& panels) {
        const QJsonObject command = CommandCheck(arguments, log);
        QVERIFY(command.contains(u"claims"_s));
        const QJsonObject page = ReadCheck();
        QCOMPARE(page[u"tab"_s].toString(), u"check"_s); // the tab the user chose from
        // The command writes no "rules" when the checker's own rule judged the log.
        const QJsonValue rules = command.contains(u"rules"_s) ? command[u"rules"_s] : QJsonValue();
        QCOMPARE(page[u"rules"_s],
                 rules.isNull() ? QJsonValue()
                                : QJsonValue(u"Jugé selon les règles : "_s + rules.toString()));
        const QJsonObject claims = command[u"claims"_s].toObject();
        CompareFigure(page[u"qsos"_s].toArray(), claims[u"qsos"_s].toObject(), "qsos");
        CompareFigure(page[u"squares"_s].toArray(), claims[u"squares"_s].toObject(), "squares");
        CompareFigure(page[u"points"_s].toArray(), claims[u"points"_s].toObject(), "points");

        const QJsonObject served = Served()[u"check"_s].toObject();
        QCOMPARE(served[u"rules"_s], rules);
        QCOMPARE(served[u"claims"_s].toObject(), claims);
        QCOMPARE(served[u"bestDx"_s].toObject(), command[u"bestDx"_s].toObject());
        QCOMPARE(Panels(), panels); // the panels' reading does not depend on rules
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(folder_.isValid());
        SharedDialogs().Reset();
        form_ = std::make_unique<TFormZero>(SharedDialogs());
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }
    void init() {
        SharedDialogs().Reset();
        Open(FixturePath(kLog));
        Evaluate(Page(), u"document.getElementById('tab-check').click()"_s);
    }
    void cleanup() {
        QCOMPARE(SharedDialogs().unanswered, 0);
        QVERIFY(SharedDialogs().boxes.empty());
    }
    void cleanupTestCase() { form_.reset(); }

    // The chooser lists the checker's own rule and every shipped file, by title, the naming one
    // chosen.
    void chooserListsTheShippedRules() {
        const QJsonObject page = ReadCheck();
        QVERIFY(page[u"chooserShown"_s].toBool());
        QCOMPARE(page[u"chosen"_s].toString(), u"ok-activity"_s);
        const QStringList choices = page[u"choices"_s].toVariant().toStringList();
        QCOMPARE(choices.value(0), u"|Règle du programme (points en kilomètres, sans période)"_s);
        QVERIFY2(choices.contains(u"ok-activity|OK Activity Contest"_s),
                 qPrintable(choices.join(u',')));
        QVERIFY2(choices.contains(u"iaru-r1-vhf|Concours VHF/UHF/SHF de l'IARU Région 1"_s),
                 qPrintable(choices.join(u',')));
        QVERIFY2(choices.contains(u"exemple-anneaux|Exemple de concours national à anneaux "
                                  "(valeurs d'exemple)"_s),
                 qPrintable(choices.join(u',')));
        CompareWithCommand({}, FixturePath(kLog), Panels());
    }

    // Another shipped file judges the log; choosing the naming one again judges it as at first;
    // opening the log again goes back to the naming rules, on the map tab.
    void anotherShippedFileJudgesTheLogAndBack_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("IARU") << u"iaru-r1-vhf"_s;
        QTest::newRow("rings") << u"exemple-anneaux"_s;
    }
    void anotherShippedFileJudgesTheLogAndBack() {
        QFETCH(QString, name);
        const QString log = FixturePath(kLog);
        const QStringList panels = Panels();
        const QJsonObject naming = Served();
        QSignalSpy made(&form_->MapSite(), &TMapSite::DataMade);

        Choose(name);
        QVERIFY(WaitForChoice(name));
        CompareWithCommand({u"--rules"_s, name}, log, panels);
        QCOMPARE(made.size(), 1); // one document for the new load
        QVERIFY(Served() != naming);

        Choose(u"ok-activity"_s);
        QVERIFY(WaitForChoice(u"ok-activity"_s));
        CompareWithCommand({u"--rules"_s, u"ok-activity"_s}, log, panels);
        QCOMPARE(Served()[u"check"_s], naming[u"check"_s]);

        Choose(name);
        QVERIFY(WaitForChoice(name));
        Open(log);
        const QJsonObject page = ReadCheck();
        QCOMPARE(page[u"tab"_s].toString(), u"map"_s);
        QCOMPARE(page[u"rules"_s].toString(),
                 u"Jugé selon les règles : "_s + QString::fromUtf16(kNamingTitle));
        QCOMPARE(page[u"chosen"_s].toString(), u"ok-activity"_s);
        QCOMPARE(Served(), naming);
    }

    // The checker's own rule: as the command judges the same log when no rules name its contest.
    void theCheckersOwnRuleJudgesTheLog() {
        QFile fixture(FixturePath(kLog));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        QByteArray bytes = fixture.readAll();
        const qsizetype at = bytes.indexOf("TName=");
        QVERIFY(at >= 0);
        bytes.insert(at + 6, "Aucun concours nomme "); // a TName no shipped file names
        const QString unnamed = WriteFile(folder_, u"sans-concours.edi"_s, bytes);
        const QJsonObject command = CommandCheck({}, unnamed);
        QVERIFY(command.contains(u"claims"_s) && !command.contains(u"rules"_s));

        const QStringList panels = Panels();
        Choose(QString());
        QVERIFY(WaitForChoice(QString()));
        QVERIFY(ReadCheck()[u"rules"_s].isNull());
        CompareWithCommand({}, unnamed, panels);
    }

    // A name that is not a shipped one is refused: the same document shown again, no load.
    void aNameThatIsNotShippedChangesNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("file name") << u"iaru-r1-vhf.rules"_s;
        QTest::newRow("relative path") << u"../rules/iaru-r1-vhf"_s;
        QTest::newRow("path in the working folder") << u"./iaru-r1-vhf"_s;
        QTest::newRow("absolute path")
            << QStringLiteral(TORVIX_TEST_DATA "/../../rules/iaru-r1-vhf.rules");
        QTest::newRow("letter case") << u"IARU-R1-VHF"_s;
        QTest::newRow("unknown") << u"aucune"_s;
    }
    void aNameThatIsNotShippedChangesNothing() {
        QFETCH(QString, name);
        const QStringList panels = Panels();
        const std::string before = MapPageJson(UnitZeroData());
        QSignalSpy made(&form_->MapSite(), &TMapSite::DataMade);
        QSignalSpy answered(&form_->MapSite(), &TMapSite::RequestAnswered);

        Choose(name);
        QVERIFY(WaitForChoice(u"ok-activity"_s));
        QCOMPARE(made.size(), 0);
        bool asked = false;
        for (const QList<QVariant>& request : answered) {
            asked = asked || request.at(0).toUrl().path().endsWith(u"/donnees.json"_s);
        }
        QVERIFY(asked); // the page asked for the document again, and had the same one
        QCOMPARE(MapPageJson(UnitZeroData()), before);
        QCOMPARE(Panels(), panels);
        const QJsonObject page = ReadCheck();
        QCOMPARE(page[u"tab"_s].toString(), u"check"_s);
        QCOMPARE(page[u"rules"_s].toString(),
                 u"Jugé selon les règles : "_s + QString::fromUtf16(kNamingTitle));
        QVERIFY(!page[u"choices"_s].toVariant().toStringList().join(u'\n').contains(name + u'|'));
    }
};

} // namespace torvix::test

TORVIX_WINDOW_TEST_MAIN(torvix::test::TestWindowRules)
#include "test_window_rules.moc"
