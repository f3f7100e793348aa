// The map pane: the default address at start-up, the list of addresses the navigate action keeps,
// the addresses it refuses, and a real page loaded by the browser.
#include <memory>

#include <QComboBox>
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

    void Validate(const QString& address) {
        form_->ComboBoxURL->setEditText(address);
        QTest::mouseClick(form_->Button3, Qt::LeftButton);
    }

private Q_SLOTS:
    void init() {
        SharedDialogs().Reset();
        form_ = std::make_unique<TFormZero>(SharedDialogs());
    }
    void cleanup() {
        form_.reset();
        QVERIFY(SharedDialogs().boxes.empty());
    }

    // The window's creation sends the browser to the default address before it is first shown.
    void defaultAddressIsLoadedAndListedAtCreation() {
        QVERIFY(!form_->isVisible());
        QCOMPARE(Listed(), QStringList{defaultAddress_});
        QCOMPARE(form_->ComboBoxURL->currentText(), defaultAddress_);
        QCOMPARE(form_->WebBrowser1->page()->requestedUrl(), QUrl(defaultAddress_));
        QCOMPARE(form_->ComboBoxURL->maxVisibleItems(), 8);
    }

    void browserKeepsNothingOnDisk() {
        const QWebEngineProfile* profile = form_->WebBrowser1->page()->profile();
        QVERIFY(profile->isOffTheRecord());
        QVERIFY(profile != QWebEngineProfile::defaultProfile());
        QCOMPARE(profile->persistentCookiesPolicy(), QWebEngineProfile::NoPersistentCookies);
        QCOMPARE(profile->httpCacheType(), QWebEngineProfile::MemoryHttpCache);
    }

    void sameAddressTwiceIsListedTwice() {
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        QTest::mouseClick(form_->Button3, Qt::LeftButton);
        QTest::mouseClick(form_->Button3, Qt::LeftButton);
        QCOMPARE(Listed(), (QStringList{defaultAddress_, defaultAddress_, defaultAddress_}));

        // The text is listed exactly as typed, blanks included, in the order used.
        const QString spaced = u"  http://127.0.0.1:9/carte  "_s;
        Validate(spaced);
        Validate(u"qso-map.localhost/carte"_s);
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
    }
    void refusedAddressIsNeitherLoadedNorListed() {
        QFETCH(QString, address);
        Validate(address);
        QCOMPARE(Listed(), QStringList{defaultAddress_});
        QCOMPARE(form_->WebBrowser1->page()->requestedUrl(), QUrl(defaultAddress_));
        // The action is still there for the next address.
        Validate(u"http://127.0.0.1:9/"_s);
        QCOMPARE(Listed(), (QStringList{defaultAddress_, u"http://127.0.0.1:9/"_s}));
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
        QCOMPARE(Listed(), QStringList{defaultAddress_});
        QCOMPARE(form_->WebBrowser1->page()->requestedUrl(), QUrl(defaultAddress_));

        Validate(u"http://127.0.0.1:9/autre"_s);
        form_->ComboBoxURL->setCurrentIndex(0);
        QCOMPARE(form_->ComboBoxURL->currentText(), defaultAddress_);
        QCOMPARE(form_->WebBrowser1->page()->requestedUrl(), QUrl(u"http://127.0.0.1:9/autre"_s));
        QCOMPARE(form_->ComboBoxURL->count(), 2);
    }

    void servedPageArrivesInTheBrowser() {
        TPageServer server;
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        Validate(server.Url().toString());
        QTRY_COMPARE_WITH_TIMEOUT(form_->WebBrowser1->title(), QString::fromUtf16(server.kTitle),
                                  60'000);
        QVERIFY(server.Requests() >= 1);
        QCOMPARE(form_->WebBrowser1->url(), server.Url());
        QCOMPARE(Listed(), (QStringList{defaultAddress_, server.Url().toString()}));
    }
};

} // namespace torvix::test

TORVIX_WINDOW_TEST_MAIN(torvix::test::TestWindowMap)
#include "test_window_map.moc"
