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

namespace {

struct Outcome {
    int exitCode = -1;
    QByteArray out, err;
};

Outcome RunStats(const QStringList& args, const QString& lang = QStringLiteral("C.UTF-8"),
                 const QString& workDir = {}) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LC_ALL"));
    env.remove(QStringLiteral("LC_NUMERIC"));
    env.insert(QStringLiteral("LANG"), lang);
    process.setProcessEnvironment(env);
    if (!workDir.isEmpty()) {
        process.setWorkingDirectory(workDir);
    }
    process.start(QStringLiteral(TORVIX_STATS_EXE), args);
    EXPECT_TRUE(process.waitForFinished(60000)) << "torvix-stats did not finish";
    return Outcome{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                   process.readAllStandardOutput(), process.readAllStandardError()};
}

QString Fixture(const char* name) {
    return QStringLiteral(TORVIX_TEST_DATA "/") + QString::fromUtf8(name);
}

QStringList Strings(const QJsonValue& array) {
    QStringList out;
    for (const QJsonValue& v : array.toArray()) {
        out.push_back(v.toString());
    }
    return out;
}

QJsonObject ParseOne(const QByteArray& out) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(out, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << out.toStdString();
    return doc.object();
}

TEST(TorvixStats, JsonOfAGoodLog) {
    const QString path = QDir::cleanPath(Fixture("log-cp1252.edi"));
    const Outcome run = RunStats({QStringLiteral("--json"), path});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty());
    const QJsonObject o = ParseOne(run.out);
    EXPECT_EQ(o.keys(),
              (QStringList{QStringLiteral("check"), QStringLiteral("error"), QStringLiteral("info"),
                           QStringLiteral("locators"), QStringLiteral("squares")}));
    const QStringList info = Strings(o[QStringLiteral("info")]);
    ASSERT_EQ(info.size(), 24);
    EXPECT_EQ(info[0], path);
    EXPECT_EQ(info[6], QStringLiteral("Lieu   : Fourvière € Paris")); // Windows-1252 shown right
    EXPECT_EQ(info[23], QStringLiteral("Nombre de Contact : 6"));
    EXPECT_EQ(Strings(o[QStringLiteral("locators")]).join(u' '),
              QStringLiteral("IO80WR JN18AB JN18EQ JO20XA JO30OA"));
    EXPECT_EQ(Strings(o[QStringLiteral("squares")]).join(u'|'),
              QStringLiteral("1 x IO80W|2 x JN18A|1 x JO20X|1 x JO30O||Total : 4"));
    EXPECT_TRUE(o[QStringLiteral("error")].isNull());
}

TEST(TorvixStats, ClaimsCheckInJsonAndText) {
    const Outcome json = RunStats({QStringLiteral("--json"), Fixture("log-check.edi")});
    const QJsonObject check = ParseOne(json.out)[QStringLiteral("check")].toObject();
    EXPECT_EQ(check[QStringLiteral("squares")][QStringLiteral("computed")].toInt(), 4);
    EXPECT_TRUE(check[QStringLiteral("squares")][QStringLiteral("differs")].toBool());
    EXPECT_EQ(check[QStringLiteral("points")][QStringLiteral("computed")].toInt(), 1089);
    EXPECT_EQ(check[QStringLiteral("lines")].toArray().size(), 2);

    const Outcome text = RunStats({Fixture("log-check.edi")});
    const QStringList lines = QString::fromUtf8(text.out).split(u'\n');
    const qsizetype at = lines.indexOf(QStringLiteral("=== Contrôle (déclaré / calculé) ==="));
    ASSERT_GE(at, 0);
    EXPECT_GT(at, lines.indexOf(QStringLiteral("=== WWL ===")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Carrés : 3 / 4 (écart)")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Points : 1089 / 1089")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Ligne 13 : F5BAD JN18 : locator invalide")));
}

TEST(TorvixStats, ErrorsInJson) {
    struct Case {
        const char* file;
        const char* kind;
        QString message;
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
    file.write("[QSORecords;2]\r\n;;;;;;;;;JN18;\r\n;;;;;;;;;JN18AB;\r\n");
    file.close();
    const auto firstSquare = [&](const QString& lang) {
        const Outcome run = RunStats({QStringLiteral("--json"), path}, lang);
        return Strings(ParseOne(run.out)[QStringLiteral("squares")]).value(0);
    };
    EXPECT_EQ(firstSquare(QStringLiteral("fr_FR.UTF-8")),
              QStringLiteral("1,66666666666667 x JN18J"));
    EXPECT_EQ(firstSquare(QStringLiteral("C")), QStringLiteral("1.66666666666667 x JN18J"));
}

TEST(TorvixStats, TextOutputOfSeveralFilesWithARelativePath) {
    const Outcome run = RunStats({QStringLiteral("log-crlf.edi"), QStringLiteral("./log-lf.edi")},
                                 QStringLiteral("C"), QStringLiteral(TORVIX_TEST_DATA));
    EXPECT_EQ(run.exitCode, 0);
    const QStringList lines = QString::fromUtf8(run.out).split(u'\n');
    EXPECT_EQ(lines.count(QStringLiteral("=== Résumé ===")), 2);
    EXPECT_EQ(lines.count(QStringLiteral("=== LOCATORS ===")), 2);
    EXPECT_EQ(lines.count(QStringLiteral("=== WWL ===")), 2);
    const QString data = QDir(QStringLiteral(TORVIX_TEST_DATA)).absolutePath();
    EXPECT_EQ(lines.value(1), data + QStringLiteral("/log-crlf.edi")); // made absolute
    EXPECT_TRUE(lines.contains(data + QStringLiteral("/log-lf.edi")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Total : 4")));
}

TEST(TorvixStats, UsageAndInformation) {
    struct Case {
        QStringList args;
        int exitCode;
        const char* stdoutStart;
        const char* stderrStart;
    };
    const Case cases[] = {
        {{}, 2, "", "torvix-stats: "},
        {{QStringLiteral("--frobnicate"), Fixture("log-crlf.edi")}, 2, "", "torvix-stats: "},
        {{QStringLiteral("--json")}, 2, "", "torvix-stats: "},
        {{QStringLiteral("--help")}, 0, "Usage : torvix-stats", ""},
        {{QStringLiteral("--version")}, 0, "torvix-stats ", ""},
    };
    for (const Case& c : cases) {
        const Outcome run = RunStats(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(run.out.startsWith(c.stdoutStart)) << run.out.toStdString();
        EXPECT_TRUE(run.err.startsWith(c.stderrStart)) << run.err.toStdString();
        if (c.exitCode == 2) {
            EXPECT_TRUE(run.out.isEmpty());
        }
    }
}

} // namespace
