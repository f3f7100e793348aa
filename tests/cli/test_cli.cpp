// SPDX-License-Identifier: GPL-3.0-or-later
// torvix-stats end to end: its JSON, its text, its exit status and its usage errors.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <string_view>

namespace {

// An exitCode of -1 matches none of the statuses the tests expect, so a crash cannot pass for a
// result.
struct Outcome {
    int exitCode = -1;
    QByteArray out, err;
};

// Runs the program once to its end and collects both outputs. By default the language is C.UTF-8,
// the working folder is this process's own and standard input is empty.
Outcome RunStats(const QStringList& args, const QString& lang = QStringLiteral("C.UTF-8"),
                 const QString& workDir = {}, const QByteArray& input = {}) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL and LC_NUMERIC take precedence over LANG. If the machine running the tests had set
    // them, the language asked for here would have no effect on numbers.
    env.remove(QStringLiteral("LC_ALL"));
    env.remove(QStringLiteral("LC_NUMERIC"));
    env.insert(QStringLiteral("LANG"), lang);
    process.setProcessEnvironment(env);
    if (!workDir.isEmpty()) {
        process.setWorkingDirectory(workDir);
    }
    process.start(QStringLiteral(TORVIX_STATS_EXE), args);
    process.write(input);
    // Closing the channel gives the program its end of file. Without it, a run that reads "-"
    // would wait for more input until the time limit.
    process.closeWriteChannel();
    // This must be an EXPECT: the ASSERT macros return without a value, which does not compile in
    // a function that returns an Outcome. The other helpers here that return something follow the
    // same rule.
    EXPECT_TRUE(process.waitForFinished(60000)) << "torvix-stats did not finish";
    return Outcome{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                   process.readAllStandardOutput(), process.readAllStandardError()};
}

// The path is not normalised, so it may hold ".." steps. A test that compares it with a path
// printed by the program cleans it first.
QString Fixture(const char* name) {
    return QStringLiteral(TORVIX_TEST_DATA "/") + QString::fromUtf8(name);
}

// A value that is not an array gives an empty list, and an element that is not a string gives an
// empty string, so a wrong shape shows up in the comparison that follows.
QStringList Strings(const QJsonValue& array) {
    QStringList out;
    for (const QJsonValue& v : array.toArray()) {
        out.push_back(v.toString());
    }
    return out;
}

// The output must be one JSON document and nothing else, since text after its end is a parse
// error. Output with one object per log goes through JsonLines instead. After a failure the object
// is empty and the test goes on.
QJsonObject ParseOne(const QByteArray& out) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(out, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << out.toStdString();
    return doc.object();
}

TEST(TorvixStats, JsonOfAGoodLog) {
    const QString path = QDir::cleanPath(Fixture("log-cp1252.edi"));
    // No warning may reach standard error on a good log, which is why the test also requires it to
    // be empty.
    const Outcome run = RunStats({QStringLiteral("--json"), path});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty());
    const QJsonObject o = ParseOne(run.out);
    // keys() returns the names sorted, so this compares the exact set of members whatever order
    // the program writes them in. An added or missing member fails.
    EXPECT_EQ(o.keys(),
              (QStringList{QStringLiteral("check"), QStringLiteral("error"), QStringLiteral("info"),
                           QStringLiteral("locators"), QStringLiteral("squares")}));
    const QStringList info = Strings(o[QStringLiteral("info")]);
    // The reads by index below need this size, so it is an ASSERT and stops the test when it
    // fails.
    ASSERT_EQ(info.size(), 24);
    EXPECT_EQ(info[0], path);
    EXPECT_EQ(info[6], QStringLiteral("Lieu   : Fourvière € Paris")); // Windows-1252 shown right
    EXPECT_EQ(info[23], QStringLiteral("Nombre de Contact : 6"));
    EXPECT_EQ(Strings(o[QStringLiteral("locators")]).join(u' '),
              QStringLiteral("IO80WR JN18AB JN18EQ JO20XA JO30OA"));
    // The empty item between the two bars is the blank line before the total. The total counts the
    // squares listed, 4, and not the contacts in them, 1 + 2 + 1 + 1 = 5.
    EXPECT_EQ(Strings(o[QStringLiteral("squares")]).join(u'|'),
              QStringLiteral("1 x IO80W|2 x JN18A|1 x JO20X|1 x JO30O||Total : 4"));
    // isNull() is false for a missing member, so "error" must be written, as null, even when
    // nothing went wrong.
    EXPECT_TRUE(o[QStringLiteral("error")].isNull());
}

// The same log is read once as JSON and once as text, and the figures must agree: 4 squares
// computed against 3 claimed, 1089 points on both sides and 6 warnings in each form.
TEST(TorvixStats, ClaimsCheckInJsonAndText) {
    const Outcome json = RunStats({QStringLiteral("--json"), Fixture("log-check.edi")});
    const QJsonObject check = ParseOne(json.out)[QStringLiteral("check")].toObject();
    const QJsonObject claims = check[QStringLiteral("claims")].toObject();
    EXPECT_EQ(claims[QStringLiteral("squares")][QStringLiteral("computed")].toInt(), 4);
    EXPECT_TRUE(claims[QStringLiteral("squares")][QStringLiteral("differs")].toBool());
    EXPECT_EQ(claims[QStringLiteral("points")][QStringLiteral("computed")].toInt(), 1089);
    EXPECT_EQ(check[QStringLiteral("warnings")].toInt(), 6); // `check` lists them

    const Outcome text = RunStats({Fixture("log-check.edi")});
    const QStringList lines = QString::fromUtf8(text.out).split(u'\n');
    // The heading is looked up as a whole line. The claims check follows the panels, so its
    // position must be after the heading of the last one.
    const qsizetype at = lines.indexOf(QStringLiteral("=== Contrôle ==="));
    ASSERT_GE(at, 0);
    EXPECT_GT(at, lines.indexOf(QStringLiteral("=== WWL ===")));
    EXPECT_TRUE(lines.contains(QStringLiteral("  Carrés : 3 / 4 (écart)")));
    EXPECT_TRUE(lines.contains(QStringLiteral("  Points : 1089 / 1089")));
    EXPECT_TRUE(
        lines.contains(QStringLiteral("Bilan : 3 erreur(s), 6 avertissement(s), 0 note(s)")));
}

TEST(TorvixStats, ErrorsInJson) {
    struct Case {
        const char* file;
        const char* kind;
        // When this is left empty, the test asks only for some message and does not fix its
        // wording.
        QString message;
        // How much of the summary is still shown after the failure. The conversion error stops it
        // after 2 lines, while the other three cases give all 24.
        qsizetype infoLines;
    };
    const Case cases[] = {
        {"error-count-blank.edi", "conversion",
         QStringLiteral("'45 ' n'est pas une valeur entière correcte."), 2},
        {"no-such-file.edi", "io", QStringLiteral("Erreur d'E-S fichier."), 24},
        {"error-no-section.edi", "no-section", {}, 24},
        {"error-too-many.edi", "too-many", {}, 24},
    };
    for (const Case& c : cases) {
        const Outcome run = RunStats({QStringLiteral("--json"), Fixture(c.file)});
        // Exit status 1 goes with a complete JSON object: a caller can read the reason from
        // "error" and still has the summary lines.
        EXPECT_EQ(run.exitCode, 1) << c.file;
        const QJsonObject o = ParseOne(run.out);
        const QJsonObject error = o[QStringLiteral("error")].toObject();
        EXPECT_EQ(error[QStringLiteral("kind")].toString(), QString::fromUtf8(c.kind));
        const QString message = error[QStringLiteral("message")].toString();
        EXPECT_FALSE(message.isEmpty()) << c.file;
        if (!c.message.isEmpty()) {
            EXPECT_EQ(message, c.message);
        }
        EXPECT_TRUE(run.err.contains(message.toUtf8())) << "the message goes to stderr too";
        EXPECT_EQ(o[QStringLiteral("info")].toArray().size(), c.infoLines) << c.file;
    }
}

TEST(TorvixStats, DecimalSeparatorFollowsTheUsersLanguage) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("square.edi"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A locator of four characters beside one of six makes the first count fractional,
    // 1.66666666666667, which is 5/3 to 15 significant digits. A whole count would look the same
    // in both languages and show no separator.
    file.write("[QSORecords;2]\r\n;;;;;;;;;JN18;\r\n;;;;;;;;;JN18AB;\r\n");
    file.close();
    const auto firstSquare = [&](const QString& lang) {
        const Outcome run = RunStats({QStringLiteral("--json"), path}, lang);
        return Strings(ParseOne(run.out)[QStringLiteral("squares")]).value(0);
    };
    // Only LANG differs between the two runs, because RunStats removes the variables that would
    // override it.
    EXPECT_EQ(firstSquare(QStringLiteral("fr_FR.UTF-8")),
              QStringLiteral("1,66666666666667 x JN18J"));
    EXPECT_EQ(firstSquare(QStringLiteral("C")), QStringLiteral("1.66666666666667 x JN18J"));
}

TEST(TorvixStats, TextOutputOfSeveralFilesWithARelativePath) {
    // Both names are relative to the working folder given here. The second starts with "./", which
    // must be gone from the path shown, so the path is normalised as well as made absolute.
    const Outcome run = RunStats({QStringLiteral("log-crlf.edi"), QStringLiteral("./log-lf.edi")},
                                 QStringLiteral("C"), QStringLiteral(TORVIX_TEST_DATA));
    EXPECT_EQ(run.exitCode, 0);
    const QStringList lines = QString::fromUtf8(run.out).split(u'\n');
    // count() matches whole lines, so each heading must appear exactly once per file, alone on its
    // line.
    EXPECT_EQ(lines.count(QStringLiteral("=== Résumé ===")), 2);
    EXPECT_EQ(lines.count(QStringLiteral("=== LOCATORS ===")), 2);
    EXPECT_EQ(lines.count(QStringLiteral("=== WWL ===")), 2);
    const QString data = QDir(QStringLiteral(TORVIX_TEST_DATA)).absolutePath();
    EXPECT_EQ(lines.value(1), data + QStringLiteral("/log-crlf.edi")); // made absolute
    EXPECT_TRUE(lines.contains(data + QStringLiteral("/log-lf.edi")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Total : 4")));
}

// Status 2 means the command line was wrong. Asked-for information, such as --help after a
// subcommand, ends with 0 and goes to standard output, so it can be piped.
TEST(TorvixStats, UsageAndInformation) {
    struct Case {
        QStringList args;
        int exitCode;
        // An empty start matches any output, so in these cases the column checks nothing by
        // itself. The test at the end of the loop covers it for usage errors.
        const char* stdoutStart;
        const char* stderrStart;
    };
    const Case cases[] = {
        {{}, 2, "", "torvix-stats: "},
        {{QStringLiteral("--frobnicate"), Fixture("log-crlf.edi")}, 2, "", "torvix-stats: "},
        {{QStringLiteral("--json")}, 2, "", "torvix-stats: "},
        {{QStringLiteral("--help")}, 0, "Usage : torvix-stats", ""},
        {{QStringLiteral("--version")}, 0, "torvix-stats ", ""},
        {{QStringLiteral("check"), QStringLiteral("--help")}, 0, "Usage : torvix-stats", ""},
        {{QStringLiteral("check")}, 2, "", "torvix-stats: aucun fichier"},
        {{QStringLiteral("check"), QStringLiteral("--json"), QStringLiteral("--csv"),
          Fixture("check-clean.edi")},
         2,
         "",
         "torvix-stats: --json et --csv"},
        {{QStringLiteral("--encoding"), QStringLiteral("koi8-r"), Fixture("log-crlf.edi")},
         2,
         "",
         "torvix-stats: codage inconnu : koi8-r"},
        {{QStringLiteral("check"), Fixture("check-clean.edi"), QStringLiteral("--cty")},
         2,
         "",
         "torvix-stats: l'option --cty attend une valeur"},
        {{QStringLiteral("--csv"), Fixture("log-crlf.edi")},
         2,
         "",
         "torvix-stats: option inconnue"},
    };
    for (const Case& c : cases) {
        const Outcome run = RunStats(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(run.out.startsWith(c.stdoutStart)) << run.out.toStdString();
        EXPECT_TRUE(run.err.startsWith(c.stderrStart)) << run.err.toStdString();
        // A usage error is found before any report is written. A script that reads standard output
        // gets nothing, not part of a report.
        if (c.exitCode == 2) {
            EXPECT_TRUE(run.out.isEmpty());
        }
    }
}

// ---- torvix-stats check -------------------------------------------------------------------------

// The check's arguments with the fixtures' country file and call list.
QStringList CheckArgs(const QStringList& more) {
    // Fixed reference files keep the findings independent of the shipped country file and call
    // list, which may be updated. The caller's options and logs come after them.
    return QStringList{QStringLiteral("check"), QStringLiteral("--cty"), Fixture("ref-cty.dat"),
                       QStringLiteral("--master-scp"), Fixture("ref-master.scp")} +
           more;
}

// Expects one compact object per line. The newline at the end of the output leaves an empty last
// piece, which is skipped.
QList<QJsonObject> JsonLines(const QByteArray& out) {
    QList<QJsonObject> objects;
    for (const QByteArray& line : out.split('\n')) {
        if (!line.isEmpty()) {
            objects.push_back(ParseOne(line));
        }
    }
    return objects;
}

// The ASSERT leaves this helper only, and the calling test goes on with the failure recorded. The
// file is opened without text mode, so the line ends are written as given, and it is closed on
// return, before a run reads it.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray FixtureBytes(const char* name) {
    QFile file(Fixture(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// The list of active calls is looked up only with --active-calls, as notes.
TEST(TorvixStatsCheck, ActiveCallsOnlyWhenAsked) {
    const QString log = Fixture("check-qso-call-not-listed.edi");
    const Outcome off = RunStats(CheckArgs({log}));
    // Both runs end with 0: a note is information and does not make the log fail.
    EXPECT_EQ(off.exitCode, 0) << off.err.toStdString();
    EXPECT_FALSE(off.out.contains("[qso.call.not-listed]")) << off.out.toStdString();
    const Outcome on = RunStats(CheckArgs({QStringLiteral("--active-calls"), log}));
    EXPECT_EQ(on.exitCode, 0) << on.err.toStdString();
    EXPECT_TRUE(on.out.contains("note ligne 35, champ 3 (indicatif) [qso.call.not-listed]"))
        << on.out.toStdString();
    // Asked for, a list that cannot be read is a note of its own.
    const Outcome missing = RunStats({QStringLiteral("check"), QStringLiteral("--cty"),
                                      Fixture("ref-cty.dat"), QStringLiteral("--active-calls"),
                                      QStringLiteral("--master-scp"), Fixture("absent.scp"), log});
    EXPECT_TRUE(missing.out.contains("[calls.unavailable]")) << missing.out.toStdString();
    EXPECT_FALSE(off.out.contains("[calls.unavailable]"));
}

// --rules of check and stats: the rules given, else those whose TName patterns name the log's
// contest, named in the text and the JSON; without either, the reports are as they always were.
TEST(TorvixStatsCheck, TheRulesOfTheLogsContest) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("ok.edi"));
    // From JO70AA: 2 points in its own square, 3 in the ring around, 91 and 112 by km.
    WriteBytes(log, "[REG1TEST;1]\r\nTName=OK Activity\r\nTDate=20260517;20260517\r\n"
                    "PCall=OK1AAA\r\nPWWLo=JO70AA\r\nPBand=144 MHz\r\nPSect=SO\r\n"
                    "CQSOs=2;1\r\nCQSOP=5\r\n[Remarks]\r\n[QSORecords;2]\r\n"
                    "260517;0800;OK2BBB;1;59;001;59;001;;JO70MM;2;;N;;\r\n"
                    "260517;0930;OK1CCC;1;59;002;59;001;;JO71AA;3;;N;;\r\n");
    const QString ok = QStringLiteral("Règles : OK Activity Contest");
    // No --rules here: the TName of the log selects the rules. The points written, 2 and 3, are
    // what those rules give, so no difference is reported.
    const Outcome named = RunStats(CheckArgs({log}));
    EXPECT_TRUE(named.out.contains(ok.toUtf8())) << named.out.toStdString();
    EXPECT_FALSE(named.out.contains("[qso.points.differs]")) << named.out.toStdString();
    // The same log under rules that score by distance: 91 and 112 points are worked out against
    // the 2 and 3 written. --rules wins over the contest named in the log.
    const Outcome iaru =
        RunStats(CheckArgs({QStringLiteral("--rules"), QStringLiteral("iaru-r1-vhf"), log}));
    EXPECT_TRUE(iaru.out.contains("[qso.points.differs]")) << iaru.out.toStdString();
    // The IARU period from TDate's first day holds neither QSO; the one from the day before
    // holds both, so they are judged in it.
    EXPECT_FALSE(iaru.out.contains("[qso.period.outside]")) << iaru.out.toStdString();
    const Outcome json = RunStats({QStringLiteral("stats"), QStringLiteral("--json"), log});
    EXPECT_EQ(json.exitCode, 0) << json.err.toStdString();
    const QJsonObject stats = JsonLines(json.out).value(0);
    EXPECT_EQ(stats.value(QStringLiteral("rules")).toString(),
              QStringLiteral("OK Activity Contest"));
    // The sum of the two QSOs under the rules that name the contest, 2 + 3. Scoring by distance
    // would give 91 + 112 = 203.
    EXPECT_EQ(stats.value(QStringLiteral("statistics"))
                  .toObject()
                  .value(QStringLiteral("points"))
                  .toInt(),
              5)
        << json.out.toStdString();
    // When no rules name the contest and none are given, the member is left out altogether, not
    // written as null.
    const Outcome plain =
        RunStats(CheckArgs({QStringLiteral("--json"), Fixture("check-clean.edi")}));
    EXPECT_FALSE(ParseOne(plain.out).contains(QStringLiteral("rules"))) << plain.out.toStdString();
    // An unknown name of rules is a usage error for both commands, refused before a report is
    // written. It does not fall back on the rules that the log itself names.
    for (const char* command : {"check", "stats"}) {
        const Outcome wrong = RunStats({QString::fromUtf8(command), QStringLiteral("--rules"),
                                        QStringLiteral("nulle-part"), log});
        EXPECT_EQ(wrong.exitCode, 2) << command;
        EXPECT_TRUE(wrong.err.contains("règles inconnues « nulle-part »"))
            << wrong.err.toStdString();
        EXPECT_TRUE(wrong.out.isEmpty()) << command;
    }
}

// A log of the activity contest with a QSO after the period: its claims, made without it, are
// what the check works out, and the statistics leave it out and say so.
TEST(TorvixStatsCheck, AQsoOutsideThePeriodDoesNotCount) {
    const QString log = Fixture("ok-activity-144.edi");
    const Outcome check = RunStats({QStringLiteral("check"), log}); // the shipped country file
    EXPECT_TRUE(check.out.contains("[qso.period.outside]")) << check.out.toStdString();
    // The claims were made without the late QSO. If the check counted it, the claimed QSOs or
    // points would differ and a finding of this family would appear.
    EXPECT_FALSE(check.out.contains("[claim.")) << check.out.toStdString();
    EXPECT_TRUE(check.out.contains("Bilan : 1 erreur(s), 0 avertissement(s)"))
        << check.out.toStdString();
    const Outcome text = RunStats({QStringLiteral("stats"), log});
    // The one QSO outside the period has a count of its own and is not among the duplicates or the
    // invalid lines. The 9 points are those of the 3 QSOs counted.
    EXPECT_TRUE(text.out.contains("QSO comptés : 3 (doublons écartés : 0, lignes invalides "
                                  "écartées : 0, hors période : 1)   Points : 9\n"))
        << text.out.toStdString();
    for (const char* file : {"ok-activity-144.edi", "check-clean.edi"}) {
        const Outcome json =
            RunStats({QStringLiteral("stats"), QStringLiteral("--json"), Fixture(file)});
        const QJsonObject figures = ParseOne(json.out)[QStringLiteral("statistics")].toObject();
        // Said only when the rules' period leaves lines out.
        EXPECT_EQ(figures.value(QStringLiteral("outOfPeriod")).toInt(-1),
                  std::string_view(file) == "check-clean.edi" ? -1 : 1)
            << json.out.toStdString();
    }
}

// `check` and `stats` count the same lines: the checker's verdict on each line is the one both
// read, so the QSOs, points and squares the check works out are the statistics' own.
TEST(TorvixStatsCheck, CheckAndStatsCountTheSameLines) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray head = "[REG1TEST;1]\r\nTDate=20250906;20250906\r\nPCall=F6KXX\r\n"
                            "PWWLo=JN18DQ\r\nPBand=144 MHz\r\nPSect=SINGLE\r\n[Remarks]\r\n";
    struct Inline {
        const char* name;
        QByteArray lines;
    };
    // Each log has lines that two readers could count differently: one call with and without /P,
    // two lines of one call both marked as duplicates, an empty call and the station's own call,
    // and dates of eight digits.
    const Inline inlines[] = {
        {"portable.edi", "250906;1400;F1ABC/P;1;59;001;59;001;;JN18EQ;7;;;;\r\n"
                         "250906;1401;F1ABC;1;59;002;59;002;;JN18EQ;7;;;;\r\n"
                         "250906;1402;F1ABD;1;59;003;59;003;;JO20XA;305;;;;\r\n"},
        {"marked-first.edi", "250906;1400;F1ABC;1;59;001;59;001;;JN18EQ;0;;;;D\r\n"
                             "250906;1401;F1ABC;1;59;002;59;002;;JN18EQ;0;;;;D\r\n"
                             "250906;1402;F1ABD;1;59;003;59;003;;JO20XA;305;;;;\r\n"},
        {"empty-and-own.edi", "250906;1400;;1;59;001;59;001;;JN18EQ;7;;;;\r\n"
                              "250906;1401;F6KXX/P;1;59;002;59;002;;JN18EQ;7;;;;\r\n"
                              "250906;1402;F1ABD;1;59;003;59;003;;JO20XA;305;;;;\r\n"},
        {"long-dates.edi", "20250906;1400;F1ABC;1;59;001;59;001;;JN18EQ;7;;;;\r\n"
                           "250906;1402;F1ABD;1;59;003;59;003;;JO20XA;305;;;;\r\n"},
    };
    QStringList files;
    for (const Inline& log : inlines) {
        const QString path = dir.filePath(QString::fromUtf8(log.name));
        // The number of records declared is taken from the newlines, so each record above must end
        // with one. Otherwise the declared count would be wrong and the log would test something
        // else.
        WriteBytes(path, head + "[QSORecords;" + QByteArray::number(log.lines.count('\n')) +
                             "]\r\n" + log.lines);
        files.push_back(path);
    }
    for (const char* fixture :
         {"check-clean.edi", "check-qso-duplicate-not-duplicate.edi",
          "check-qso-duplicate-unmarked.edi", "check-qso-call-error.edi",
          "check-qso-call-invalid.edi", "check-qso-call-own.edi", "ok-activity-144.edi"}) {
        files.push_back(Fixture(fixture));
    }
    for (const QString& file : files) {
        const Outcome check = RunStats(CheckArgs({QStringLiteral("--json"), file}));
        const QJsonObject claims = ParseOne(check.out)[QStringLiteral("claims")].toObject();
        // The same country file as CheckArgs gives to check, so a difference between the commands
        // cannot come from their reference data.
        const Outcome stats = RunStats({QStringLiteral("stats"), QStringLiteral("--cty"),
                                        Fixture("ref-cty.dat"), QStringLiteral("--json"), file});
        const QJsonObject figures = ParseOne(stats.out)[QStringLiteral("statistics")].toObject();
        // The two commands name the figures differently: the claim's "computed" value is compared
        // with "counted", "points" and the "count" inside "squares".
        const auto computed = [&](const char* claim) {
            return claims[QString::fromUtf8(claim)].toObject()[QStringLiteral("computed")].toInt();
        };
        const std::string name = file.toStdString();
        EXPECT_EQ(computed("qsos"), figures[QStringLiteral("counted")].toInt()) << name;
        EXPECT_EQ(computed("points"), figures[QStringLiteral("points")].toInt()) << name;
        EXPECT_EQ(computed("squares"),
                  figures[QStringLiteral("squares")].toObject()[QStringLiteral("count")].toInt())
            << name;
    }
}

TEST(TorvixStatsCheck, ExitStatusSaysWhetherSomeLogHasAnError) {
    struct Case {
        QStringList files;
        int exitCode;
        const char* inStdout;
        const char* inStderr;
    };
    // The cases rank the statuses. Warnings alone give 0, as with the points claim that differs.
    // An error found in a log gives 3. A log that could not be read or is not EDI gives 1, which
    // wins over 3 when both occur in one run.
    const Case cases[] = {
        {{Fixture("check-clean.edi")}, 0, "Bilan : 0 erreur(s), 0 avertissement(s), 0 note(s)", ""},
        {{Fixture("check-qso-time-invalid.edi")},
         3,
         "erreur ligne 31, champ 2 (heure) [qso.time.invalid] : Heure « 2460 »",
         ""},
        {{Fixture("check-claim-points-differs.edi")}, 0, "[claim.points.differs]", ""},
        {{Fixture("absent.edi")}, 1, "Non contrôlé", "absent.edi : lecture impossible"},
        {{Fixture("check-qso-time-invalid.edi"), Fixture("absent.edi")},
         1,
         "[qso.time.invalid]",
         "No such file or directory"},
        {{Fixture("ref-master.scp")}, 1, "", "ref-master.scp : pas un journal EDI"},
    };
    for (const Case& c : cases) {
        const Outcome run = RunStats(CheckArgs(c.files));
        EXPECT_EQ(run.exitCode, c.exitCode) << c.files.join(u' ').toStdString();
        // An empty string is contained in any output, so a case that leaves a column empty does
        // not test that stream.
        EXPECT_TRUE(run.out.contains(c.inStdout)) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains(c.inStderr)) << run.err.toStdString();
    }
}

TEST(TorvixStatsCheck, JsonHasOneObjectPerLogWithItsHeaderAsRead) {
    const Outcome run = RunStats(CheckArgs({QStringLiteral("--json"), Fixture("check-clean.edi"),
                                            Fixture("check-header-key-repeated.edi")}));
    // The repeated key in the second log is reported, yet the run ends with 0, so it does not
    // count as an error.
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QList<QJsonObject> logs = JsonLines(run.out);
    ASSERT_EQ(logs.size(), 2);
    const QJsonObject clean = logs[0];
    EXPECT_TRUE(clean[QStringLiteral("error")].isNull());
    EXPECT_EQ(clean[QStringLiteral("encoding")][QStringLiteral("name")].toString(),
              QStringLiteral("UTF-8"));
    // The band is given by the program's own name for it, not copied from the log: the header read
    // below still says 144 MHz.
    EXPECT_EQ(clean[QStringLiteral("band")].toString(), QStringLiteral("145 MHz"));
    const QJsonObject header = clean[QStringLiteral("header")].toObject();
    EXPECT_EQ(header.size(), 26); // every key line of the header, lines 2 to 27
    EXPECT_EQ(header[QStringLiteral("PBand")].toString(), QStringLiteral("144 MHz"));
    EXPECT_EQ(header[QStringLiteral("PExch")].toString(), QString());
    const QJsonObject claims = clean[QStringLiteral("claims")].toObject();
    EXPECT_EQ(claims[QStringLiteral("points")][QStringLiteral("computed")].toInt(), 2200);
    EXPECT_EQ(claims[QStringLiteral("countries")][QStringLiteral("computed")].toInt(), 5);
    EXPECT_EQ(clean[QStringLiteral("report")][QStringLiteral("findings")].toArray().size(), 0);

    // A repeated key keeps its first value, as the header readers do; the report says so.
    const QJsonObject repeated = logs[1];
    EXPECT_EQ(repeated[QStringLiteral("header")][QStringLiteral("PCall")].toString(),
              QStringLiteral("F6KXX"));
    const QJsonArray findings =
        repeated[QStringLiteral("report")][QStringLiteral("findings")].toArray();
    // The repeated key must give this finding and no other. It points to its place by line and by
    // key, so a reader can go straight to it.
    ASSERT_EQ(findings.size(), 1);
    EXPECT_EQ(findings[0][QStringLiteral("code")].toString(),
              QStringLiteral("header.key.repeated"));
    EXPECT_EQ(findings[0][QStringLiteral("line")].toInt(), 12);
    EXPECT_EQ(findings[0][QStringLiteral("field")].toString(), QStringLiteral("PCall"));
}

TEST(TorvixStatsCheck, FolderGivesItsEdiFilesInAnyCaseAndReportsTheOthers) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("sub")));
    // The four files cover the choice made in a folder: an extension in capitals, one in mixed
    // case inside a subfolder, another extension that is passed over, and an empty .edi file that
    // is taken and then refused.
    WriteBytes(dir.filePath(QStringLiteral("A.EDI")), FixtureBytes("check-clean.edi"));
    WriteBytes(dir.filePath(QStringLiteral("sub/b.Edi")),
               FixtureBytes("check-qso-date-invalid.edi"));
    WriteBytes(dir.filePath(QStringLiteral("notes.txt")), "not a log");
    WriteBytes(dir.filePath(QStringLiteral("vide.edi")), "");
    const Outcome run = RunStats(CheckArgs({QStringLiteral("--csv"), dir.path()}));
    // The empty file decides the status. The invalid date in sub/b.Edi would give 3 by itself, but
    // a file that is not a log gives 1, which ranks higher.
    EXPECT_EQ(run.exitCode, 1);
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    // The title line and one row for each .edi file. A file that could not be judged keeps its
    // row, so no file drops out of the table unnoticed.
    ASSERT_EQ(lines.size(), 4) << run.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("fichier,indicatif,bande,section,qso_declares,qso_calcules,"));
    // Claimed and computed figures stand in pairs: 6 and 6 QSOs, 5 and 5 squares, 2200 and 2200
    // points, then the two best DX. The errors, warnings and notes follow, and the last field,
    // empty here, is for the reason a file was not judged. The best DX joins its parts with
    // semicolons to stay in one field.
    EXPECT_EQ(lines[1], QDir(dir.path()).absoluteFilePath(QStringLiteral("A.EDI")).toUtf8() +
                            ",F6KXX,145 MHz,SINGLE-OP,6,6,5,5,2200,2200,OE/DL8MEK/P;JN88EE;1038,"
                            "OE/DL8MEK/P;JN88EE;1038,0,0,0,");
    EXPECT_TRUE(lines[2].endsWith("sub/b.Edi,F6KXX,145 MHz,SINGLE-OP,6,6,5,5,2200,2200,"
                                  "OE/DL8MEK/P;JN88EE;1038,OE/DL8MEK/P;JN88EE;1038,1,0,0,"))
        << lines[2].toStdString();
    // The row of the refused file has its name and the reason, with the fields between them left
    // empty, so the columns still line up.
    EXPECT_TRUE(lines[3].contains("vide.edi,,,,,,,,,,,,,,,pas un journal EDI"))
        << lines[3].toStdString();
    EXPECT_TRUE(run.err.contains("vide.edi : pas un journal EDI")) << run.err.toStdString();
    EXPECT_FALSE(run.out.contains("notes.txt"));
}

// check and stats walk folders as contest does: a link to a folder outside those named is reported
// (kind "link") and skipped, and more files than --max-logs allows stop before any is read.
TEST(TorvixStatsCheck, LinksOutsideAndTooManyFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("logs")) &&
                QDir(dir.path()).mkpath(QStringLiteral("dehors")));
    const QString logs = dir.filePath(QStringLiteral("logs"));
    WriteBytes(logs + QStringLiteral("/a.edi"), FixtureBytes("check-clean.edi"));
    WriteBytes(dir.filePath(QStringLiteral("dehors/b.edi")), FixtureBytes("check-clean.edi"));
    // The link lies inside the folder named on the command line and leads to its neighbour
    // "dehors", which was not named. Following it would bring in b.edi.
    ASSERT_TRUE(
        QFile::link(dir.filePath(QStringLiteral("dehors")), logs + QStringLiteral("/racine")));
    // Both commands use the same folders, so each pass adds sub/c.edi for the limit and removes it
    // at the end. The next pass then starts from the one log again.
    for (const char* command : {"check", "stats"}) {
        const Outcome run = RunStats({QString::fromUtf8(command), QStringLiteral("--json"), logs});
        EXPECT_EQ(run.exitCode, 1) << command;
        EXPECT_FALSE(run.out.contains("dehors/b.edi")) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains("\"link\"")) << command << run.out.toStdString();
        EXPECT_TRUE(run.err.contains("racine : lien symbolique vers un dossier hors des dossiers"))
            << run.err.toStdString();

        ASSERT_TRUE(QDir(logs).mkpath(QStringLiteral("sub")));
        WriteBytes(logs + QStringLiteral("/sub/c.edi"), FixtureBytes("check-clean.edi"));
        // Two logs, a.edi and sub/c.edi, against a limit of 1. The run stops as a usage error with
        // nothing on standard output, so no partial result can be taken for a full one.
        const Outcome bounded = RunStats(
            {QString::fromUtf8(command), QStringLiteral("--max-logs"), QStringLiteral("1"), logs});
        EXPECT_EQ(bounded.exitCode, 2) << command;
        EXPECT_TRUE(bounded.out.isEmpty()) << bounded.out.toStdString();
        EXPECT_TRUE(bounded.err.contains("plus de 1 fichiers")) << bounded.err.toStdString();
        // The limit is inclusive: with 2 allowed, both logs are read. The link that was skipped
        // does not use up a place.
        const Outcome allowed = RunStats({QString::fromUtf8(command), QStringLiteral("--max-logs"),
                                          QStringLiteral("2"), QStringLiteral("--csv"), logs});
        EXPECT_TRUE(allowed.out.contains("sub/c.edi")) << allowed.out.toStdString();
        QFile::remove(logs + QStringLiteral("/sub/c.edi"));
    }
}

TEST(TorvixStats, StandardInputIsNamedDash) {
    const QByteArray log = FixtureBytes("log-crlf.edi");
    // The language and the empty working folder repeat RunStats's defaults. They are written out
    // only to reach the last parameter, the bytes for standard input.
    const Outcome panels = RunStats({QStringLiteral("--json"), QStringLiteral("-")},
                                    QStringLiteral("C.UTF-8"), {}, log);
    EXPECT_EQ(panels.exitCode, 0) << panels.err.toStdString();
    const QJsonObject o = ParseOne(panels.out);
    EXPECT_EQ(Strings(o[QStringLiteral("info")]).value(0), QStringLiteral("-"));
    // Item 4 is the blank line after the four squares, so the total is item 5.
    EXPECT_EQ(Strings(o[QStringLiteral("squares")]).value(5), QStringLiteral("Total : 4"));

    const Outcome check = RunStats(CheckArgs({QStringLiteral("--csv"), QStringLiteral("-")}),
                                   QStringLiteral("C.UTF-8"), {}, FixtureBytes("check-clean.edi"));
    EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
    // The newline before the dash ties the name to the start of a row, where the file's path would
    // stand.
    EXPECT_TRUE(check.out.contains("\n-,F6KXX,145 MHz,")) << check.out.toStdString();
}

// A regular file is read through its mapping, standard input whole: both give the same reports,
// but for the file's name, on the logs whose bytes make the reading delicate (8-bit text, a
// byte-order mark, odd line ends, a Ctrl-Z with lines after it, a line over 64 KiB).
TEST(TorvixStats, AFileAndTheSameBytesOnStandardInputGiveTheSameReports) {
    QTemporaryDir dir;
    // One valid record serves all three logs below, so they differ only in the bytes around it.
    const QByteArray qso = "260606;1000;F1AB;1;59;001;59;002;;JO20XA;300;;N;;";
    // The three logs use CRLF, a lone CR and a lone LF in turn. The Ctrl-Z one has a second header
    // after the mark. The long one adds a line of more than 70000 bytes, past the 65536 of 64 KiB,
    // that ends in 8-bit characters.
    const struct {
        const char* name;
        QByteArray bytes;
    } logs[] = {
        {"czech.edi", "[REG1TEST;1]\r\nPCall=OK1KHL\r\nPAdr1=Radho\x9At\xECm u Fren\x9At\xE1tu\r\n"
                      "[QSORecords;1]\r\n" +
                          qso + "\r\n"},
        {"ctrl-z.edi", "[REG1TEST;1]\rPWWLo=JN18DQ\r[QSORecords;2]\r" + qso + "\r" + qso +
                           "\x1A\r[REG1TEST;1]\rPCall=F9ZZZ\r"},
        {"long-line.edi", "[REG1TEST;1]\nPWWLo=JN18DQ\n[QSORecords;2]\n" + qso + "\n" +
                              QByteArray(70000, 'x') + "\xE9t\xE9;\n"},
    };
    QStringList paths;
    // Item i holds the bytes of item i of paths. The loop below relies on it, so the two lists
    // must be filled together and in the same order.
    QList<QByteArray> contents;
    for (const auto& log : logs) {
        paths << dir.filePath(QString::fromUtf8(log.name));
        WriteBytes(paths.back(), log.bytes);
        contents << log.bytes;
    }
    for (const char* fixture : {"check-file-bom.edi", "check-file-line-end.edi",
                                "check-file-characters.edi", "check-clean.edi"}) {
        paths << QDir::cleanPath(Fixture(fixture)); // as the reports show it
        contents << FixtureBytes(fixture);
    }
    // The three forms of check's report and the JSON of stats, because each form writes the file's
    // name in a different place.
    const QList<QStringList> commands = {CheckArgs({QStringLiteral("--json")}),
                                         CheckArgs({QStringLiteral("--csv")}),
                                         CheckArgs({}),
                                         {QStringLiteral("stats"), QStringLiteral("--json")}};
    for (qsizetype i = 0; i < paths.size(); ++i) {
        for (const QStringList& command : commands) {
            const std::string what = (command.join(u' ') + u' ' + paths[i]).toStdString();
            const Outcome file = RunStats(command + QStringList{paths[i]});
            const Outcome input = RunStats(command + QStringList{QStringLiteral("-")},
                                           QStringLiteral("C.UTF-8"), {}, contents[i]);
            EXPECT_EQ(file.exitCode, input.exitCode) << what;
            // Without this, two runs that both printed nothing would compare equal and pass.
            ASSERT_FALSE(file.out.isEmpty()) << what;
            QByteArray named = input.out;
            // Puts the path where the run on standard input wrote a dash: the quoted string of the
            // JSON, the heading of the text and the start of a CSV row. The dash is matched with
            // what surrounds it, so that other dashes in the report are not touched.
            named.replace("\"-\"", "\"" + paths[i].toUtf8() + "\"")
                .replace("=== - ===", "=== " + paths[i].toUtf8() + " ===")
                .replace("\n-,", "\n" + paths[i].toUtf8() + ",");
            EXPECT_EQ(file.out.toStdString(), named.toStdString()) << what;
        }
    }
}

TEST(TorvixStats, TextInTheLogsCodePageOrTheOneGiven) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("czech.edi"));
    // Only the byte EC tells the two code pages apart here: it is ě in windows-1250 and ì in
    // windows-1252. The bytes 9A and E1 are š and á in both.
    WriteBytes(path, "[REG1TEST;1]\r\nPAdr1=Radho\x9At\xECm u Fren\x9At\xE1tu, Beskydy\r\n"
                     "[QSORecords;0]\r\n");
    const auto place = [&](const QStringList& options) {
        const Outcome run = RunStats(options + QStringList{QStringLiteral("--json"), path});
        return Strings(ParseOne(run.out)[QStringLiteral("info")]).value(6);
    };
    // Without an option the code page is worked out from the text, and --encoding overrides that
    // even when the result is a wrong letter. The panel's line ends with a blank, which the header
    // value in check's JSON, further down, does not have.
    EXPECT_EQ(place({}), QStringLiteral("Lieu   : Radhoštěm u Frenštátu, Beskydy "));
    EXPECT_EQ(place({QStringLiteral("--encoding"), QStringLiteral("windows-1252")}),
              QStringLiteral("Lieu   : Radhoštìm u Frenštátu, Beskydy "));

    const Outcome check = RunStats(CheckArgs({QStringLiteral("--json"), path}));
    const QJsonObject o = JsonLines(check.out).value(0);
    EXPECT_EQ(o[QStringLiteral("encoding")][QStringLiteral("name")].toString(),
              QStringLiteral("windows-1250"));
    // The report says how the code page was found as well as which one it is, so a reader can tell
    // a deduction from a choice.
    EXPECT_EQ(o[QStringLiteral("encoding")][QStringLiteral("source")].toString(),
              QStringLiteral("detected"));
    EXPECT_EQ(o[QStringLiteral("header")][QStringLiteral("PAdr1")].toString(),
              QStringLiteral("Radhoštěm u Frenštátu, Beskydy"));
}

TEST(TorvixStats, LoadErrorsNameTheFileAndTheSystemsReason) {
    const Outcome run = RunStats({Fixture("absent.edi")});
    EXPECT_EQ(run.exitCode, 1);
    // The message shows three things in order: the file, the general error also given in the JSON,
    // and in brackets the system call that failed with the system's own reason.
    EXPECT_TRUE(run.err.contains("absent.edi : Erreur d'E-S fichier. (open "))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("No such file or directory")) << run.err.toStdString();
}

TEST(TorvixStats, EveryClaimOfTheClaimsCheckReadTheSameWay) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("claims.edi"));
    // The record has only a call, a locator and points, and each claim in the header is 1, 1 and
    // 7. The claims check still counts it, with no date, time or report.
    WriteBytes(path, "[REG1TEST;1]\r\nPWWLo=JN18DQ\r\nCQSOs=1\r\nCWWLs=1\r\nCQSOP=7\r\n"
                     "[QSORecords;1]\r\n;;F1AAA;;;;;;;JN18EQ;7;;;;\r\n");
    const QStringList lines = QString::fromUtf8(RunStats({path}).out).split(u'\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("  QSO : 1 / 1")));
    EXPECT_TRUE(lines.contains(QStringLiteral("  Carrés : 1 / 1")));
    EXPECT_TRUE(lines.contains(QStringLiteral("  Points : 7 / 7")));
    // The claims check reads CQSOs=1 as one QSO, while this line of the panel stays empty for the
    // same header. The two readings are separate, and a change to one must not alter the other.
    EXPECT_TRUE(lines.contains(QStringLiteral("Qso Valides : "))); // the panel keeps its shaping
}

// The default command's claims are the checker's, written by the same writer: on a log under a
// mistyped identifier, with padded fields, without CQSOs, the two commands say the same.
TEST(TorvixStats, TheDefaultCommandsClaimsAreTheCheckers) {
    QTemporaryDir dir;
    // Returns the path, so that the logs can be written inside the list below. dir must live until
    // the end of the test, since its destructor deletes the files.
    const auto write = [&dir](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        WriteBytes(path, bytes);
        return path;
    };
    const QStringList files = {
        Fixture("log-check.edi"),
        Fixture("ok-activity-144.edi"), // judged by the rules naming its contest
        write("regitest.edi", "[REGITEST;1]\r\nPWWLo=JN18DQ\r\nCQSOs=1;1\r\n[QSORecords;1]\r\n"
                              "250906;1402;DL1ABC;1;59;001;59;012;;JO30OA;386;;N;N;\r\n"),
        write("padded.edi", "[REG1TEST;1]\r\nPWWLo= JN18DQ \r\nCQSOP=386\r\n[QSORecords;1]\r\n"
                            "250906;1402; DL1ABC ;1;59;001;59;012;; JO30OA ;386;;N;N;\r\n"),
        write("noclaims.edi", "[REG1TEST;1]\r\nPWWLo=JN18DQ\r\n[QSORecords;0]\r\n"),
    };
    for (const QString& file : files) {
        // Neither run is given a country file or rules, so both commands start from the same
        // defaults and the comparison is of their results alone.
        const QJsonObject panels = ParseOne(RunStats({QStringLiteral("--json"), file}).out);
        const QJsonObject checked =
            ParseOne(RunStats({QStringLiteral("check"), QStringLiteral("--json"), file}).out);
        const QJsonObject check = panels[QStringLiteral("check")].toObject();
        // The whole object is compared, not chosen figures, so a claim added to one command and
        // not to the other also fails.
        EXPECT_EQ(check[QStringLiteral("claims")], checked[QStringLiteral("claims")])
            << file.toStdString();
        EXPECT_EQ(check[QStringLiteral("bestDx")], checked[QStringLiteral("bestDx")])
            << file.toStdString();
        // The same count stands at two depths: directly in the default command's summary, but
        // inside "report" in the output of check.
        EXPECT_EQ(check[QStringLiteral("errors")],
                  checked[QStringLiteral("report")][QStringLiteral("errors")])
            << file.toStdString();
    }
}

// A run never succeeds on nothing: a folder without a log is said and fails, a mistyped
// subcommand is a usage error, and a file of that name is still read as a log.
TEST(TorvixStats, NeverSucceedsOnNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("vide")));
    const QString empty = dir.filePath(QStringLiteral("vide"));
    struct Case {
        QStringList args;
        int exitCode;
        const char* said; // on standard error
    };
    // Status 1 says that the command was understood but found no log. Status 2 says that the first
    // word is neither a subcommand nor a file, and the message then offers the nearest subcommand.
    const Case cases[] = {
        {{QStringLiteral("check"), empty}, 1, "vide : aucun fichier .edi dans ce dossier"},
        {{QStringLiteral("check"), QStringLiteral("--json"), empty}, 1, "aucun fichier .edi"},
        {{QStringLiteral("stats"), empty}, 1, "vide : aucun fichier .edi dans ce dossier"},
        {{QStringLiteral("contest"), empty}, 1, "aucun journal à juger"},
        {{QStringLiteral("chek"), empty}, 2, "sous-commande inconnue « chek » ; « check » ?"},
        {{QStringLiteral("stat"), empty}, 2, "sous-commande inconnue « stat » ; « stats » ?"},
        {{QStringLiteral("contets"), empty}, 2, "« contest » ?"},
    };
    for (const Case& c : cases) {
        // The run takes place in the temporary folder, where no file has these names yet. That
        // matters because a first word that names an existing file is read as a log. The copy
        // named "chek" is therefore made only after this loop.
        const Outcome run = RunStats(c.args, QStringLiteral("C.UTF-8"), dir.path());
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.said)) << run.err.toStdString();
    }
    // A log named like a mistyped subcommand is a log.
    QFile::copy(Fixture("log-check.edi"), dir.filePath(QStringLiteral("chek")));
    // The same word that gave status 2 above now gives 0, and the only change is that the file
    // exists.
    const Outcome log = RunStats({QStringLiteral("chek")}, QStringLiteral("C.UTF-8"), dir.path());
    EXPECT_EQ(log.exitCode, 0) << log.err.toStdString();
    EXPECT_TRUE(log.out.contains("Call : F6KXX"));
}

TEST(TorvixStatsFromAdif, SaysWhatItReadOddlyOnlyWhenItHappened) {
    QTemporaryDir dir;
    struct Case {
        const char* fixture;
        const char* said; // on standard error; nothing about the other fact
        const char* notSaid;
    };
    // The two cases are checked crosswise: each fixture has one oddity, its message must appear,
    // and a word from the other message must not. A program that always printed both would fail.
    const Case cases[] = {
        {"adif-form-garbage.adi", "1 champ après le dernier <EOR> laissé de côté", "octets"},
        {"adif-form-utf8-bytes.adi", "3 champs dont la longueur compte des octets", "<EOR>"},
    };
    for (const Case& c : cases) {
        const Outcome run = RunStats({QStringLiteral("from-adif"), Fixture(c.fixture),
                                      QStringLiteral("--call"), QStringLiteral("F1ABC"),
                                      QStringLiteral("-o"), dir.filePath(QStringLiteral("x.edi"))});
        EXPECT_TRUE(run.err.contains(c.said)) << c.fixture << ": " << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(c.notSaid)) << c.fixture << ": " << run.err.toStdString();
    }
}

// Three logs: two bands of F6KXX in one contest, and another station's.
QStringList StationLogs(const QTemporaryDir& dir) {
    // The log's number of records is passed by hand and goes into the [QSORecords] line, so it
    // must be changed with the lines. The station's locator and the dates are the same in all
    // three logs.
    const auto log = [&dir](const char* name, const char* call, const char* band,
                            const QByteArray& lines, int count) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        WriteBytes(path, QByteArray("[REG1TEST;1]\r\nTDate=20250906;20250907\r\nPCall=") + call +
                             "\r\nPWWLo=JN18DQ\r\nPBand=" + band +
                             "\r\nPSect=SINGLE\r\n"
                             "[Remarks]\r\n[QSORecords;" +
                             QByteArray::number(count) + "]\r\n" + lines);
        return path;
    };
    // The three logs cover the grouping. The second writes the call in small letters and still
    // belongs to F6KXX. The third line of the first is marked D with 0 points and is a duplicate.
    // DL0XX has one band only, so it gets no table of bands.
    return {log("f6kxx-144.edi", "F6KXX", "144 MHz",
                "250906;1400;DL1ABC;1;59;001;59;014;;JO30OA;386;;N;N;\r\n"
                "250906;1412;F1AAA;2;59;002;59;021;;JN18EQ;7;;N;N;\r\n"
                "250906;1415;F1AAA;2;59;003;59;022;;JN18EQ;0;;;;D\r\n",
                3),
            log("f6kxx-432.edi", "f6kxx", "432 MHz",
                "250906;1500;ON4XX;1;59;001;59;033;;JO20XA;305;;N;N;\r\n"
                "250906;1600;OE/DL8MEK/P;1;59;002;59;105;;JN88EE;1039;;N;N;\r\n",
                2),
            log("dl0xx-144.edi", "DL0XX", "144 MHz",
                "250906;1400;F1AAA;1;59;001;59;014;;JN18EQ;7;;N;N;\r\n", 1)};
}

TEST(TorvixStatsStats, SeveralBandsOfOneStationInJson) {
    QTemporaryDir dir;
    QStringList args = {QStringLiteral("stats"), QStringLiteral("--json"), QStringLiteral("--cty"),
                        Fixture("ref-cty.dat")};
    args += StationLogs(dir);
    const Outcome run = RunStats(args);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QList<QJsonObject> objects = JsonLines(run.out);
    // DL0XX adds no object of its own beyond its log's, because a station's summary is made only
    // when it has several bands.
    ASSERT_EQ(objects.size(), 4); // three logs, then the station of two bands
    EXPECT_EQ(objects[0][QStringLiteral("call")].toString(), QStringLiteral("F6KXX"));
    EXPECT_EQ(objects[0][QStringLiteral("band")].toString(), QStringLiteral("145 MHz"));
    const QJsonObject first = objects[0][QStringLiteral("statistics")].toObject();
    // Three lines less the one marked as a duplicate. The two that remain have different mode
    // codes, hence two modes below.
    EXPECT_EQ(first[QStringLiteral("counted")].toInt(), 2);
    EXPECT_EQ(first[QStringLiteral("duplicates")].toInt(), 1);
    EXPECT_EQ(first[QStringLiteral("modes")].toArray().size(), 2);

    const QJsonObject station = objects[3];
    EXPECT_EQ(station[QStringLiteral("station")].toString(), QStringLiteral("F6KXX"));
    EXPECT_EQ(station[QStringLiteral("date")].toString(), QStringLiteral("20250906"));
    const QJsonArray bands = station[QStringLiteral("bands")].toArray();
    ASSERT_EQ(bands.size(), 2);
    // As with 145 MHz for a log that says 144 MHz, the band has the program's name and not the 432
    // MHz written in the log.
    EXPECT_EQ(bands[1][QStringLiteral("band")].toString(), QStringLiteral("435 MHz"));
    EXPECT_EQ(bands[1][QStringLiteral("points")].toInt(), 305 + 1039);
    const QJsonObject total = station[QStringLiteral("total")].toObject();
    EXPECT_EQ(total[QStringLiteral("counted")].toInt(), 4);
    EXPECT_EQ(total[QStringLiteral("duplicates")].toInt(), 1);
    // 1737 in all, the figure that the text and CSV tests look for as well. The duplicate adds
    // nothing.
    EXPECT_EQ(total[QStringLiteral("points")].toInt(), 386 + 7 + 305 + 1039);
    EXPECT_EQ(total[QStringLiteral("squares")].toInt(), 4);   // each band's own, added
    EXPECT_EQ(total[QStringLiteral("countries")].toInt(), 4); // DL, F, ON, OE
    EXPECT_EQ(total[QStringLiteral("bestDx")][QStringLiteral("call")].toString(),
              QStringLiteral("OE/DL8MEK/P"));
}

TEST(TorvixStatsStats, SeveralBandsInTextAndCsv) {
    QTemporaryDir dir;
    const QStringList logs = StationLogs(dir);
    const Outcome text = RunStats(QStringList{QStringLiteral("stats")} + logs);
    EXPECT_EQ(text.exitCode, 0) << text.err.toStdString();
    const QString out = QString::fromUtf8(text.out);
    for (const char* section :
         {"\nActivité\n", "\nDistances\n", "\nDirections ", "\nCarrés : ", "\nPays : ", "\nModes\n",
          "\n=== F6KXX, concours du 2025-09-06 : 2 bandes ===\n"}) {
        EXPECT_TRUE(out.contains(QString::fromUtf8(section))) << section;
    }
    // Only F6KXX has more than one band, so this heading must appear once. The cut below relies on
    // it.
    EXPECT_EQ(out.count(QStringLiteral(" bandes ===")), 1);
    // Takes what follows the heading: the titles, one row per band in rising frequency, then the
    // total.
    const QStringList rows = out.section(QStringLiteral(" bandes ===\n"), 1).split(u'\n');
    ASSERT_GE(rows.size(), 4);
    // No QSO out of a period: no column for them.
    EXPECT_EQ(rows[0],
              QStringLiteral("Bande           QSO  Doublons  Invalides      Points  km/QSO  "
                             "Carrés  Pays  Activité     Meilleur DX"));
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("145 MHz "))) << rows[1].toStdString();
    EXPECT_TRUE(rows[2].startsWith(QStringLiteral("435 MHz "))) << rows[2].toStdString();
    EXPECT_TRUE(rows[3].startsWith(QStringLiteral("total "))) << rows[3].toStdString();
    EXPECT_TRUE(rows[3].contains(QStringLiteral(" 1737 "))) << rows[3].toStdString();

    const Outcome csv =
        RunStats(QStringList{QStringLiteral("stats"), QStringLiteral("--csv")} + logs);
    EXPECT_EQ(csv.exitCode, 0);
    const QStringList lines = QString::fromUtf8(csv.out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5); // titles, three logs, the station's total
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("fichier,indicatif,bande,qso_comptes,")));
    // The total belongs to no single file, so its first field is empty and "total" stands in the
    // band's place. Then come 4 QSOs counted, 1 duplicate, 0 invalid lines and 1737 points.
    EXPECT_EQ(lines[4].section(u',', 0, 6), QStringLiteral(",F6KXX,total,4,1,0,1737"));
}

// OK1KXX's two bands of the activity contest, judged by the rules naming it: 145 MHz has a QSO
// after the period, 435 MHz none. The station's table has a column for them, and its JSON says
// each row's only when not zero.
TEST(TorvixStatsStats, QsosOutOfThePeriodInTheStationsTable) {
    const QStringList logs{Fixture("ok-activity-144.edi"), Fixture("ok-activity-432.edi")};
    const Outcome text = RunStats(QStringList{QStringLiteral("stats")} + logs);
    EXPECT_EQ(text.exitCode, 0) << text.err.toStdString();
    // Worked out by hand: 4.6, 165.9 and 315.4 km on 145 MHz, 4.6 and 165.9 km on 435 MHz.
    EXPECT_TRUE(text.out.contains(
        "\n=== OK1KXX, concours du 2025-06-15 : 2 bandes ===\n"
        "Bande           QSO  Doublons  Invalides  Hors période      Points  km/QSO  Carrés  Pays"
        "  Activité     Meilleur DX\n"
        "145 MHz           3         0          0             1           9   162.0       3     2"
        "  0 h 00 min   DL1ABC JO50AA 315.4 km\n"
        "435 MHz           2         0          0             0           5    85.3       2     1"
        "  0 h 00 min   OK2BCD JN89AB 165.9 km\n"
        "total             5         0          0             1          14   131.3       5     2"
        "  0 h 00 min   DL1ABC JO50AA 315.4 km\n"))
        << text.out.toStdString();

    const Outcome json =
        RunStats(QStringList{QStringLiteral("stats"), QStringLiteral("--json")} + logs);
    EXPECT_EQ(json.exitCode, 0);
    const QList<QJsonObject> objects = JsonLines(json.out);
    ASSERT_EQ(objects.size(), 3); // two logs, then the station
    const QJsonArray bands = objects[2][QStringLiteral("bands")].toArray();
    ASSERT_EQ(bands.size(), 2);
    EXPECT_EQ(bands[0][QStringLiteral("outOfPeriod")].toInt(), 1);
    EXPECT_FALSE(bands[1].toObject().contains(QStringLiteral("outOfPeriod")));
    EXPECT_EQ(objects[2][QStringLiteral("total")][QStringLiteral("outOfPeriod")].toInt(), 1);
    // The band's row says what its log's statistics say.
    EXPECT_EQ(objects[0][QStringLiteral("statistics")][QStringLiteral("outOfPeriod")].toInt(), 1);
}

// Two logs of F6KXX on one band: the station's totals keep one, as a contest's reading does, and
// name the other with the reason, in the text and in the JSON.
TEST(TorvixStatsStats, OneLogPerBandInAStationsTotals) {
    using namespace Qt::StringLiterals;
    // Same call, band and dates as f6kxx-144.edi, so the second log competes with it. Only the
    // records differ between the cases.
    const QByteArray header = "[REG1TEST;1]\r\nTDate=20250906;20250907\r\nPCall=F6KXX\r\n"
                              "PWWLo=JN18DQ\r\nPBand=144 MHz\r\nPSect=SINGLE\r\n[Remarks]\r\n";
    const QByteArray first = "250906;1400;DL1ABC;1;59;001;59;014;;JO30OA;386;;N;N;\r\n";
    struct Case {
        const char* name;
        const char* file; // the second log of 145 MHz, beside f6kxx-144.edi
        QByteArray bytes; // empty: f6kxx-144.edi's own
        // Whether the log given last on the command line is the one kept. It decides which paths
        // are expected as "kept" and as "file".
        bool keptIsTheNew;
        const char* kind;
        const char* reason;
        int counted; // the station's, 432 MHz's 2 QSOs among them
    };
    // Between different contents, the log with the later last QSO is kept: 14:15 beats 14:00, then
    // 17:00 beats 14:15. That 14:15 is the line marked as a duplicate in f6kxx-144.edi, so such a
    // line still dates the log. Between equal contents, the one given last is kept. In each case 2
    // QSOs count on 145 MHz and 2 on 432 MHz.
    const Case cases[] = {
        {"the same log sent twice",
         "f6kxx-144-bis.edi",
         {},
         true,
         "same-content",
         "même contenu que le journal gardé",
         4},
        {"an earlier send", "f6kxx-144-old.edi", header + "[QSORecords;1]\r\n" + first, false,
         "replaced",
         "envoi remplacé par un envoi plus récent (dernier QSO le 06/09/2025 à 14:00 UTC, contre "
         "dernier QSO le 06/09/2025 à 14:15 UTC dans le journal gardé)",
         4},
        {"a later send", "f6kxx-144-new.edi",
         header + "[QSORecords;2]\r\n" + first +
             "250906;1700;F1AAA;2;59;002;59;021;;JN18EQ;7;;N;N;\r\n",
         true, "replaced",
         "envoi remplacé par un envoi plus récent (dernier QSO le 06/09/2025 à 14:15 UTC, contre "
         "dernier QSO le 06/09/2025 à 17:00 UTC dans le journal gardé)",
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that the second log of one case is not beside those of
        // the next.
        QTemporaryDir dir;
        QStringList logs = StationLogs(dir);
        const QString second = dir.filePath(QString::fromUtf8(c.file));
        if (c.bytes.isEmpty()) {
            QFile::copy(logs[0], second);
        } else {
            WriteBytes(second, c.bytes);
        }
        logs.push_back(second);
        const QString kept = c.keptIsTheNew ? second : logs[0];
        const QString left = c.keptIsTheNew ? logs[0] : second;

        const Outcome json =
            RunStats(QStringList{QStringLiteral("stats"), QStringLiteral("--json")} + logs);
        EXPECT_EQ(json.exitCode, 0) << json.err.toStdString();
        const QList<QJsonObject> objects = JsonLines(json.out);
        // The log left out still gets its own object, since it is dropped from the station's
        // totals only.
        ASSERT_EQ(objects.size(), 5); // four logs, then the station
        const QJsonObject station = objects[4];
        // Two bands and not three rows: the second log of 145 MHz replaces the other or is left
        // out, and is never added to it.
        EXPECT_EQ(station[QStringLiteral("bands")].toArray().size(), 2);
        EXPECT_EQ(station[QStringLiteral("total")][QStringLiteral("counted")].toInt(), c.counted);
        const QJsonArray leftOut = station[QStringLiteral("leftOut")].toArray();
        ASSERT_EQ(leftOut.size(), 1);
        const QJsonObject out = leftOut[0].toObject();
        EXPECT_EQ(out[QStringLiteral("file")].toString(), left);
        EXPECT_EQ(out[QStringLiteral("band")].toString(), QStringLiteral("145 MHz"));
        EXPECT_EQ(out[QStringLiteral("kind")].toString(), QString::fromUtf8(c.kind));
        EXPECT_EQ(out[QStringLiteral("reason")].toString(), QString::fromUtf8(c.reason));
        EXPECT_EQ(out[QStringLiteral("kept")].toString(), kept);

        const Outcome text = RunStats(QStringList{QStringLiteral("stats")} + logs);
        EXPECT_EQ(text.exitCode, 0);
        // The text gives the same facts as the JSON in one line: the log left out, its band, the
        // reason and the log kept. The reason is compared in full in both forms, so they must keep
        // the same wording.
        EXPECT_TRUE(QString::fromUtf8(text.out).contains(
            u"\n1 journal laissé de côté (un seul journal compte par "
            u"bande) :\n  "_s +
            left + u" (145 MHz) : "_s + QString::fromUtf8(c.reason) + u" ; journal gardé : "_s +
            kept + u"\n"_s))
            << text.out.toStdString();
    }
    // Without a second log of a band, nothing is left out.
    QTemporaryDir dir;
    const Outcome plain =
        RunStats(QStringList{QStringLiteral("stats"), QStringLiteral("--json")} + StationLogs(dir));
    const QList<QJsonObject> objects = JsonLines(plain.out);
    ASSERT_EQ(objects.size(), 4);
    EXPECT_TRUE(objects[3][QStringLiteral("leftOut")].toArray().isEmpty());
    // toArray() gives an empty array for a missing member too. This line makes sure that "leftOut"
    // is written even when it is empty.
    EXPECT_TRUE(objects[3].contains(QStringLiteral("leftOut")));
}

TEST(TorvixStatsStats, ExitStatusAndUsage) {
    QTemporaryDir dir;
    const QString notEdi = dir.filePath(QStringLiteral("notes.txt"));
    WriteBytes(notEdi, "rien\n");
    const QStringList logs = StationLogs(dir);
    // One readable log, one missing file and one that is not EDI. The status is 1, yet the good
    // log is still reported, and the objects follow the order of the arguments.
    const Outcome some = RunStats({QStringLiteral("stats"), QStringLiteral("--json"), logs[0],
                                   Fixture("absent.edi"), notEdi});
    EXPECT_EQ(some.exitCode, 1);
    const QList<QJsonObject> objects = JsonLines(some.out);
    ASSERT_EQ(objects.size(), 3);
    EXPECT_EQ(objects[1][QStringLiteral("error")][QStringLiteral("kind")].toString(),
              QStringLiteral("io"));
    EXPECT_EQ(objects[2][QStringLiteral("error")][QStringLiteral("kind")].toString(),
              QStringLiteral("not-edi"));
    // A file that cannot be read is reported twice, in its JSON object and on standard error, so a
    // user who redirects the output still sees it.
    EXPECT_TRUE(some.err.contains("absent.edi : lecture impossible")) << some.err.toStdString();

    // The cases are two output forms at once, an option that belongs to check but not to stats, no
    // file at all, and an option of the subcommands given without one.
    const std::vector<QStringList> usage = {
        {QStringLiteral("stats"), QStringLiteral("--json"), QStringLiteral("--csv"), logs[0]},
        {QStringLiteral("stats"), QStringLiteral("--master-scp"), notEdi, logs[0]},
        {QStringLiteral("stats")},
        {QStringLiteral("--csv"), logs[0]}, // --csv is not the panels'
    };
    for (const QStringList& args : usage) {
        EXPECT_EQ(RunStats(args).exitCode, 2) << args.join(u' ').toStdString();
    }
}

} // namespace
