// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StartUp.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QSettings>
#include <QStringList>

#include "app/Application.h"
#include "app/MapSite.h"
#include "app/MessageBoxes.h"
#include "app/StartingLoad.h"
#include "app/UnitZero.h"
#include "load/ErrorText.h"

using namespace Qt::StringLiterals;

namespace torvix {
namespace {

// A path where no file or folder can ever be made.
constexpr char kNowhere[] = "/dev/null/torvix";

QString DemangledName(const char* name) {
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> readable(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return QString::fromUtf8(status == 0 && readable ? readable.get() : name);
}

QString ErrorClassName(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return DemangledName(typeid(e).name());
    } catch (...) {
        return u"(inconnue)"_s;
    }
}

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
    bool help = false;
    bool version = false;
    bool options = true;
    QString error;
    QStringList files;
    for (const QString& argument : arguments) {
        if (options && argument == u"--"_s) {
            options = false;
        } else if (options && (argument == u"-h"_s || argument == u"--help"_s)) {
            help = true;
        } else if (options && argument == u"--version"_s) {
            version = true;
        } else if (options && argument.startsWith(u'-')) {
            if (error.isEmpty()) {
                error = u"option inconnue : "_s + argument;
            }
        } else if (argument.isEmpty()) {
            if (error.isEmpty()) {
                error = u"nom de fichier vide"_s;
            }
        } else {
            files << argument;
        }
    }
    CommandLine command;
    if (help) {
        command.action = CommandLine::Action::Help;
    } else if (version) {
        command.action = CommandLine::Action::Version;
    } else if (!error.isEmpty()) {
        command.action = CommandLine::Action::UsageError;
        command.error = error;
    } else {
        for (const QString& file : files) {
            command.files << QDir::cleanPath(QFileInfo(file).absoluteFilePath());
        }
    }
    return command;
}

QString HelpText() {
    return u"Usage : Torvix_Statistiques [FICHIER...]\n"
           "\n"
           "Ouvre la fenêtre de Torvix Statistiques : le résumé d'un journal de concours VHF/UHF\n"
           "au format EDI, ses locators distincts, le décompte de ses carrés WWL et la carte de\n"
           "ses QSO. Avec FICHIER, la fenêtre charge ce journal dès qu'elle s'ouvre, comme après\n"
           "son choix par « Charger fichier EDI » ; un fichier déposé sur la fenêtre est chargé\n"
           "de même et remplace le précédent. Plusieurs FICHIER, ou plusieurs fichiers déposés\n"
           "ensemble, sont les journaux des bandes d'une même station dans un même concours :\n"
           "la page les montre bande par bande et leur total. Chaque lancement ouvre sa propre\n"
           "fenêtre : deux journaux ouverts l'un après l'autre depuis le bureau s'affichent côte\n"
           "à côte.\n"
           "\n"
           "  -h, --help       affiche cette aide\n"
           "  --version        affiche la version\n"
           "\n"
           "Le séparateur décimal du décompte des carrés est celui de la langue de l'utilisateur\n"
           "(LC_ALL, LC_NUMERIC, LANG).\n"
           "Code de sortie : 0 à la fermeture de la fenêtre, 1 si elle n'a pu s'ouvrir, 2 pour\n"
           "une erreur d'usage.\n"_s;
}

QString VersionText() {
    return u"Torvix_Statistiques " TORVIX_VERSION "\n"_s;
}

void ChooseSandbox(unsigned effectiveUserId) {
    if (effectiveUserId == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    } else {
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    }
}

void PrepareProcess(unsigned effectiveUserId) {
    ChooseSandbox(effectiveUserId);

    // GL drivers keep compiled shaders under the user's cache folder unless told not to
    // (Mesa, NVIDIA); the browser view and its in-process GPU thread both draw with GL.
    qputenv("MESA_SHADER_CACHE_DISABLE", "true");
    qputenv("__GL_SHADER_DISK_CACHE", "0");
    // Qt Quick, inside the browser view, keeps a shader cache of its own.
    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    // Qt's file dialog saves its history and layout in the user's QtProject.conf when it closes.
    // User-scope settings are pointed below /dev/null, where no folder can ever be made, so that
    // the program reads and writes no settings file at all.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, u"/dev/null"_s);
    }

    // Chromium starts each download into a temporary file under XDG_DATA_HOME (else TMPDIR, else
    // /tmp) before the program is asked about it, and has written part of the body by the time
    // the download is cancelled. Below /dev/null no such file can be made, so a download fails
    // before its first byte. The program keeps no data and no temporary file of its own; the
    // only other readers in the process are Qt's and fontconfig's look-ups of the user's own
    // icons, MIME types and fonts under ~/.local/share, which are then not found.
    qputenv("XDG_DATA_HOME", kNowhere);
    qputenv("TMPDIR", kNowhere);

    // A page that makes an AudioContext would start the desktop's sound system, which makes its
    // folders under the user's configuration folder: the browser gets no audio output at all.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--disable-audio-output")) {
        flags.append(flags.isEmpty() ? "" : " ").append("--disable-audio-output");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }

    // The scheme of the map page that the program serves itself.
    TMapSite::RegisterScheme();

    // Qt WebEngine reports its set-up on every start.
    QLoggingCategory::setFilterRules(u"qt.webenginecontext.info=false"_s);
}

void CheckBrowserComponent() {
    // The places Qt WebEngine looks for its helper process, in its order.
    QStringList candidates;
    const QString fromEnvironment = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (!fromEnvironment.isEmpty()) {
        candidates << fromEnvironment;
    } else {
        candidates << QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) +
                          u"/QtWebEngineProcess"_s
                   << QCoreApplication::applicationDirPath() + u"/QtWebEngineProcess"_s;
    }
    for (const QString& candidate : candidates) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable()) {
            return;
        }
    }
    throw BrowserUnavailable("Le processus du navigateur intégré est introuvable : " +
                             candidates.join(u", "_s).toStdString());
}

QString ApplicationErrorText(const std::exception_ptr& error, const QString& module) {
    const std::string message = StandardErrorBoxText(ErrorMessage(error));
    return u"Exception %1 dans le module %2.\n%3"_s.arg(ErrorClassName(error), module,
                                                        QString::fromStdString(message));
}

int RunProgram(TApplication& app, const std::function<void()>& checkBrowser,
               const std::function<void(TFormZero&)>& started, const QStringList& files) {
    std::unique_ptr<TFormZero> form;
    std::unique_ptr<TStartingLoad> load;
    try {
        checkBrowser();
        // The logs load while the window and its browser start.
        if (!files.isEmpty()) {
            load = TFormZero::StartLoading(files);
        }
        form = std::make_unique<TFormZero>(app.Dialogs());
    } catch (...) {
        const QString module = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        ShowStopBox(app.Dialogs(), QString::fromUtf16(kApplicationErrorCaption),
                    ApplicationErrorText(std::current_exception(), module));
        return 1;
    }
    form->show();
    if (load) {
        form->ShowWhenLoaded(std::move(load));
    }
    if (started) {
        started(*form);
    }
    return TApplication::exec();
}

} // namespace torvix
