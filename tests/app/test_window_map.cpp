// SPDX-License-Identifier: GPL-3.0-or-later
// The map pane: the default address at start-up, the list of addresses the navigate action keeps,
// the addresses it loads and those it refuses, the typed text read exactly as typed, and a real
// page loaded by the browser.
#include <memory>

#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "PageServer.h"
#include "WindowTest.h"
#include "app/UnitZero.h"

using namespace Qt::StringLiterals;

namespace torvix::test {

// Sends addresses through the box and its button, then compares what the list keeps with what the
// browser was asked to load. Most checks read requestedUrl(), which is set as soon as a load is
// requested, so they need no server to answer at the address. Where a page must really have
// arrived, a local TPageServer delivers it and the test waits for its title. Each test and data
// row gets its own window, whose list starts with the default address alone.
class TestWindowMap : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TFormZero> form_;
    const QString defaultAddress_ = QStringLiteral(TORVIX_DEFAULT_MAP_ADDRESS);

    QStringList Listed() const {
        QStringList items;
        for (int i = 0; i < form_->ComboBoxURL->count(); ++i) {
            items << form_->ComboBoxURL->itemText(i);
        }
        return items;
    }

    // Setting the edit text leaves the list alone, so a new entry can come only from the click.
    // Several tests call this without showing the window.
    void Validate(const QString& address) {
        form_->ComboBoxURL->setEditText(address);
        QTest::mouseClick(form_->Button3, Qt::LeftButton);
    }

    QWebEnginePage& Page() const { return *form_->WebBrowser1->page(); }

private Q_SLOTS:
    void init() {
        SharedDialogs().Reset();
        form_ = std::make_unique<TFormZero>(SharedDialogs());
    }
    void cleanup() {
        // The window goes first, so a box raised while it is being destroyed is counted too.
        form_.reset();
        QVERIFY(SharedDialogs().boxes.empty());
    }

    // The window's creation sends the browser to the default address before it is first shown.
    void defaultAddressIsLoadedAndListedAtCreation() {
        QVERIFY(!form_->isVisible());
        QCOMPARE(Listed(), QStringList{defaultAddress_});
        QCOMPARE(form_->ComboBoxURL->currentText(), defaultAddress_);
        // url() would follow only once the page has arrived; the requested address can be checked
        // right after creation.
        QCOMPARE(form_->WebBrowser1->page()->requestedUrl(), QUrl(defaultAddress_));
        QCOMPARE(form_->ComboBoxURL->maxVisibleItems(), 8);
    }

    void browserKeepsNothingOnDisk() {
        const QWebEngineProfile* profile = form_->WebBrowser1->page()->profile();
        QVERIFY(profile->isOffTheRecord());
        // The default profile is shared by the whole application, so the window must have one of
        // its own.
        QVERIFY(profile != QWebEngineProfile::defaultProfile());
        QCOMPARE(profile->persistentCookiesPolicy(), QWebEngineProfile::NoPersistentCookies);
        QCOMPARE(profile->httpCacheType(), QWebEngineProfile::MemoryHttpCache);
        // Where no folder can be made, whatever the user's folders are: the web storage stays in
        // memory even where XDG_DATA_HOME was left as the user had it.
        QVERIFY2(profile->persistentStoragePath().startsWith(u"/dev/null/"_s),
                 qPrintable(profile->persistentStoragePath()));
    }

    void sameAddressTwiceIsListedTwice() {
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        QTest::mouseClick(form_->Button3, Qt::LeftButton);
        QTest::mouseClick(form_->Button3, Qt::LeftButton);
        // The entry made at creation plus one for each of the two clicks gives three equal lines.
        QCOMPARE(Listed(), (QStringList{defaultAddress_, defaultAddress_, defaultAddress_}));

        // The text is listed exactly as typed, blanks included, in the order used.
        const QString spaced = u"  http://127.0.0.1:9/carte  "_s;
        Validate(spaced);
        Validate(u"qso-map.localhost/carte"_s);
        // The first three entries are the defaults from above. The blanks stay in the list even
        // though they are no part of the address.
        QCOMPARE(Listed().mid(3), (QStringList{spaced, u"qso-map.localhost/carte"_s}));
        QCOMPARE(form_->WebBrowser1->page()->requestedUrl(),
                 QUrl(u"http://qso-map.localhost/carte"_s));
    }

    void refusedAddressIsNeitherLoadedNorListed_data() {
        QTest::addColumn<QString>("address");
        QTest::newRow("empty") << QString();
        QTest::newRow("blanks") << u"   "_s;
        QTest::newRow("unclosed bracket") << u"http://[::1"_s;
        QTest::newRow("blank in the scheme") << u"ht tp://qso-map.localhost/"_s;
        QTest::newRow("blank in a bare name") << u"qso map"_s;
        QTest::newRow("no host") << u"http://"_s;
        QTest::newRow("port out of range") << u"http://qso-map.localhost:99999/"_s;
        QTest::newRow("bad escape") << u"http://qso-map.localhost/%zz"_s;
        // Each script would mark the page it runs in; the browser's pages would show or end the
        // program.
        const QString touch = u"void(document.body.dataset.touched='1')"_s;
        QTest::newRow("script") << u"javascript:"_s + touch;
        QTest::newRow("script, letter case") << u"JaVaScRiPt:"_s + touch;
        QTest::newRow("script after blanks") << u"  \t javascript:"_s + touch;
        QTest::newRow("script after a no-break space") << u"\u00A0javascript:"_s + touch;
        QTest::newRow("script after a control") << u"\u0001javascript:"_s + touch;
        QTest::newRow("script after a zero-width space") << u"\u200Bjavascript:"_s + touch;
        // Browsers drop tabs and line ends inside an address, so this would run as javascript:
        // although the text does not start with that word.
        QTest::newRow("script split by a tab") << u"java\tscript:"_s + touch;
        QTest::newRow("script split by a line end") << u"javascript\n:"_s + touch;
        // The literal carries its length, so the null character is really part of the address and
        // does not just end the string.
        QTest::newRow("script before a control") << u"javascript:"_s + touch + u"\u0000"_s;
        QTest::newRow("script in a data page")
            << u"data:text/html,<script>parent.document.body.dataset.touched='1'</script>"_s;
        QTest::newRow("browser page") << u"chrome://gpu"_s;
        QTest::newRow("browser page, letter case") << u"CHROME://net-internals"_s;
        QTest::newRow("browser crash") << u"chrome://inducebrowsercrashforrealz"_s;
        QTest::newRow("browser crash, blanks around") << u" chrome://crash\t"_s;
        QTest::newRow("developer tools") << u"devtools://devtools/bundled/inspector.html"_s;
        QTest::newRow("page source") << u"view-source:http://127.0.0.1:9/"_s;
        QTest::newRow("page source, letter case") << u"View-Source:http://127.0.0.1:9/"_s;
        QTest::newRow("error page") << u"chrome-error://chromewebdata/"_s;
        QTest::newRow("blank page") << u"about:blank"_s;
        QTest::newRow("the program's resources") << u"qrc:/torvix/carte/map.html"_s;
        QTest::newRow("a blob") << u"blob:http://127.0.0.1:9/0f2c"_s;
        // These rows each differ in one part from the one address of this scheme that is accepted:
        // in the file, the host or the port.
        QTest::newRow("own scheme, the data")
            << u"torvix-map://qso-map.localhost/torvix/prog/donnees.json"_s;
        QTest::newRow("own scheme, a file of the page")
            << u"torvix-map://qso-map.localhost/torvix/prog/map.js"_s;
        QTest::newRow("own scheme, another host")
            << u"torvix-map://autre.localhost/torvix/prog/qso_map.php"_s;
        QTest::newRow("own scheme with a port")
            << u"torvix-map://qso-map.localhost:8080/torvix/prog/qso_map.php"_s;
        // U+202E turns the writing direction, so the list would show "lmth.exe" as "exe.html".
        QTest::newRow("a direction control") << u"http://127.0.0.1:9/\u202Elmth.exe"_s;
        QTest::newRow("a tab inside") << u"http://127.0.0.1:9/a\tb"_s;
    }
    void refusedAddressIsNeitherLoadedNorListed() {
        QFETCH(QString, address);
        // A page without a content security policy, where a script would run.
        TPageServer server;
        const QString page = server.Url().toString();
        Validate(page);
        // The page must have arrived before the address is tried; a script needs a document it
        // could mark. The limit of one minute leaves room for a slow browser start.
        QTRY_COMPARE_WITH_TIMEOUT(Page().title(), QString::fromUtf16(server.kTitle), 60'000);
        Validate(address);
        // The page runs what it is sent in turn: had the script run, it would say so now.
        QCOMPARE(Evaluate(Page(), u"document.body.dataset.touched || ''"_s).toString(), QString());
        QCOMPARE(Listed(), (QStringList{defaultAddress_, page}));
        QCOMPARE(Page().requestedUrl(), QUrl(page));
        // requestedUrl() shows that no load was asked for, and url() that the displayed page has
        // not been replaced.
        QCOMPARE(Page().url(), QUrl(page));
        // The action is still there for the next address.
        Validate(u"http://127.0.0.1:9/"_s);
        QCOMPARE(Listed(), (QStringList{defaultAddress_, page, u"http://127.0.0.1:9/"_s}));
    }

    // http, https and file addresses go on as before; the program's scheme for the map page only.
    void acceptedAddressIsLoadedAndListed_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QUrl>("loaded");
        QTest::newRow("http") << u"http://127.0.0.1:9/carte"_s
                              << QUrl(u"http://127.0.0.1:9/carte"_s);
        QTest::newRow("https") << u"https://127.0.0.1:9/carte"_s
                               << QUrl(u"https://127.0.0.1:9/carte"_s);
        // Only the scheme is brought to small letters; the path keeps its capital, since a server
        // may tell "Carte" from "carte".
        QTest::newRow("letter case of the scheme")
            << u"HTTP://127.0.0.1:9/Carte"_s << QUrl(u"http://127.0.0.1:9/Carte"_s);
        QTest::newRow("file") << u"file:///tmp/torvix-absente.html"_s
                              << QUrl(u"file:///tmp/torvix-absente.html"_s);
        QTest::newRow("absolute path")
            << u"/tmp/torvix-absente.html"_s << QUrl(u"file:///tmp/torvix-absente.html"_s);
        QTest::newRow("bare host")
            << u"qso-map.localhost/carte"_s << QUrl(u"http://qso-map.localhost/carte"_s);
        QTest::newRow("own scheme, the map page")
            << u"torvix-map://qso-map.localhost/torvix/prog/qso_map.php"_s
            << QUrl(u"torvix-map://qso-map.localhost/torvix/prog/qso_map.php"_s);
        // The host matches in capitals and with the final dot of a full domain name. The loaded
        // address has small letters but keeps the dot.
        QTest::newRow("own scheme, the map page in capitals with a final dot")
            << u"TORVIX-MAP://QSO-MAP.LOCALHOST./torvix/prog/qso_map.php"_s
            << QUrl(u"torvix-map://qso-map.localhost./torvix/prog/qso_map.php"_s);
    }
    void acceptedAddressIsLoadedAndListed() {
        QFETCH(QString, address);
        QFETCH(QUrl, loaded);
        Validate(address);
        // The list holds the typed text even where the loaded address differs from it.
        QCOMPARE(Listed(), (QStringList{defaultAddress_, address}));
        QCOMPARE(Page().requestedUrl(), loaded);
    }

    // The box neither completes what is typed from its list nor changes its letter case.
    void typedTextIsReadExactlyAsTyped() {
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        // An editable combo box gets a completer by default, which would fill in text from the
        // list while the user types.
        QCOMPARE(form_->ComboBoxURL->completer(), nullptr);
        // This entry begins with the whole of the address typed below, so completion would add
        // "%00.json" to it.
        const QString longer = u"http://127.0.0.1:9/map.css%00.json"_s;
        const QString capitals = u"http://127.0.0.1:9/Carte"_s;
        Validate(longer);
        Validate(capitals);

        QLineEdit* edit = form_->ComboBoxURL->lineEdit();
        const QString typed = u"http://127.0.0.1:9/map.css"_s;
        edit->clear();
        // The text goes in key by key, because completion reacts to typing and not to text set by
        // the program.
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), typed);
        QTest::mouseClick(form_->Button3, Qt::LeftButton);
        QCOMPARE(Page().requestedUrl(), QUrl(typed));
        QCOMPARE(Listed().last(), typed);

        const QString lower = u"http://127.0.0.1:9/carte"_s;
        edit->clear();
        QTest::keyClicks(edit, lower);
        // Enter is where a combo box may match its text to an entry. "carte" differs from the
        // listed "Carte" only in letter case and must stay as typed.
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(form_->ComboBoxURL->currentText(), lower);
        QTest::mouseClick(form_->Button3, Qt::LeftButton);
        QCOMPARE(Page().requestedUrl(), QUrl(lower));
        QCOMPARE(Listed(), (QStringList{defaultAddress_, longer, capitals, typed, lower}));
    }

    // Only the navigate action adds to the list: Enter in the box and picking an entry add
    // nothing and load nothing.
    void listChangesOnlyThroughTheNavigateAction() {
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        QLineEdit* edit = form_->ComboBoxURL->lineEdit();
        edit->clear();
        QTest::keyClicks(edit, u"http://127.0.0.1:9/autre"_s);
        QTest::keyClick(edit, Qt::Key_Return);
        // By default an editable combo box inserts its text on Enter, so the unchanged list shows
        // that this is turned off.
        QCOMPARE(Listed(), QStringList{defaultAddress_});
        QCOMPARE(form_->WebBrowser1->page()->requestedUrl(), QUrl(defaultAddress_));

        Validate(u"http://127.0.0.1:9/autre"_s);
        form_->ComboBoxURL->setCurrentIndex(0);
        QCOMPARE(form_->ComboBoxURL->currentText(), defaultAddress_);
        // Picking the first entry changes the text in the box, but the browser stays with the
        // address that was last validated.
        QCOMPARE(form_->WebBrowser1->page()->requestedUrl(), QUrl(u"http://127.0.0.1:9/autre"_s));
        QCOMPARE(form_->ComboBoxURL->count(), 2);
    }

    void servedPageArrivesInTheBrowser() {
        TPageServer server;
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        Validate(server.Url().toString());
        // The title comes from the served page itself, so it proves that the content arrived and
        // not only that a load was asked for.
        QTRY_COMPARE_WITH_TIMEOUT(form_->WebBrowser1->title(), QString::fromUtf16(server.kTitle),
                                  60'000);
        // The browser may ask for more than the page, such as an icon, so the number of requests
        // has only a lower limit.
        QVERIFY(server.Requests() >= 1);
        QCOMPARE(form_->WebBrowser1->url(), server.Url());
        QCOMPARE(Listed(), (QStringList{defaultAddress_, server.Url().toString()}));
    }
};

} // namespace torvix::test

// Q_OBJECT is used in a source file here, so the generated meta-object code is included below,
// after the class it needs to see.
TORVIX_WINDOW_TEST_MAIN(torvix::test::TestWindowMap)
#include "test_window_map.moc"
