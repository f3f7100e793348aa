// SPDX-License-Identifier: GPL-3.0-or-later
// The unit UnitZero: the main window TFormZero with its load command and its map pane.
#pragma once

#include <memory>

#include <QPoint>
#include <QString>
#include <QWidget>

#include "app/UnitZeroData.h"
#include "load/LoadBands.h"
#include "load/LoadLog.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWebEngineProfile;
class QWebEngineView;

namespace torvix {

class TDialogs;
class TFullScreenWindow;
class TMapSite;
class TOpenDialog;
class TPageHandover;
class TStartingLoad;

// The address the map pane opens at start-up, a build setting (TORVIX_DEFAULT_MAP_ADDRESS).
QString DefaultMapAddress();

class TFormZero : public QWidget {
    Q_OBJECT

public:
    // Builds the window and its controls without showing them, then runs the create event (the
    // map pane goes to `mapAddress`, the default address unless a test gives another one).
    // `dialogs` runs the file choice and the boxes; `files` opens the logs. Both must outlive the
    // window. The program answers the view's requests for the host of `mapAddress` itself, with
    // the map page of the last load.
    explicit TFormZero(TDialogs& dialogs, const FileOpener& files = SystemFiles(),
                       const QString& mapAddress = DefaultMapAddress());
    ~TFormZero() override;

    // The controls, under their designed names, which are also their object names.
    QLabel* LOCATORS;
    QLabel* Label2;
    QLabel* Image1;
    QPushButton* Button1;
    QPlainTextEdit* MemoInfo;
    QPlainTextEdit* MemoLocators;
    QPlainTextEdit* MemoWWL;
    QComboBox* ComboBoxURL;
    QPushButton* Button3;
    QWebEngineView* WebBrowser1;
    TOpenDialog* OpenDialogEDI;

    // The load command: one log from the file choice to the three filled panels. A count that
    // does not convert escapes as an error, for the application's standard error box.
    void Button1Click();
    // The same load for a file given without the dialog, on the command line or dropped on the
    // window: the same panels and boxes as after choosing `path`, which the dialog then starts
    // from. Nothing happens while a load runs.
    void LoadFile(const QString& path);
    // Several files at once, from the command line or a drop: the logs of one station's bands in
    // one contest, loaded together (LoadBands), the panels showing the first, then the band the
    // map page's selector shows; logs that are not
    // are refused in a box that names them, and the panels and the map page stay as they were.
    // One file is LoadFile's. Nothing happens while a load runs.
    void LoadFiles(const QStringList& paths);
    // The load of the command line's logs, as LoadFiles loads them, started on a thread of its
    // own before the window exists, so that it runs while the window and its browser start;
    // `files` opens them.
    static std::unique_ptr<TStartingLoad> StartLoading(const QStringList& paths,
                                                       const FileOpener& files = SystemFiles());
    // Shows `load` once it ends, with the panels, boxes and map page that LoadFiles shows; until
    // then the window is as while any load runs, and the map page's requests for its data wait
    // for it. Call before the event loop runs, on a window that has loaded nothing.
    void ShowWhenLoaded(std::unique_ptr<TStartingLoad> load);
    // The log loaded judged again, for this load only, by the shipped rules file `name` (its
    // short name, such as "ok-activity"), or by the checker's own rule when `name` is empty,
    // instead of the rules naming its contest: the same file loaded again, the panels and the map
    // page showing that load. A name that is not a shipped one is refused (the page shows its
    // log again as it was); nothing happens while a load runs, before any load, or after a load
    // of several logs. The next load judges its log by the rules naming it again.
    void CheckAgain(const QString& name);
    // The navigate action: the map pane goes to the address in ComboBoxURL, read exactly as
    // typed, which is then added to its list. An address the address policy refuses
    // (NavigableUrl) is neither loaded nor listed; no error is ever reported.
    void Button3Click();

    // The map page the view gets from the program.
    TMapSite& MapSite() const { return *mapSite_; }

    // The part of the view's height, from its top, that no control of the window covers: the
    // address box and the button lie over the view's lower part (1 while in full screen).
    double FreeViewFraction() const;
    // Whether the view is shown in full screen, outside the window, at its page's request.
    bool InFullScreen() const { return fullScreen_ != nullptr; }

protected:
    // A drag of local files over the window is taken by the window itself, wherever it points,
    // and its drop loads them (LoadFiles); a drag of a folder or addresses is refused (but over the
    // address box, which takes them as text); any other drag goes to the control under the mouse.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The rules a load judges its log by: those naming its contest, or `given` (none: the
    // checker's own rule).
    struct RulesChoice {
        bool named = true;
        const ContestRules* given = nullptr;
    };

    // What a load of the window reads its logs with.
    static LoadOptions Options(const FileOpener& files, RulesChoice rules);

    void FormCreate();
    void LoadChosenFile();
    // The load of one file; `again` when it is the log shown judged again.
    void LoadOne(const QString& path, RulesChoice rules, bool again);
    // Its ending: the panels, then the map page, then the box the load ended with, if any.
    // `refresh`: tell the map page, which has not got the new data yet.
    void ShowOne(const QString& path, const LoadResult& result, bool again, bool refresh);
    void ShowLoadError(const LoadResult& result);
    void LoadBandsOf(const QStringList& paths);
    // Its ending: the panels and the map page, or the box refusing the logs.
    void ShowBands(const QStringList& paths, const BandsLoadResult& result, bool refresh);
    void StartingLoadEnded();
    // The panels of the band `choice` (its index) of the station loaded; anything else changes
    // nothing.
    void ShowBandPanels(const QString& choice);
    void ShowPanels(const PanelLines& panels);
    // Whether `point`, in the window's coordinates, lies over the address box.
    bool OverAddressBox(QPoint point) const;
    void TellFreeHeight();
    // Full screen on: the view moves to a full-screen window of its own; off: it comes back.
    void ShowFullScreen(bool on);

    TDialogs& dialogs_;
    const FileOpener& files_;
    QWebEngineProfile* profile_;
    TMapSite* mapSite_;
    TPageHandover* handover_;
    TFullScreenWindow* fullScreen_ = nullptr;
    bool loading_ = false;
    std::unique_ptr<TStartingLoad> starting_; // the command line's load, until it ends
    QString loadedFile_; // the file of the last load of one log; empty after one of several
};

} // namespace torvix
