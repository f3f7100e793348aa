// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as built: its fixed size and place, its title and colour, each control's
// rectangle, caption and font, the tab order, and the logo drawn unscaled.
#include <memory>

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QWebEngineView>

#include "WindowTest.h"
#include "app/UnitZero.h"

using namespace Qt::StringLiterals;

namespace torvix::test {

// Compares a freshly built window with fixed design values, one aspect in each test function.
// QtTest calls init and cleanup around every test function and every data row, so form_ is a new
// window each time and no test sees what another did to it. Tests that depend on real geometry,
// visibility or focus show the window and wait until it is exposed before they measure; the colour
// and font test reads properties that hold without showing.
class TestWindowLayout : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TFormZero> form_;

    // The designed control that holds the keyboard focus, by object name.
    QString FocusedControl() const {
        // For a window, focusWidget() is the child that has the focus or will get it on
        // activation, so this also answers while the window is not the active one.
        const QWidget* focus = form_->focusWidget();
        // The focus may sit in a widget nested inside a designed control, so the walk climbs until
        // the parent is the form and returns that direct child's name.
        for (const QWidget* w = focus; w != nullptr; w = w->parentWidget()) {
            if (w->parentWidget() == form_.get()) {
                return w->objectName();
            }
        }
        // With no focus widget, or with the form itself focused, the name is null; it equals no
        // control name, so a waiting comparison goes on trying.
        return {};
    }

private Q_SLOTS:
    void init() {
        // The dialogs object is shared by all tests, so it is reset before the new window is built
        // on it.
        SharedDialogs().Reset();
        form_ = std::make_unique<TFormZero>(SharedDialogs());
    }
    void cleanup() { form_.reset(); }

    void windowIsFixedAtItsDesignedPlace() {
        QCOMPARE(form_->objectName(), u"FormZero"_s);
        QCOMPARE(form_->windowTitle(), u"Torvix Statistiques"_s);
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        QCOMPARE(form_->size(), QSize(914, 530));
        // frameGeometry() includes the title bar and borders, so the designed place is the outer
        // corner, while size() above counts the client area alone.
        QCOMPARE(form_->frameGeometry().topLeft(), QPoint(196, 168));

        QCOMPARE(form_->minimumSize(), QSize(914, 530));
        QCOMPARE(form_->maximumSize(), QSize(914, 530));
        // With equal minimum and maximum sizes Qt clamps the request, so 1000 x 700 leaves 914 x
        // 530.
        form_->resize(1000, 700);
        QCOMPARE(form_->size(), QSize(914, 530));

        const Qt::WindowFlags flags = form_->windowFlags();
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        form_->showMaximized();
        // The window system answers a maximize request later. No change is expected, so there is
        // nothing to wait for but time; a retrying comparison would pass at once and prove
        // nothing.
        QTest::qWait(100);
        QCOMPARE(form_->size(), QSize(914, 530));
    }

    void windowHasTheButtonFaceColourAndFormFont() {
        QVERIFY(form_->autoFillBackground());
        // The two palette roles are compared with each other and not with a fixed colour, so the
        // test holds under any desktop theme.
        QCOMPARE(form_->palette().color(QPalette::Window),
                 form_->palette().color(QPalette::Button));
        QCOMPARE(form_->font().family(), u"MS Sans Serif"_s);
        // pixelSize() is -1 for a font set in points, so this also proves that the size does not
        // follow the screen's resolution.
        QCOMPARE(form_->font().pixelSize(), 11);
        QVERIFY(!form_->font().bold());
    }

    void controlsHaveTheirRectangleAndCaption_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("rectangle");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("bold");
        QTest::newRow("LOCATORS") << u"LOCATORS"_s << QRect(712, 0, 82, 16) << u"LOCATORS"_s << 13
                                  << true;
        // The blank at the end of "WWL " belongs to the caption, and the comparison is exact.
        QTest::newRow("Label2") << u"Label2"_s << QRect(832, 0, 41, 16) << u"WWL "_s << 13 << true;
        QTest::newRow("Image1") << u"Image1"_s << QRect(24, 16, 225, 129) << QString() << 11
                                << false;
        QTest::newRow("Button1") << u"Button1"_s << QRect(8, 496, 241, 33)
                                 << u"Charger fichier EDI"_s << 11 << false;
        QTest::newRow("MemoInfo") << u"MemoInfo"_s << QRect(8, 152, 249, 337) << QString() << 11
                                  << false;
        QTest::newRow("MemoLocators")
            << u"MemoLocators"_s << QRect(712, 16, 89, 505) << QString() << 11 << false;
        QTest::newRow("MemoWWL") << u"MemoWWL"_s << QRect(816, 16, 89, 505) << QString() << 11
                                 << false;
        QTest::newRow("ComboBoxURL")
            << u"ComboBoxURL"_s << QRect(312, 480, 313, 21) << QString() << 11 << false;
        QTest::newRow("Button3") << u"Button3"_s << QRect(576, 440, 121, 33) << u"Validation"_s
                                 << 11 << false;
        QTest::newRow("WebBrowser1")
            << u"WebBrowser1"_s << QRect(264, 16, 441, 505) << QString() << 11 << false;
    }
    void controlsHaveTheirRectangleAndCaption() {
        QFETCH(QString, name);
        QFETCH(QRect, rectangle);
        QFETCH(QString, caption);
        QFETCH(int, pixelSize);
        QFETCH(bool, bold);
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        // geometry() is relative to the parent, so the rectangles are form coordinates for direct
        // children only; the restriction also keeps out widgets nested inside a control.
        auto* control = form_->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
        QVERIFY(control != nullptr);
        QVERIFY(control->isVisible());
        QCOMPARE(control->geometry(), rectangle);
        // A null caption in the data row means that a label has no text to compare.
        if (auto* label = qobject_cast<QLabel*>(control); label != nullptr && !caption.isNull()) {
            QCOMPARE(label->text(), caption);
        }
        if (auto* button = qobject_cast<QPushButton*>(control)) {
            QCOMPARE(button->text(), caption);
        }
        QCOMPARE(control->font().family(), u"MS Sans Serif"_s);
        QCOMPARE(control->font().pixelSize(), pixelSize);
        QCOMPARE(control->font().bold(), bold);
    }

    // The address box and its button lie over the browser and must stay visible above it.
    void mapControlsLieAboveTheBrowser() {
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        for (QWidget* control :
             {static_cast<QWidget*>(form_->ComboBoxURL), static_cast<QWidget*>(form_->Button3)}) {
            // The centre is in form coordinates, as childAt() expects: (468, 490) for the address
            // box and (636, 456) for the button. Both points lie inside the browser's rectangle,
            // so a wrong stacking order would return the browser or a widget in it. childAt()
            // returns the innermost widget, such as the box's line edit, hence the ancestor check.
            const QPoint centre = control->geometry().center();
            QWidget* top = form_->childAt(centre);
            QVERIFY2(top == control || control->isAncestorOf(top),
                     qPrintable(control->objectName()));
        }
    }

    void panelsAreEditableWrappedWithAVerticalScrollBar() {
        for (QPlainTextEdit* panel : {form_->MemoInfo, form_->MemoLocators, form_->MemoWWL}) {
            QVERIFY(!panel->isReadOnly());
            QCOMPARE(panel->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            QCOMPARE(panel->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        }
        // A long line wraps at the panel's width instead of scrolling sideways.
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        form_->MemoLocators->setPlainText(u"JN18DQ JN18AB JN18AC JN18AD JN18AE JN18AF"_s);
        // A plain text edit's document layout gives its height in lines, not pixels, so more than
        // 1 means a second line.
        QTRY_VERIFY(form_->MemoLocators->document()->documentLayout()->documentSize().height() > 1);
        // The 41 characters hold no line break and so form one block; more than one line in it can
        // come only from wrapping.
        QVERIFY(form_->MemoLocators->document()->firstBlock().layout()->lineCount() > 1);
        QVERIFY(!form_->MemoLocators->horizontalScrollBar()->isVisible());
    }

    void tabVisitsTheControlsInTheirOrder() {
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        QTRY_COMPARE(FocusedControl(), u"Button1"_s);
        // The order starts after Button1, which has the first focus, and ends on it again, so the
        // test also proves that the cycle closes.
        const QStringList order = {u"MemoInfo"_s, u"MemoLocators"_s, u"MemoWWL"_s, u"ComboBoxURL"_s,
                                   u"Button3"_s,  u"WebBrowser1"_s,  u"Button1"_s};
        for (const QString& next : order) {
            // The key goes to the inner widget that really has the focus. A panel that took Tab as
            // text would keep the focus and fail the next comparison.
            QTest::keyClick(form_->focusWidget(), Qt::Key_Tab);
            QTRY_COMPARE(FocusedControl(), next);
        }
    }

    void logoIsDrawnUnscaledFromTheTopLeft() {
        QFile file(u":/torvix/logo.png"_s);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray png = file.readAll();
        // IHDR: 216 x 121, 8 bits a channel, colour type 2 (RGB): 24-bit colour.
        QCOMPARE(png.mid(12, 4), QByteArray("IHDR"));
        // Width and height follow the chunk name as big-endian 32-bit numbers: 0xd8 is 216 and
        // 0x79 is 121.
        QCOMPARE(png.mid(16, 8), QByteArray::fromHex("000000d800000079"));
        QCOMPARE(png.at(24), char(8));
        QCOMPARE(png.at(25), char(2));

        // QImage equality also compares the pixel format, so the logo and the grabbed picture are
        // both brought to RGB32.
        const QImage logo = QImage::fromData(png).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(logo.size(), QSize(216, 121));
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        const QImage shown = form_->Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), QSize(225, 129));
        // An exact pixel match at (0, 0) rules out scaling, centring and any offset in the larger
        // 225 x 129 control.
        QCOMPARE(shown.copy(0, 0, 216, 121), logo);
        // Beyond the picture the window's colour shows.
        QCOMPARE(shown.pixelColor(220, 125), form_->palette().color(QPalette::Window));
    }
};

} // namespace torvix::test

TORVIX_WINDOW_TEST_MAIN(torvix::test::TestWindowLayout)
#include "test_window_layout.moc"
