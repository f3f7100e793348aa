// SPDX-License-Identifier: GPL-3.0-or-later
// The EDI log file type as a desktop sees it: the project's shared-mime-info entry compiled beside
// Debian's own database, then asked through Qt's MIME database, by file name and by content; and
// the desktop entry and the AppStream metadata naming that same type.
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kType = u"text/x-reg1test"_s;

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("cannot read %s", qPrintable(path));
        return {};
    }
    return file.readAll();
}

} // namespace

class TestMime : public QObject {
    Q_OBJECT

private:
    QTemporaryDir data_;
    QTemporaryDir files_;

    QString WriteFile(const QString& name, const QByteArray& bytes) {
        QFile file(files_.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            qWarning("cannot write %s", qPrintable(file.fileName()));
        }
        return file.fileName();
    }

private Q_SLOTS:
    // A database of Debian's types and the project's, as update-mime-database makes it on an
    // installed system; Qt reads it from XDG_DATA_DIRS on its first look-up.
    void initTestCase() {
        QVERIFY(data_.isValid() && files_.isValid());
        const QString packages = data_.filePath(u"mime/packages"_s);
        QVERIFY(QDir().mkpath(packages));
        QVERIFY(QFile::copy(u"/usr/share/mime/packages/freedesktop.org.xml"_s,
                            packages + u"/freedesktop.org.xml"_s));
        QVERIFY(
            QFile::copy(QStringLiteral(TORVIX_MIME_XML), packages + u"/torvix-statistiques.xml"_s));
        QProcess update;
        update.start(u"update-mime-database"_s, {data_.filePath(u"mime"_s)});
        QVERIFY2(update.waitForFinished(60'000) && update.exitCode() == 0,
                 update.readAllStandardError().constData());
        qputenv("XDG_DATA_DIRS", QFile::encodeName(data_.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(data_.filePath(u"nowhere"_s)));
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    }

    // The name decides when it ends in .edi, in any letter case; otherwise the first line does,
    // with or without a byte-order mark.
    void typeOfAFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("type");
        const QByteArray log = "[REG1TEST;1]\r\nTName=Essai\r\n";
        QTest::newRow("log.edi") << u"log.edi"_s << log << kType;
        QTest::newRow("LOG.EDI") << u"LOG.EDI"_s << log << kType;
        QTest::newRow("Log.Edi") << u"Log.Edi"_s << log << kType;
        QTest::newRow("empty .edi") << u"vide.edi"_s << QByteArray() << kType;
        QTest::newRow("no extension") << u"journal"_s << log << kType;
        QTest::newRow("no extension, BOM") << u"journal-bom"_s << "\xef\xbb\xbf" + log << kType;
        QTest::newRow("no extension, LF")
            << u"journal-lf"_s << QByteArray("[REG1TEST;1]\n") << kType;
        QTest::newRow("magic not first")
            << u"notes"_s << " [REG1TEST;1]\r\n" + log << u"text/plain"_s;
        QTest::newRow("plain text")
            << u"texte"_s << QByteArray("[Remarks]\nEssai\n") << u"text/plain"_s;
        QTest::newRow("other extension")
            << u"journal.edix"_s << QByteArray("Essai\n") << u"text/plain"_s;
    }
    void typeOfAFile() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, type);
        QCOMPARE(QMimeDatabase().mimeTypeForFile(WriteFile(name, bytes)).name(), type);
    }

    // Every log of the tests' fixtures is recognised by its content alone, whatever its line ends
    // or encoding.
    void fixturesByContent_data() {
        QTest::addColumn<QString>("path");
        const QDir fixtures(QStringLiteral(TORVIX_TEST_DATA));
        const QStringList logs = fixtures.entryList({u"log-*.edi"_s, u"map-*.edi"_s}, QDir::Files);
        QVERIFY(!logs.isEmpty());
        for (const QString& log : logs) {
            QTest::newRow(qPrintable(log)) << fixtures.filePath(log);
        }
    }
    void fixturesByContent() {
        QFETCH(QString, path);
        QCOMPARE(QMimeDatabase().mimeTypeForData(ReadAll(path)).name(), kType);
    }

    // What a file manager shows and how it falls back: the type's own icon, the text icon, the
    // French comment, and a text file underneath for any text editor.
    void typeProperties() {
        const QMimeType type = QMimeDatabase().mimeTypeForName(kType);
        QVERIFY(type.isValid());
        QCOMPARE(type.iconName(), u"text-x-reg1test"_s);
        QCOMPARE(type.genericIconName(), u"text-x-generic"_s);
        QCOMPARE(type.comment(), u"Journal de concours EDI"_s);
        QVERIFY(type.inherits(u"text/plain"_s));
        QCOMPARE(type.suffixes(), QStringList{u"edi"_s});
    }

    // The desktop entry opens the type the database defines, and AppStream names the same one.
    void desktopEntryAndMetadataNameTheType() {
        const QString entry = QString::fromUtf8(ReadAll(QStringLiteral(TORVIX_DESKTOP_ENTRY)));
        const QRegularExpressionMatch mimeLine =
            QRegularExpression(u"^MimeType=(.*)$"_s, QRegularExpression::MultilineOption)
                .match(entry);
        QVERIFY(mimeLine.hasMatch());
        QCOMPARE(mimeLine.captured(1).split(u';', Qt::SkipEmptyParts), QStringList{kType});
        // The file manager gives the file it opens, one per window.
        QVERIFY(entry.contains(QRegularExpression(u"^Exec=Torvix_Statistiques %f$"_s,
                                                  QRegularExpression::MultilineOption)));

        const QString metainfo = QString::fromUtf8(ReadAll(QStringLiteral(TORVIX_METAINFO)));
        QRegularExpressionMatchIterator types =
            QRegularExpression(u"<mediatype>([^<]*)</mediatype>"_s).globalMatch(metainfo);
        QStringList named;
        while (types.hasNext()) {
            named << types.next().captured(1);
        }
        QCOMPARE(named, QStringList{kType});
    }
};

QTEST_GUILESS_MAIN(TestMime)
#include "test_mime.moc"
