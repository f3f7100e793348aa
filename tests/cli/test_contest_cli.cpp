// SPDX-License-Identifier: GPL-3.0-or-later
// torvix-stats contest end to end, on a small hand-made contest written to a temporary folder: the
// JSON document, the CSV table, the report folders, the exit statuses and the rules file errors.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include "support/LogBuilder.h"
namespace {

// End-to-end checks that start the torvix-stats executable as a child process and judge it by exit
// code, standard output, standard error and the files it leaves. The fixture writes three small
// logs into a temporary folder before each test; a test may add files or options, then passes the
// folder to RunStats and reads the Outcome, through Parse when the output is JSON. Since the
// fixture and its folder are rebuilt for each test, changes to the logs do not carry over. The
// expected counts and report names follow from the contacts, band and date set in Log and SetUp,
// so changing those means recounting them.
struct Outcome {
    int exitCode = -1;
    QByteArray out, err;
};

// Runs the program to its end and collects both streams. An empty workDir leaves the child in the
// test's own working folder, which matters only where relative names are looked up.
Outcome RunStats(const QStringList& args, const QString& workDir = {}) {
    QProcess process;
    if (!workDir.isEmpty()) {
        process.setWorkingDirectory(workDir);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL takes precedence over LANG, so it has to go for the LANG set next to count. The tests
    // look for French text with accents, which needs a UTF-8 locale whatever machine runs them.
    env.remove(QStringLiteral("LC_ALL"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(TORVIX_STATS_EXE), args);
    // Closing standard input gives a child that reads it an end of file at once, instead of a wait
    // until the 60-second limit.
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000)) << "torvix-stats did not finish";
    // After a crash exitCode() means nothing, so -1 is returned, which differs from the 0, 1 and 2
    // the tests expect.
    return Outcome{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                   process.readAllStandardOutput(), process.readAllStandardError()};
}

// Replaces a file already there, since WriteOnly truncates. The ASSERT needs a void function and
// leaves only this helper: the calling test is marked failed but goes on.
void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Builds a log whose date range, band and section are the same for every station, so logs differ
// only by call, locator and contact lines. The band and first date come back in the report names,
// as in F1AAA_145-MHz_20260502.txt.
QByteArray Log(const char* call, const char* locator, const QList<QByteArray>& lines) {
    torvix::testing::LogBuilder log;
    log.Key("TName", "Concours d'essai")
        .Key("TDate", "20260502;20260503")
        .Key("PCall", call)
        .Key("PWWLo", locator)
        .Key("PBand", "145 MHz")
        .Key("PSect", "SINGLE-OP")
        .HeaderLine("[Remarks]");
    for (const QByteArray& line : lines) {
        log.QsoLine(line.toStdString());
    }
    const std::string text = log.Text();
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// F1AAA copied DL0XX's locator wrong; OK1ZZZ and F1AAA agree a minute apart.
class ContestCli : public ::testing::Test {
protected:
    // Gives four contact lines in three logs: two by F1AAA, one each by DL0XX and OK1ZZZ. F1AAA
    // wrote JO50AB where DL0XX's own log says JO50AA, and the contact with OK1ZZZ is at 1410 in
    // one log and 1411 in the other. The extensions differ in case on purpose: .edi, .EDI and .Edi
    // must all be found in the folder.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        logs_ = dir_.filePath(QStringLiteral("journaux"));
        ASSERT_TRUE(QDir().mkpath(logs_));
        Write(logs_ + QStringLiteral("/f1aaa.edi"),
              Log("F1AAA", "JN18DQ",
                  {"260502;1400;DL0XX;1;59;001;59;005;;JO50AB;0;;;;",
                   "260502;1410;OK1ZZZ;1;59;002;59;003;;JO60LA;0;;;;"}));
        Write(logs_ + QStringLiteral("/DL0XX.EDI"),
              Log("DL0XX", "JO50AA", {"260502;1400;F1AAA;1;59;005;59;001;;JN18DQ;0;;;;"}));
        Write(logs_ + QStringLiteral("/ok1zzz.Edi"),
              Log("OK1ZZZ", "JO60LA", {"260502;1411;F1AAA;1;59;003;59;002;;JN18DQ;0;;;;"}));
    }

    // Only composes a path inside the temporary folder; nothing is created there.
    QString Path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }

    // Deletes the folder and everything the test wrote in it when the fixture is destroyed.
    QTemporaryDir dir_;
    QString logs_;
};

// On malformed JSON the check fails and an empty object is returned, so the caller goes on with
// default values. The message shows the first 400 bytes at most.
QJsonObject Parse(const QByteArray& out) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(out, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << out.left(400).toStdString();
    return doc.object();
}

TEST_F(ContestCli, JsonDocument) {
    const Outcome run = RunStats({QStringLiteral("contest"), QStringLiteral("--json"), logs_});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.endsWith("}\n"));
    const QJsonObject doc = Parse(run.out);
    // Only the end of the path is compared, because the rules folder depends on where the build or
    // installation put it.
    EXPECT_TRUE(doc[QStringLiteral("rules")][QStringLiteral("file")].toString().endsWith(
        QStringLiteral("/iaru-r1-vhf.rules")));
    EXPECT_EQ(doc[QStringLiteral("inputs")].toArray().size(), 3);
    const QJsonObject band = doc[QStringLiteral("bands")].toArray().at(0).toObject();
    EXPECT_EQ(band[QStringLiteral("band")].toString(), QStringLiteral("145 MHz"));
    EXPECT_EQ(band[QStringLiteral("results")].toArray().size(), 3);
    QStringList verdicts;
    for (const QJsonValue& station : band[QStringLiteral("stations")].toArray()) {
        for (const QJsonValue& qso : station[QStringLiteral("qsos")].toArray()) {
            verdicts.push_back(station[QStringLiteral("call")].toString() + u' ' +
                               qso[QStringLiteral("verdict")].toString());
        }
    }
    // One entry for four logged contacts: a station's "qsos" must leave out the confirmed ones,
    // and only F1AAA's contact with the wrong locator remains.
    EXPECT_EQ(verdicts, QStringList{QStringLiteral("F1AAA busted-locator")});
    const QJsonObject stats = doc[QStringLiteral("statistics")].toObject();
    // 2 + 1 + 1 contacts make 4, and the busted locator leaves 3 confirmed. DL0XX's side of that
    // contact still counts as confirmed, since the error is in F1AAA's copy.
    EXPECT_EQ(stats[QStringLiteral("qsos")].toInt(), 4);
    EXPECT_EQ(stats[QStringLiteral("confirmed")].toInt(), 3);
}

// With no tolerance, 1410 and 1411 no longer match. The contact is then missing from the other log
// on both sides, hence 2 not-in-log instead of none.
TEST_F(ContestCli, ToleranceOption) {
    const Outcome run = RunStats({QStringLiteral("contest"), QStringLiteral("--json"),
                                  QStringLiteral("--tolerance"), QStringLiteral("0"), logs_});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject doc = Parse(run.out);
    EXPECT_EQ(doc[QStringLiteral("rules")][QStringLiteral("toleranceMinutes")].toInt(), 0);
    EXPECT_EQ(doc[QStringLiteral("statistics")][QStringLiteral("not-in-log")].toInt(), 2);
}

TEST_F(ContestCli, UnreadableInputIsReportedAndTheRestAdjudicated) {
    Write(logs_ + QStringLiteral("/notes.edi"), "rien d'un journal\n");
    const Outcome run = RunStats({QStringLiteral("contest"), QStringLiteral("--csv"), logs_});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("notes.edi")) << run.err.toStdString();
    // Trimming first removes the final newline, which would otherwise add an empty last element.
    // The four lines are the header and the three stations; the ASSERT also protects the indexing
    // below.
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("band,date,position,call,section,claimedQsos,claimedScore,"
                                    "checkedQsos,checkedScore,lostPercent,confirmed,"));
    EXPECT_TRUE(lines[1].startsWith("145 MHz,20260502,1,")) << lines[1].toStdString();
}

TEST_F(ContestCli, ReportFolders) {
    const QString html = Path("html"), ubn = Path("ubn");
    const Outcome run = RunStats({QStringLiteral("contest"), QStringLiteral("--html"), html,
                                  QStringLiteral("--ubn"), ubn, logs_});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // One page, which names the logs by their file names, never by where they lie.
    EXPECT_EQ(QDir(html).entryList(QDir::Files), QStringList{QStringLiteral("index.html")});
    QFile page(html + QStringLiteral("/index.html"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QByteArray pageBytes = page.readAll();
    EXPECT_FALSE(pageBytes.contains(logs_.toUtf8())) << "a local path in the page";
    EXPECT_TRUE(pageBytes.contains("f1aaa.edi"));
    // The space of "145 MHz" becomes a hyphen in the file name, and the date is the first day of
    // TDate.
    QFile text(ubn + QStringLiteral("/F1AAA_145-MHz_20260502.txt"));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QString report = QString::fromUtf8(text.readAll());
    EXPECT_TRUE(report.contains(QStringLiteral("locator erroné"))) << report.toStdString();
    QFile json(ubn + QStringLiteral("/F1AAA_145-MHz_20260502.json"));
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    EXPECT_EQ(Parse(json.readAll())[QStringLiteral("call")].toString(), QStringLiteral("F1AAA"));
    // Three stations with a .txt and a .json each make 6. QDir::Hidden is needed because entryList
    // otherwise skips dot files, and a leftover temporary with such a name would go unseen.
    EXPECT_EQ(QDir(ubn).entryList(QDir::Files | QDir::Hidden).size(), 6); // no temporary left

    // With the folders written, the document on standard output is the same.
    const Outcome both = RunStats({QStringLiteral("contest"), QStringLiteral("--json"),
                                   QStringLiteral("--html"), html, logs_});
    const Outcome alone = RunStats({QStringLiteral("contest"), QStringLiteral("--json"), logs_});
    EXPECT_EQ(both.exitCode, 0);
    // Without this check, two runs that both printed nothing would compare as equal.
    EXPECT_FALSE(alone.out.isEmpty());
    EXPECT_EQ(both.out, alone.out);
}

TEST_F(ContestCli, RulesFileMistakeNamesItsLine) {
    const QString rules = Path("essai.rules");
    // The bad value, a word where a number is expected, stands on the third line, which is the
    // number the message must give.
    Write(rules, "[concours]\nnom = Essai\ntolérance = beaucoup\n");
    const Outcome run =
        RunStats({QStringLiteral("contest"), QStringLiteral("--rules"), rules, logs_});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains("essai.rules")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("ligne 3")) << run.err.toStdString();
}

// A file of the working folder named as the shipped rules never replaces them: rules by name come
// from the rules folders only, a file only from a path, and the reports name the file read and
// the SHA-256 of its bytes.
TEST_F(ContestCli, RulesByNameNeverComeFromTheWorkingFolder) {
    // The first folder holds the traps, the second stays empty and serves for the reference run.
    const QString work = Path("travail"), clean = Path("propre");
    ASSERT_TRUE(QDir().mkpath(work) && QDir().mkpath(clean));
    // A valid rules file with its own name and a factor of 1000, so that reading it by mistake
    // would change the rules reported and the JSON would differ from the reference.
    const QByteArray trap = "[concours]\nnom = Piège\n[bande 145 MHz]\nfacteur = 1000\n"
                            "[points]\ncalcul = km × facteur\n";
    // Two traps, as a name could be tried as it stands or with .rules added.
    Write(work + QStringLiteral("/iaru-r1-vhf"), trap);
    Write(work + QStringLiteral("/iaru-r1-vhf.rules"), trap);

    const Outcome shipped =
        RunStats({QStringLiteral("contest"), QStringLiteral("--json"), logs_}, clean);
    ASSERT_EQ(shipped.exitCode, 0) << shipped.err.toStdString();
    // The empty list tests the default rules, the other one the same rules asked for by name. Both
    // run in the trap folder and must give the reference output byte for byte.
    for (const QStringList& rules :
         {QStringList{}, QStringList{QStringLiteral("--rules"), QStringLiteral("iaru-r1-vhf")}}) {
        const Outcome run =
            RunStats(QStringList{QStringLiteral("contest"), QStringLiteral("--json")} + rules +
                         QStringList{logs_},
                     work);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, shipped.out) << rules.join(u' ').toStdString();
    }
    const QJsonObject rules = Parse(shipped.out)[QStringLiteral("rules")].toObject();
    const QString file = rules[QStringLiteral("file")].toString();
    EXPECT_TRUE(file.endsWith(QStringLiteral("/iaru-r1-vhf.rules"))) << file.toStdString();
    // The traps lie under dir_, so a path outside it shows that the rules came from elsewhere.
    EXPECT_FALSE(file.startsWith(dir_.path())) << file.toStdString();
    QFile read(file);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly)) << file.toStdString();
    // The digest is computed afresh from the file the report names, which ties the reported path
    // and the reported SHA-256 to the same bytes.
    const QByteArray digest =
        QCryptographicHash::hash(read.readAll(), QCryptographicHash::Sha256).toHex();
    EXPECT_EQ(rules[QStringLiteral("sha256")].toString().toUtf8(), digest);
    const Outcome text = RunStats({QStringLiteral("contest"), logs_}, work);
    // The text report puts a no-break space before the colon, as French typography does; a plain
    // space here would not match.
    EXPECT_TRUE(text.out.contains(file.toUtf8() + " (SHA-256\u00a0: " + digest + ")"))
        << text.out.left(300).toStdString();

    // A path given is the file: the trap is then the rules, by its own digest.
    const Outcome asked =
        RunStats({QStringLiteral("contest"), QStringLiteral("--json"), QStringLiteral("--rules"),
                  QStringLiteral("./iaru-r1-vhf"), logs_},
                 work);
    EXPECT_EQ(asked.exitCode, 0) << asked.err.toStdString();
    const QJsonObject trapRules = Parse(asked.out)[QStringLiteral("rules")].toObject();
    EXPECT_EQ(trapRules[QStringLiteral("name")].toString(), QStringLiteral("Piège"));
    // The path is reported in full, without the "./" it was given with.
    EXPECT_EQ(trapRules[QStringLiteral("file")].toString(),
              QDir(work).filePath(QStringLiteral("iaru-r1-vhf")));
    EXPECT_EQ(trapRules[QStringLiteral("sha256")].toString().toUtf8(),
              QCryptographicHash::hash(trap, QCryptographicHash::Sha256).toHex());
    // A bare name with the file's extension is a name, and the message says how to give a file.
    const Outcome bare = RunStats({QStringLiteral("contest"), QStringLiteral("--rules"),
                                   QStringLiteral("iaru-r1-vhf.rules"), logs_},
                                  work);
    EXPECT_EQ(bare.exitCode, 2);
    EXPECT_TRUE(bare.err.contains("./iaru-r1-vhf.rules")) << bare.err.toStdString();
}

// A call of 301 characters gets a report file name cut short with a digest of the call, and a
// report that cannot be written is reported for its station while the others are written.
TEST_F(ContestCli, EveryStationGetsItsUbnReportWhateverTheOthersCalls) {
    // "F" and 300 "X" make 301 characters, beyond the 255 bytes that common file systems allow for
    // one name.
    const QByteArray longCall = "F" + QByteArray(300, 'X');
    Write(logs_ + QStringLiteral("/long.edi"),
          Log(longCall.constData(), "JN18DQ", {"260502;1405;F1AAA;1;59;001;59;001;;JN18DQ;0;;;;"}));
    const QString ubn = Path("ubn");
    // A folder with the report's name makes that one file impossible to write, whatever rights the
    // test runs with. It also creates the ubn folder beforehand.
    ASSERT_TRUE(QDir().mkpath(ubn + QStringLiteral("/DL0XX_145-MHz_20260502.txt"))); // in the way
    const Outcome run = RunStats({QStringLiteral("contest"), QStringLiteral("--ubn"), ubn, logs_});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("DL0XX_145-MHz_20260502.txt : écriture impossible"))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("(rapport UBN de DL0XX)")) << run.err.toStdString();
    // "too long" is the system's wording for an excessive file name; its absence shows that the
    // name was shortened before the file was opened.
    EXPECT_FALSE(run.err.contains("too long")) << run.err.toStdString();
    const QByteArray digest =
        QCryptographicHash::hash(longCall, QCryptographicHash::Sha256).toHex().left(12);
    // The shortened call is its first 40 characters, "F" and 39 "X", then a hyphen and the first
    // 12 hex digits of the SHA-256 of the whole call: 53 characters. The digest keeps apart long
    // calls that begin alike.
    const QString cut = QString::fromUtf8("F" + QByteArray(39, 'X') + "-" + digest);
    // DL0XX's .json is expected although its .txt failed, so one failed file stops neither the
    // station's other file nor the stations after it.
    const QStringList written = {QStringLiteral("DL0XX_145-MHz_20260502.json"),
                                 QStringLiteral("F1AAA_145-MHz_20260502.txt"),
                                 QStringLiteral("OK1ZZZ_145-MHz_20260502.json"),
                                 cut + QStringLiteral("_145-MHz_20260502.txt"),
                                 cut + QStringLiteral("_145-MHz_20260502.json")};
    for (const QString& name : written) {
        EXPECT_TRUE(QFileInfo(ubn + u'/' + name).isFile()) << name.toStdString();
    }
}

// The folder holds three logs, so a limit of 2 refuses the run with nothing on standard output,
// while 3 passes: the limit itself is still allowed. Zero is refused as a value, with a message of
// its own.
TEST_F(ContestCli, MoreLogsThanAllowedStopBeforeAnyIsRead) {
    const Outcome bounded = RunStats(
        {QStringLiteral("contest"), QStringLiteral("--max-logs"), QStringLiteral("2"), logs_});
    EXPECT_EQ(bounded.exitCode, 2);
    EXPECT_TRUE(bounded.out.isEmpty()) << bounded.out.toStdString();
    EXPECT_TRUE(bounded.err.contains("plus de 2 fichiers")) << bounded.err.toStdString();
    const Outcome allowed = RunStats({QStringLiteral("contest"), QStringLiteral("--max-logs"),
                                      QStringLiteral("3"), QStringLiteral("--csv"), logs_});
    EXPECT_EQ(allowed.exitCode, 0) << allowed.err.toStdString();
    const Outcome wrong = RunStats(
        {QStringLiteral("contest"), QStringLiteral("--max-logs"), QStringLiteral("0"), logs_});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_TRUE(wrong.err.contains("nombre de fichiers invalide")) << wrong.err.toStdString();
}

TEST_F(ContestCli, UsageErrors) {
    // In order: two output formats at once, a tolerance that is not a number, rules of an unknown
    // name, an option the contest command does not take, and no input at all.
    const QList<QStringList> cases = {
        {QStringLiteral("contest"), QStringLiteral("--json"), QStringLiteral("--csv"), logs_},
        {QStringLiteral("contest"), QStringLiteral("--tolerance"), QStringLiteral("cinq"), logs_},
        {QStringLiteral("contest"), QStringLiteral("--rules"), QStringLiteral("inconnues"), logs_},
        {QStringLiteral("contest"), QStringLiteral("--master-scp"), QStringLiteral("x"), logs_},
        {QStringLiteral("contest")},
    };
    for (const QStringList& args : cases) {
        const Outcome run = RunStats(args);
        EXPECT_EQ(run.exitCode, 2) << args.join(u' ').toStdString();
        EXPECT_FALSE(run.err.isEmpty());
        // Errors go to standard error only, so that a program reading standard output does not
        // take a message for a result.
        EXPECT_TRUE(run.out.isEmpty());
    }
}

// A call written to take over a terminal (an escape that sets its title, one that clears it) or
// to read as another call (U+202E), and a file name with a control: no output of the contest
// gives a terminal, a spreadsheet or a browser any of them as they are.
TEST_F(ContestCli, LogTextsReachNoOutputAsTheyAre) {
    Write(logs_ + QStringLiteral("/dl0xx.edi"), QByteArray()); // the original replaced below
    // Must come before the hostile log is written: where file names ignore case, both spellings
    // are one file and removing it later would delete the new log. Where case counts, it keeps the
    // first DL0XX log out of the contest.
    QFile::remove(logs_ + QStringLiteral("/DL0XX.EDI"));
    // ESC ]0; up to BEL sets a terminal's title, ESC [2J clears the screen, and the last three
    // bytes are U+202E in UTF-8, which reverses the direction of the text shown after it.
    const QByteArray hostile = "DL0XX\x1b]0;PWNED\x07\x1b[2J\xe2\x80\xae";
    Write(logs_ + QStringLiteral("/dl0xx.edi"),
          Log(hostile.constData(), "JO50AA", {"260502;1400;F1AAA;1;59;005;59;001;;JN18DQ;0;;;;"}));
    // A \x escape takes in every hex digit that follows; the dot ends this one, so the name holds
    // a single BEL byte.
    const QString bell = logs_ + QStringLiteral("/bell\x07.edi");
    Write(bell, Log("OK2BEL", "JO70AA", {"260502;1500;F1AAA;1;59;001;59;009;;JN18DQ;0;;;;"}));
    const QString html = Path("html"), ubn = Path("ubn");
    struct Case {
        const char* what;
        QStringList args;
    };
    const Case cases[] = {
        {"text", {QStringLiteral("contest"), logs_}},
        {"csv", {QStringLiteral("contest"), QStringLiteral("--csv"), logs_}},
        {"json", {QStringLiteral("contest"), QStringLiteral("--json"), logs_}},
        {"reports",
         {QStringLiteral("contest"), QStringLiteral("--html"), html, QStringLiteral("--ubn"), ubn,
          logs_}},
    };
    // Searching bytes is exact here: in UTF-8 the bytes of a multi-byte character are all 0x80 or
    // above, so 0x1b and 0x07 can only be the control characters themselves.
    const auto raw = [](const QByteArray& bytes) {
        return bytes.contains('\x1b') || bytes.contains('\x07') || bytes.contains("\xe2\x80\xae");
    };
    // Standard error is checked too, as messages can quote calls and file names. The last case
    // also creates the two folders read below, so it has to run before them.
    for (const Case& c : cases) {
        const Outcome run = RunStats(c.args);
        EXPECT_FALSE(raw(run.out)) << c.what;
        EXPECT_FALSE(raw(run.err)) << c.what;
    }
    QStringList written;
    for (const QString& folder : {html, ubn}) {
        for (const QString& name : QDir(folder).entryList(QDir::Files)) {
            QFile file(folder + u'/' + name);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_FALSE(raw(file.readAll())) << name.toStdString();
            written << name;
        }
    }
    // An empty or missing folder would pass the loops above without a single check; this shows
    // that at least the page was written and read.
    EXPECT_TRUE(written.contains(QStringLiteral("index.html")));
    // The call is still there, its hidden characters as visible escapes.
    const Outcome text = RunStats({QStringLiteral("contest"), logs_});
    EXPECT_TRUE(text.out.contains("DL0XX\\u001B]0;PWNED\\u0007\\u001B[2J\\u202E"))
        << text.out.toStdString();
}

} // namespace
