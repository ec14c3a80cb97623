// Start-up and the run of the main window.
#include "app/window/TemplateToolApp.h"

#include "app/Messages.h"
#include "app/window/FileOpening.h"
#include "app/window/QtPrompts.h"
#include "app/window/TemplateToolDlg.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTimer>

namespace {

bool HasValue(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// Qt's own command-line options that choose a platform or a display.
bool NamesPlatform(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "-platform") == 0 || std::strcmp(arg, "--platform") == 0 ||
            std::strcmp(arg, "-display") == 0 || std::strcmp(arg, "--display") == 0) {
            return true;
        }
    }
    return false;
}

// Whether the X server that DISPLAY names answers. Qt's X platform aborts the program when it
// cannot connect, so we ask first, through the same library Qt would use. When that library
// cannot be loaded we cannot tell, and leave the verdict to Qt.
bool XDisplayAnswers()
{
    void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (xcb == nullptr) {
        return true;
    }
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
    auto hasError = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
    auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
    bool answers = true;
    if (connect != nullptr && hasError != nullptr && disconnect != nullptr) {
        void* connection = connect(nullptr, nullptr);
        answers = connection != nullptr && hasError(connection) == 0;
        if (connection != nullptr) {
            disconnect(connection);
        }
    }
    dlclose(xcb);
    return answers;
}

// Without its Wayland plugin Qt falls back to X, which then needs DISPLAY.
bool HasWaylandPlugin()
{
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                         QStringLiteral("/platforms"));
    return !platforms.entryList({QStringLiteral("libqwayland*")}, QDir::Files).isEmpty();
}

constexpr const char kHowToRun[] =
    "Start the program inside a graphical session, or choose a Qt platform with "
    "QT_QPA_PLATFORM (for example QT_QPA_PLATFORM=offscreen).";

} // namespace

std::string CTemplateToolApp::MissingDisplayReason()
{
    if (HasValue("QT_QPA_PLATFORM")) {
        return std::string();
    }
    if (HasValue("WAYLAND_DISPLAY") && HasWaylandPlugin()) {
        return std::string();
    }
    if (!HasValue("DISPLAY")) {
        if (HasValue("WAYLAND_DISPLAY")) {
            return std::string("templatetool: this Qt has no Wayland platform plugin and DISPLAY "
                               "is not set.\n") +
                   kHowToRun;
        }
        return std::string("templatetool: no display found (neither DISPLAY nor WAYLAND_DISPLAY "
                           "is set).\n") +
               kHowToRun;
    }
    if (!XDisplayAnswers()) {
        return std::string("templatetool: cannot connect to the X display '") +
               std::getenv("DISPLAY") + "'.\n" + kHowToRun;
    }
    return std::string();
}

void CTemplateToolApp::SetApplicationNames()
{
    QApplication::setApplicationName(QStringLiteral("templatetool"));
    QApplication::setDesktopFileName(QStringLiteral("com.orvane.jovtemplatetool"));
}

int CTemplateToolApp::Run(int argc, char** argv)
{
    // A wrong command line is told as such, not as a missing display.
    if (const StartArguments early = ParseFullArguments(argc, argv); !early.error.empty()) {
        std::fprintf(stderr, "templatetool: %s\n%s\n", early.error.c_str(), kStartUsage);
        return 2;
    }
    if (!NamesPlatform(argc, argv)) {
        const std::string reason = MissingDisplayReason();
        if (!reason.empty()) {
            std::fprintf(stderr, "%s\n", reason.c_str());
            return 2;
        }
    }
    // The preview shows one image pixel per logical pixel; whole-number device scales keep every
    // image pixel a sharp square of device pixels on high-density screens.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::Round);
    QApplication application(argc, argv);
    // What Qt left of the command line: at most the one file to open.
    const StartArguments arguments = ParseStartArguments(argc, argv);
    if (!arguments.error.empty()) {
        std::fprintf(stderr, "templatetool: %s\n%s\n", arguments.error.c_str(), kStartUsage);
        return 2;
    }
    const std::optional<std::string>& startFile = arguments.file;
    SetApplicationNames();

    CQtPrompts prompts;
    CTemplateToolDlg window(prompts);
    if (!window.Init()) {
        return 1;
    }
    window.show();
    if (startFile) {
        // Once the window is up, so that the save question and any message have it as owner.
        const std::string file = *startFile;
        QTimer::singleShot(0, &window,
                           [&window, file] { window.OpenFile(file, CommandForStartFile(file)); });
    }
    window.exec();
    return 0;
}
