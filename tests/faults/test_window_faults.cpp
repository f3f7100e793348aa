// SPDX-License-Identifier: GPL-3.0-or-later
// The window's load under faults: each faulty load ends with its box and the panels of an empty
// QSO section, the window reacts again right after it, and 1,000 loads in a row keep its memory
// flat.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include "WindowTest.h"
#include "app/UnitZero.h"
#include "faults/FaultLogs.h"
#include "faults/FaultyFiles.h"
#include "faults/ResidentMemory.h"
#include "faults/TempDir.h"
#include "faults/Watchdog.h"
#include "load/ErrorText.h"

using namespace Qt::StringLiterals;

namespace torvix::test {
namespace {

constexpr auto kGuard = std::chrono::seconds(60); // only there to stop a load that hangs

enum class Fault {
    ReadFailsAtTheFirstByte,
    ReadFailsInTheSectionLine,
    ReadFailsInTheQsoLines,
    RemovedBeforeTheQsoSection,
    NamedPipe,
    DevNull,
    DevZero,
    EmptyFile,
    HundredMegabytesWithoutLineEnd,
    OnlyNulBytes,
};

} // namespace
} // namespace torvix::test

Q_DECLARE_METATYPE(torvix::test::Fault)

namespace torvix::test {
namespace {

void Write(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.good()) {
        qFatal("cannot write %s", path.c_str());
    }
}

using torvix::testing::HeapInUseBytes;
using torvix::testing::ResidentBytes;

// The heap held once the event loop has run a while: the least of samples over two seconds, as
// the page may still be fetching the data document of the log loaded before (megabytes held
// only until its reply is sent). A leak stays in every sample.
std::size_t SettledHeapBytes() {
    std::size_t least = HeapInUseBytes();
    for (int sample = 0; sample < 10; ++sample) {
        QTest::qWait(200);
        least = std::min(least, HeapInUseBytes());
    }
    return least;
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

class TestWindowFaults : public QObject {
    Q_OBJECT

private:
    TScriptedDialogs& dialogs_ = SharedDialogs();
    std::unique_ptr<testing::FaultyFiles> files_;
    std::unique_ptr<TFormZero> form_;
    std::unique_ptr<QSignalSpy> pageLoaded_; // the map pane's first page, loaded or refused
    std::unique_ptr<testing::TempDir> dir_;
    std::string earlier_; // a good log, loaded before each faulty one

    void Load(const std::string& path) {
        dialogs_.Choose(Q(path));
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
    }

    // Makes the file or the fault of `fault` and gives the path to choose. (A folder cannot be
    // chosen: the file dialog opens it instead.)
    std::string Prepare(Fault fault) {
        const std::string log = testing::MakeLog("F6ABC", 3000);
        const std::string path = dir_->File("journal.edi");
        switch (fault) {
        case Fault::ReadFailsAtTheFirstByte:
            Write(path, log);
            files_->FailReadsAt(0);
            return path;
        case Fault::ReadFailsInTheSectionLine:
            Write(path, log);
            files_->FailReadsAt(log.find("[QSORecords") + 6);
            return path;
        case Fault::ReadFailsInTheQsoLines:
            Write(path, log);
            files_->FailReadsAt(testing::QsoLineStart(log, 1500) + 20, 2);
            return path;
        case Fault::RemovedBeforeTheQsoSection:
            Write(path, log);
            files_->BeforeOpen(2, [](const std::string& p) { std::filesystem::remove(p); });
            return path;
        case Fault::NamedPipe:
            if (::mkfifo(path.c_str(), 0644) != 0) {
                qFatal("mkfifo failed");
            }
            return path;
        case Fault::DevNull:
        case Fault::DevZero: {
            // Through a link with the log's extension: the dialog would add it to a bare device
            // name, which then names no file.
            const std::string link = dir_->File(fault == Fault::DevNull ? "null.edi" : "zero.edi");
            std::filesystem::create_symlink(fault == Fault::DevNull ? "/dev/null" : "/dev/zero",
                                            link);
            return link;
        }
        case Fault::EmptyFile:
            Write(path, "");
            return path;
        case Fault::HundredMegabytesWithoutLineEnd: {
            std::ofstream out(path, std::ios::binary);
            const std::string chunk(1 << 20, 'A');
            for (int k = 0; k < 100; ++k) {
                out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            }
            return path;
        }
        case Fault::OnlyNulBytes:
            Write(path, std::string(70000, '\0'));
            return path;
        }
        return path;
    }

    QStringList Panels() const {
        return {form_->MemoInfo->toPlainText(), form_->MemoLocators->toPlainText(),
                form_->MemoWWL->toPlainText()};
    }

private Q_SLOTS:
    void init() {
        dialogs_.Reset();
        dir_ = std::make_unique<testing::TempDir>();
        earlier_ = dir_->File("precedent.edi");
        Write(earlier_, EdiLog("4", {"JN18AB", "JN18DQ", "JO20XA", "JN18AB"}).toStdString());
        files_ = std::make_unique<testing::FaultyFiles>();
        form_ = std::make_unique<TFormZero>(dialogs_, *files_);
        pageLoaded_ =
            std::make_unique<QSignalSpy>(form_->WebBrowser1, &QWebEngineView::loadFinished);
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }
    void cleanup() {
        QCOMPARE(dialogs_.unanswered, 0);
        pageLoaded_.reset();
        form_.reset();
        files_.reset();
        dir_.reset();
    }

    void faultyLoadEndsWithItsBoxAndTheWindowGoesOn_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("boxText");
        const QString io = QString::fromUtf8(kIoErrorText);
        const QString noSection = Q(NoSectionMessage());
        QTest::newRow("read fails at the first byte") << Fault::ReadFailsAtTheFirstByte << io;
        QTest::newRow("read fails in the section line") << Fault::ReadFailsInTheSectionLine << io;
        QTest::newRow("read fails in the QSO lines") << Fault::ReadFailsInTheQsoLines << io;
        QTest::newRow("removed before the QSO section") << Fault::RemovedBeforeTheQsoSection << io;
        QTest::newRow("named pipe") << Fault::NamedPipe << io;
        QTest::newRow("link to /dev/null") << Fault::DevNull << io;
        QTest::newRow("link to /dev/zero") << Fault::DevZero << io;
        QTest::newRow("empty file") << Fault::EmptyFile << noSection;
        QTest::newRow("100 MB without line end")
            << Fault::HundredMegabytesWithoutLineEnd << noSection;
        QTest::newRow("only NUL bytes") << Fault::OnlyNulBytes << noSection;
    }
    void faultyLoadEndsWithItsBoxAndTheWindowGoesOn() {
        QFETCH(Fault, fault);
        QFETCH(QString, boxText);
        Load(earlier_);
        QVERIFY(dialogs_.boxes.empty());
        const QStringList good = Panels();

        files_->Reset();
        const std::string path = Prepare(fault);
        {
            const testing::Watchdog guard(kGuard, "the load of " + path);
            Load(path);
        }
        QCOMPARE(dialogs_.boxes.size(), std::size_t{1});
        QCOMPARE(dialogs_.boxes.front().caption, u"Erreur"_s);
        QCOMPARE(dialogs_.boxes.front().text, boxText);
        const QStringList info = LinesOf(form_->MemoInfo);
        QCOMPARE(info.size(), 24);
        QCOMPARE(info.front(), Q(path));
        QCOMPARE(info.back(), u"Nombre de Contact : 0"_s);
        QVERIFY(!form_->MemoInfo->toPlainText().contains(u"F6KXX"_s)); // the earlier log's call
        QCOMPARE(LinesOf(form_->MemoLocators), QStringList());
        QCOMPARE(LinesOf(form_->MemoWWL), (QStringList{QString(), u"Total : 0"_s}));

        // The window reacts again: its usual cursor, its button, its events, and a good load.
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
        QVERIFY(form_->Button1->isEnabled());
        bool delivered = false;
        QTimer::singleShot(0, form_.get(), [&delivered] { delivered = true; });
        QTRY_VERIFY(delivered);
        files_->Reset();
        Load(earlier_);
        QCOMPARE(dialogs_.boxes.size(), std::size_t{1});
        QCOMPARE(Panels(), good);
    }

    // A section line followed by 100 MB without a line end: the standard error box gets the
    // first 255 bytes of the count text, and opens at once instead of laying out 100 MB.
    void longCountTextGivesABoxThatOpens() {
        const std::string path = dir_->File("compte.edi");
        {
            std::ofstream out(path, std::ios::binary);
            out << "[REG1TEST;1]\r\n[QSORecords;1]";
            const std::string chunk(1 << 20, 'A');
            for (int k = 0; k < 100; ++k) {
                out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            }
        }
        bool exposed = false;
        dialogs_.inspectBox = [&exposed](QMessageBox& box) {
            box.show();
            exposed = QTest::qWaitForWindowExposed(&box);
            box.close();
        };
        {
            const testing::Watchdog guard(kGuard, "the load and the box of " + path);
            Load(path);
        }
        QVERIFY(exposed);
        QCOMPARE(dialogs_.boxes.size(), std::size_t{1});
        QCOMPARE(dialogs_.boxes.front().text,
                 u"'1"_s + QString(254, u'A') + u"…' n'est pas une valeur entière correcte."_s);
        QCOMPARE(LinesOf(form_->MemoInfo), (QStringList{Q(path), QString()}));
    }

    // 1,000 loads through the window, logs of every size and kind: each log shows the same panels
    // whatever came before, and the heap the process holds stays flat once every kind was loaded.
    // (The resident size is printed too; it moves by megabytes with how the browser's threads
    // and the allocator's free lists happen to stand, so it is no measure of a leak.)
    void thousandLoadsKeepMemoryFlat() {
        std::vector<std::string> paths;
        const auto add = [&](const std::string& name, const std::string& bytes) {
            paths.push_back(dir_->File(name));
            Write(paths.back(), bytes);
        };
        add("petit.edi", testing::MakeRandomLog(12, 2));
        add("moyen.edi", testing::MakeRandomLog(800, 3));
        add("grand.edi", testing::MakeRandomLog(20000, 4));
        add("longs-locators.edi", testing::MakeRandomLog(300, 5, std::string(400, 'x')));
        add("conversion.edi", "[REG1TEST;1]\r\nPCall=F1BAD\r\n[QSORecords;12 ]\r\n");
        add("sans-section.edi", "[REG1TEST;1]\r\nPCall=F1NOQ\r\n");
        add("trop.edi", "[REG1TEST;1]\r\n[QSORecords;2000000]\r\n");
        add("cp1252.edi", "[REG1TEST;1]\r\nPAdr1=Orl\xE9"
                          "ans\r\n[QSORecords;2]\r\n;;;;;;;;;JN18\xE9"
                          "A;\r\n;;;;;;;;;JN18AB;\r\n");
        paths.push_back(dir_->File("absent.edi"));

        // The browser's own start-up grows the process for a few seconds; it ends with the map
        // pane's first page, which the loads wait for. (The timeout only stops a hang.)
        QTRY_VERIFY_WITH_TIMEOUT(pageLoaded_->count() > 0, 120'000);

        constexpr int kLoads = 1000;
        // The browser's and Qt's caches fill over the first two hundred loads or so (about
        // 2 MB of heap), then hold.
        constexpr int kWarmLoads = 300;
        std::mt19937 random(2026);
        std::vector<std::size_t> order;
        std::map<std::string, QStringList> firstPanels;
        std::size_t heldAtStart = 0;
        std::size_t residentAtStart = 0;
        const testing::Watchdog guard(std::chrono::seconds(900), "the 1,000 loads");
        for (int load = 1; load <= kLoads; ++load) {
            if (order.empty()) {
                for (std::size_t k = 0; k < paths.size(); ++k) {
                    order.push_back(k);
                }
                std::shuffle(order.begin(), order.end(), random);
            }
            const std::string& path = paths[order.back()];
            order.pop_back();
            Load(path);
            // What the scripted dialogs record would grow with the loads; the window's would not.
            dialogs_.boxes.clear();
            dialogs_.fileDialogs.clear();
            const auto [first, isNew] = firstPanels.try_emplace(path, Panels());
            if (!isNew) {
                QCOMPARE(Panels(), first->second);
            }
            if (load == kWarmLoads) {
                // What the window holds depends on the log it shows: both figures are taken
                // with the same small log loaded.
                Load(paths.front());
                heldAtStart = SettledHeapBytes();
                residentAtStart = ResidentBytes();
            }
        }
        Load(paths.front());
        const std::size_t heldAtEnd = SettledHeapBytes();
        const std::size_t residentAtEnd = ResidentBytes();
        std::printf("window: heap held %zu KiB after load 300, %zu KiB after load 1000; "
                    "resident memory %zu KiB, then %zu KiB\n",
                    heldAtStart / 1024, heldAtEnd / 1024, residentAtStart / 1024,
                    residentAtEnd / 1024);
        // A load that kept one copy of a medium panel would add megabytes over 700 loads.
        constexpr std::size_t kNoise = 2U << 20;
        QVERIFY2(heldAtEnd <= heldAtStart + kNoise,
                 qPrintable(u"the heap held grew from %1 to %2 KiB"_s.arg(heldAtStart / 1024)
                                .arg(heldAtEnd / 1024)));
    }
};

} // namespace torvix::test

TORVIX_WINDOW_TEST_MAIN(torvix::test::TestWindowFaults)
#include "test_window_faults.moc"
