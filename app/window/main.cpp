// The template tool's window program. --help and --version are answered before Qt starts, so
// they work without a display.
#include "app/window/TemplateToolApp.h"
#include "platform/Allocator.h"

#include <cstdio>
#include <cstring>

namespace {
// Statuses 1 and 2 can only come from CTemplateToolApp::Run, since main itself returns 0 or Run's
// result; keep this text in step with it.
constexpr const char kHelp[] =
    "Usage: templatetool [FILE]\n"
    "The caller-ID template tool: turns a 218x172 (Pocket PC) or 176x180\n"
    "(SmartPhone) GIF into a template (.jov) with its transparent window, and edits\n"
    "saved templates.\n"
    "\n"
    "FILE, a GIF or a template file, is opened at start as Load GIF or Open would\n"
    "open it. \"--\" ends the options, so a FILE may start with '-'. Qt's own\n"
    "options (-platform, -display, ...) are taken as well.\n"
    "\n"
    "Options:\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when the window was closed; 1 when it could not start; 2 for a\n"
    "bad command line or when there is no display to show the window on.\n";
} // namespace

int main(int argc, char** argv)
{
    // Stops at "--", so "templatetool -- --help" leaves "--help" for Run instead of printing the
    // help. The first match wins: "--version --help" prints only the version. Other arguments pass
    // through here unjudged.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("templatetool %s\n", JOV_VERSION);
            return 0;
        }
    }
    // Comes before app is constructed, so whatever its constructor and Run allocate is requested
    // after this call.
    TuneAllocator();
    CTemplateToolApp app;
    return app.Run(argc, argv);
}
