// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/UnitZero.h"

#include <algorithm>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTimer>
#include <QUrl>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWindow>

#include "app/Application.h"
#include "app/BrowserPage.h"
#include "app/BrowserProfile.h"
#include "app/FullScreenWindow.h"
#include "app/MapAddress.h"
#include "app/MapSite.h"
#include "app/MessageBoxes.h"
#include "app/OpenDialog.h"
#include "app/PageHandover.h"
#include "app/StartingLoad.h"
#include "app/TypedAddress.h"
#include "check/ContestRules.h"
#include "load/MapPage.h"
#include "util/CodePage.h"

using namespace Qt::StringLiterals;

namespace torvix {
namespace {

// The shipped rules that name contests, read once: a log is judged by the one naming its contest,
// as `torvix-stats check` judges it.
std::span<const ContestRules> ContestNamingRules() {
    static const std::vector<ContestRules> named = ShippedRulesNamingContests();
    return named;
}

// Every shipped rules file that reads, by short name, read once: the map page offers them to
// judge the loaded log by again.
struct ShippedChoice {
    std::string name;
    ContestRules rules;
};
const std::vector<ShippedChoice>& ShippedRulesChoice() {
    static const std::vector<ShippedChoice> shipped = [] {
        std::vector<ShippedChoice> all;
        for (const std::string& name : ShippedRulesNames()) {
            std::string ignored;
            if (auto rules = ShippedRules(name, ignored)) {
                all.push_back({name, std::move(*rules)});
            }
        }
        return all;
    }();
    return shipped;
}

// The same, as the map page's document lists them.
std::span<const OfferedRules> OfferedShippedRules() {
    static const std::vector<OfferedRules> offered = [] {
        std::vector<OfferedRules> all;
        for (const ShippedChoice& choice : ShippedRulesChoice()) {
            all.push_back({choice.name, choice.rules.name});
        }
        return all;
    }();
    return offered;
}

// A load error that the load command does not report itself: it escapes to the application's
// standard error box, as any error escaping an event handler does.
class LoadFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The mouse shows a wait cursor while a load runs, and its usual cursor again however it ends.
class WaitCursor {
public:
    WaitCursor() {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // Let the new cursor and the repaint of what the dialog covered reach the screen before
        // the load holds the thread; the user's clicks and keys wait until the load ends.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The lines as one text, so that a panel is replaced in one go however many lines it has.
QString JoinedLines(const std::vector<std::string>& lines) {
    std::size_t size = 0;
    for (const std::string& line : lines) {
        size += line.size() + 1;
    }
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            text.push_back('\n');
        }
        text += lines[i];
    }
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The files a drag carries, when it carries local files only (no folder).
std::optional<QStringList> DroppedFiles(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return std::nullopt;
    }
    const QList<QUrl> urls = data->urls();
    QStringList paths;
    for (const QUrl& url : urls) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        if (path.isEmpty() || QFileInfo(path).isDir()) {
            return std::nullopt;
        }
        paths << path;
    }
    if (paths.isEmpty()) {
        return std::nullopt;
    }
    return paths;
}

template <class Widget>
Widget* Placed(Widget* widget, const QString& name, const QRect& rectangle) {
    widget->setObjectName(name);
    widget->setGeometry(rectangle);
    return widget;
}

// The map pane's place in the window.
constexpr QRect kBrowserRectangle{264, 16, 441, 505};

} // namespace

QString DefaultMapAddress() {
    return QString::fromUtf8(kDefaultMapAddress);
}

TFormZero::TFormZero(TDialogs& dialogs, const FileOpener& files, const QString& mapAddress)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      dialogs_(dialogs), files_(files) {
    setObjectName(u"FormZero"_s);
    setWindowTitle(u"Torvix Statistiques"_s);
    setWindowIcon(QIcon(u":/torvix/torvix-statistiques.png"_s));
    // The client area is fixed: the window can be neither resized nor maximised.
    setFixedSize(914, 530);
    move(196, 168);

    QFont formFont(u"MS Sans Serif"_s);
    formFont.setStyleHint(QFont::SansSerif); // the platform's fallback where it is missing
    formFont.setPixelSize(11);
    setFont(formFont);
    QFont titleFont = formFont;
    titleFont.setBold(true);
    titleFont.setPixelSize(13);

    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    setPalette(colours);
    setAutoFillBackground(true);

    LOCATORS = Placed(new QLabel(u"LOCATORS"_s, this), u"LOCATORS"_s, {712, 0, 82, 16});
    Label2 = Placed(new QLabel(u"WWL "_s, this), u"Label2"_s, {832, 0, 41, 16});
    for (QLabel* label : {LOCATORS, Label2}) {
        label->setFont(titleFont);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

    Image1 = Placed(new QLabel(this), u"Image1"_s, {24, 16, 225, 129});
    Image1->setPixmap(QPixmap(u":/torvix/logo.png"_s));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setScaledContents(false);

    Button1 =
        Placed(new QPushButton(u"Charger fichier EDI"_s, this), u"Button1"_s, {8, 496, 241, 33});

    const auto memo = [this](const QString& name, const QRect& rectangle) {
        auto* panel = Placed(new QPlainTextEdit(this), name, rectangle);
        panel->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        panel->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        panel->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        // Tab moves to the next control, as in every other field of the window.
        panel->setTabChangesFocus(true);
        return panel;
    };
    MemoInfo = memo(u"MemoInfo"_s, {8, 152, 249, 337});
    MemoLocators = memo(u"MemoLocators"_s, {712, 16, 89, 505});
    MemoWWL = memo(u"MemoWWL"_s, {816, 16, 89, 505});

    profile_ = MakeBrowserProfile(this);
    // The map page's data is made from the last load when the page first asks for it, once for
    // every request of that load.
    mapSite_ = new TMapSite(
        QUrl(mapAddress.trimmed(), QUrl::StrictMode), profile_,
        [] { return MapPageJson(UnitZeroData(), OfferedShippedRules()); }, this);
    WebBrowser1 = Placed(new QWebEngineView(this), u"WebBrowser1"_s, kBrowserRectangle);
    auto* page = new TBrowserPage(profile_, WebBrowser1);
    WebBrowser1->setPage(page);
    // The map page learns which part of the view is its own once it has loaded.
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool) { TellFreeHeight(); });
    // Only the program's own page may take the screen; leaving full screen is always granted.
    connect(page, &QWebEnginePage::fullScreenRequested, this,
            [this](QWebEngineFullScreenRequest request) {
                if (request.toggleOn() && !mapSite_->Serves(request.origin())) {
                    request.reject();
                    return;
                }
                request.accept();
                ShowFullScreen(request.toggleOn());
            });
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this] { ShowFullScreen(false); });
    // What the map page hands over: an image to save where the user chooses, a text to copy;
    // and the loaded log as an ADIF file, which the window writes when the page asks for it.
    handover_ = new TPageHandover(
        this, dialogs_, [] { return AdifOfLoad(UnitZeroData()); }, this);
    handover_->SetBandChosen([this](const QString& choice) { ShowBandPanels(choice); });
    handover_->SetRulesChosen([this](const QString& name) { CheckAgain(name); });
    connect(mapSite_, &TMapSite::PageAsked, this,
            [this](qint64 number) { handover_->Take(*WebBrowser1->page(), *mapSite_, number); });

    // The address box and its button lie over the browser, so they come after it.
    ComboBoxURL = Placed(new QComboBox(this), u"ComboBoxURL"_s, {312, 480, 313, 21});
    ComboBoxURL->setEditable(true);
    ComboBoxURL->setMaxVisibleItems(8);
    // Only the navigate action adds to the list; Enter in the box adds nothing.
    ComboBoxURL->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxURL->setDuplicatesEnabled(true);
    // The list is a history to pick from: what is typed is neither completed nor case-folded
    // from it.
    ComboBoxURL->setCompleter(nullptr);
    ComboBoxURL->setEditText(mapAddress);

    Button3 = Placed(new QPushButton(u"Validation"_s, this), u"Button3"_s, {576, 440, 121, 33});

    OpenDialogEDI = new TOpenDialog(u"Fichiers .EDI (*.EDI)"_s, u"Edi"_s, this);
    OpenDialogEDI->setObjectName(u"OpenDialogEDI"_s);

    setTabOrder(Button1, MemoInfo);
    setTabOrder(MemoInfo, MemoLocators);
    setTabOrder(MemoLocators, MemoWWL);
    setTabOrder(MemoWWL, ComboBoxURL);
    setTabOrder(ComboBoxURL, Button3);
    setTabOrder(Button3, WebBrowser1);
    Button1->setFocus();

    connect(Button1, &QPushButton::clicked, this,
            [this] { TApplication::Instance().RunHandler([this] { Button1Click(); }); });
    connect(Button3, &QPushButton::clicked, this,
            [this] { TApplication::Instance().RunHandler([this] { Button3Click(); }); });

    FormCreate();
}

TFormZero::~TFormZero() {
    // The view and its page go before the profile they use (and before the full-screen window
    // that may hold the view).
    delete WebBrowser1;
    delete fullScreen_;
    if (starting_) {
        QGuiApplication::restoreOverrideCursor();
    }
}

double TFormZero::FreeViewFraction() const {
    if (fullScreen_ != nullptr) {
        return 1.0;
    }
    const QRect view = WebBrowser1->geometry();
    int free = view.height();
    for (const QWidget* control :
         {static_cast<QWidget*>(ComboBoxURL), static_cast<QWidget*>(Button3)}) {
        if (!control->isHidden() && control->geometry().intersects(view)) {
            free = std::min(free, control->geometry().top() - view.top());
        }
    }
    return view.height() > 0 ? static_cast<double>(std::max(0, free)) / view.height() : 1.0;
}

void TFormZero::TellFreeHeight() {
    mapSite_->TellFreeHeight(*WebBrowser1->page(), FreeViewFraction());
}

void TFormZero::ShowFullScreen(bool on) {
    if (on == (fullScreen_ != nullptr)) {
        return;
    }
    if (on) {
        fullScreen_ = new TFullScreenWindow(WebBrowser1, this);
        connect(fullScreen_, &TFullScreenWindow::ExitRequested, this,
                [this] { WebBrowser1->page()->triggerAction(QWebEnginePage::ExitFullScreen); });
    } else {
        // The view goes back to its place, under the address box and the button, and after the
        // button in the tab order.
        WebBrowser1->setParent(this);
        WebBrowser1->setGeometry(kBrowserRectangle);
        WebBrowser1->stackUnder(ComboBoxURL);
        setTabOrder(Button3, WebBrowser1);
        WebBrowser1->show();
        fullScreen_->hide();
        fullScreen_->deleteLater();
        fullScreen_ = nullptr;
        activateWindow();
    }
    TellFreeHeight();
}

void TFormZero::FormCreate() {
    Button3Click();
}

void TFormZero::Button1Click() {
    if (loading_ || !OpenDialogEDI->Execute(this, dialogs_)) {
        return;
    }
    LoadChosenFile();
}

void TFormZero::LoadFile(const QString& path) {
    if (loading_) {
        return;
    }
    OpenDialogEDI->SetFileName(path);
    LoadChosenFile();
}

void TFormZero::LoadFiles(const QStringList& paths) {
    if (paths.size() == 1) {
        LoadFile(paths.front());
    } else if (!loading_ && !paths.isEmpty()) {
        LoadBandsOf(paths);
    }
}

LoadOptions TFormZero::Options(const FileOpener& files, RulesChoice rules) {
    LoadOptions options;
    options.decimalSeparator = QLocale::system().decimalPoint().toStdString();
    options.files = &files;
    if (rules.named) {
        options.namedRules = ContestNamingRules();
    } else {
        options.rules = rules.given;
    }
    return options;
}

// The load of several logs of one station, or their refusal.
void TFormZero::LoadBandsOf(const QStringList& paths) {
    BandsLoadResult result;
    {
        const QScopedValueRollback busy(loading_, true);
        const WaitCursor wait;
        std::vector<std::string> files;
        for (const QString& path : paths) {
            files.push_back(QFile::encodeName(path).toStdString());
        }
        // A refusal leaves the data areas as they were, and so the panels and the map page.
        result = LoadBands(UnitZeroData(), files, Options(files_, RulesChoice{}));
        if (!result.refusal) {
            mapSite_->DataChanged();
        }
    }
    ShowBands(paths, result, true);
}

void TFormZero::ShowBands(const QStringList& paths, const BandsLoadResult& result, bool refresh) {
    if (result.refusal) {
        ShowStopBox(dialogs_, QString::fromUtf16(kErrorBoxCaption),
                    QString::fromStdString(*result.refusal));
        return;
    }
    loadedFile_.clear(); // a station's logs are not judged again
    ShowPanels(result.first.panels);
    OpenDialogEDI->SetFileName(paths.front());
    if (refresh) {
        mapSite_->Refresh(*WebBrowser1->page());
    }
}

void TFormZero::ShowBandPanels(const QString& choice) {
    bool number = false;
    const int k = choice.toInt(&number);
    const std::vector<LoadedBand>& bands = UnitZeroData().bands;
    if (!loading_ && number && k >= 0 && static_cast<std::size_t>(k) < bands.size()) {
        ShowPanels(bands[static_cast<std::size_t>(k)].panels);
    }
}

// The load of OpenDialogEDI's file, however it was chosen.
void TFormZero::LoadChosenFile() {
    LoadOne(OpenDialogEDI->FileName(), RulesChoice{}, false);
}

void TFormZero::CheckAgain(const QString& name) {
    if (loading_ || loadedFile_.isEmpty() || !UnitZeroData().bands.empty()) {
        return;
    }
    RulesChoice rules{.named = false, .given = nullptr};
    if (!name.isEmpty()) {
        const auto& shipped = ShippedRulesChoice();
        const auto chosen = std::find_if(shipped.begin(), shipped.end(), [&](const auto& choice) {
            return QString::fromStdString(choice.name) == name;
        });
        if (chosen == shipped.end()) {
            // Only a shipped name is taken, never a path: the page shows its log as it was.
            mapSite_->Refresh(*WebBrowser1->page(), true);
            return;
        }
        rules.given = &chosen->rules;
    }
    LoadOne(loadedFile_, rules, true);
}

void TFormZero::LoadOne(const QString& path, RulesChoice rules, bool again) {
    LoadResult result;
    {
        const QScopedValueRollback busy(loading_, true);
        const WaitCursor wait;
        // Whatever the load leaves in the data areas, the map page's data is made again from it.
        const auto dataChanged = qScopeGuard([this] { mapSite_->DataChanged(); });
        result =
            LoadLog(UnitZeroData(), QFile::encodeName(path).toStdString(), Options(files_, rules));
    }
    ShowOne(path, result, again, true);
}

void TFormZero::ShowOne(const QString& path, const LoadResult& result, bool again, bool refresh) {
    loadedFile_ = path;
    ShowPanels(result.panels);
    // A view showing the map page shows the new log (the same log judged again: on the tab the
    // user chose from).
    if (refresh) {
        mapSite_->Refresh(*WebBrowser1->page(), again);
    }
    ShowLoadError(result);
}

std::unique_ptr<TStartingLoad> TFormZero::StartLoading(const QStringList& paths,
                                                       const FileOpener& files) {
    std::vector<std::string> names;
    for (const QString& path : paths) {
        names.push_back(QFile::encodeName(path).toStdString());
    }
    LoadOptions options = Options(files, RulesChoice{});
    // Read here rather than on the load's thread, which must not read the environment while
    // the browser may change it.
    options.localeCodePage = EnvironmentCodePage();
    return std::make_unique<TStartingLoad>(
        std::move(names), std::move(options),
        [](const ProgramData& data) { return MapPageJson(data, OfferedShippedRules()); });
}

void TFormZero::ShowWhenLoaded(std::unique_ptr<TStartingLoad> load) {
    starting_ = std::move(load);
    loading_ = true;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    mapSite_->DataComing();
    const auto ended = [this] {
        TApplication::Instance().RunHandler([this] { StartingLoadEnded(); });
    };
    if (starting_->Done()) {
        QTimer::singleShot(0, this, ended);
    } else {
        connect(starting_.get(), &TStartingLoad::Finished, this, ended);
    }
}

void TFormZero::StartingLoadEnded() {
    // Deleted once back in the event loop: this runs inside its signal.
    TStartingLoad* load = starting_.release();
    load->deleteLater();
    QGuiApplication::restoreOverrideCursor();
    loading_ = false;
    TStartingLoad::Outcome& outcome = load->Result();
    const bool refused = outcome.bands.refusal.has_value();
    if (!outcome.error && !refused) {
        UnitZeroData() = std::move(outcome.data);
    }
    // A page that asks for its data from now on, or asked since the load began, gets this
    // load's document: told to ask again, it would drop the answer on its way and ask twice.
    const bool olderShown = mapSite_->DataReady(std::move(outcome.document));
    if (outcome.error) {
        std::rethrow_exception(outcome.error);
    }
    QStringList paths;
    for (const std::string& path : load->Paths()) {
        paths << QFile::decodeName(path.c_str());
    }
    if (paths.size() == 1) {
        OpenDialogEDI->SetFileName(paths.front());
        ShowOne(paths.front(), outcome.one, false, olderShown);
    } else {
        ShowBands(paths, outcome.bands, olderShown);
    }
}

void TFormZero::ShowLoadError(const LoadResult& result) {
    if (!result.error) {
        return;
    }
    if (result.error->kind == LoadErrorKind::Conversion) {
        throw LoadFailure(result.error->message);
    }
    ShowStopBox(dialogs_, QString::fromUtf16(kErrorBoxCaption),
                QString::fromStdString(result.error->message));
}

void TFormZero::showEvent(QShowEvent* event) {
    // The window's own drag events come before Qt hands them to a control: the map pane would
    // open a dropped file itself, a panel or the address box would take its name as text.
    // Installing the filter again does nothing.
    if (QWindow* window = windowHandle(); window != nullptr) {
        window->installEventFilter(this);
    }
    QWidget::showEvent(event);
}

bool TFormZero::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched != windowHandle() ||
        (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)) {
        return QWidget::eventFilter(watched, event);
    }
    auto* drag = static_cast<QDropEvent*>(event);
    const std::optional<QStringList> files = DroppedFiles(drag->mimeData());
    if (!files) {
        // Addresses that are not logs (a folder, a web address) are refused, except as text in
        // the address box: a panel would paste their names.
        const QMimeData* carried = drag->mimeData();
        if (carried != nullptr && carried->hasUrls() &&
            !OverAddressBox(drag->position().toPoint())) {
            drag->ignore();
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    // The file is read, never moved: a drop taken as a move would have its source delete it.
    const Qt::DropActions actions = drag->possibleActions();
    const Qt::DropAction action = actions.testFlag(Qt::CopyAction)   ? Qt::CopyAction
                                  : actions.testFlag(Qt::LinkAction) ? Qt::LinkAction
                                                                     : Qt::IgnoreAction;
    if (loading_ || action == Qt::IgnoreAction) {
        drag->ignore();
        return true;
    }
    drag->setDropAction(action);
    drag->accept();
    if (type == QEvent::Drop) {
        // The load runs once the drop is over, so that the program the file came from is not
        // kept waiting.
        QTimer::singleShot(0, this, [this, paths = *files] {
            TApplication::Instance().RunHandler([this, &paths] { LoadFiles(paths); });
        });
    }
    return true;
}

bool TFormZero::OverAddressBox(QPoint point) const {
    const QWidget* target = childAt(point);
    return target != nullptr && (target == ComboBoxURL || ComboBoxURL->isAncestorOf(target));
}

void TFormZero::ShowPanels(const PanelLines& panels) {
    MemoInfo->setPlainText(JoinedLines(panels.info));
    MemoLocators->setPlainText(JoinedLines(panels.locators));
    MemoWWL->setPlainText(JoinedLines(panels.squares));
}

void TFormZero::Button3Click() {
    try {
        const QString address = ComboBoxURL->currentText();
        const std::optional<QUrl> url = NavigableUrl(address, mapSite_->PageUrl());
        if (!url) {
            return;
        }
        WebBrowser1->load(*url);
        ComboBoxURL->addItem(address);
    } catch (...) {
        // The navigate action reports nothing; a refused address is simply not listed.
    }
}

} // namespace torvix
