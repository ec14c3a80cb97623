// The application: checks that there is a display to show the window on, creates the Qt
// application, runs the main window until it closes and returns the program's exit status.
#pragma once

#include <string>

class CTemplateToolApp
{
public:
    // Why the window cannot be shown here, or "" when a display (or an explicit Qt platform) is
    // available. Looked at before Qt starts, so that no display means a clear message rather than
    // Qt's abort.
    static std::string MissingDisplayReason();

    // The application's names for the desktop (the program and its desktop entry). No display
    // name is set: Qt would append it to every caption that does not end with it, and each
    // caption of ours is exactly as written ("About...", "Open", the message boxes' title).
    static void SetApplicationNames();

    // Runs the program: 0 when the window was closed normally, non-zero when it could not start.
    // argv may hold Qt's own options (-platform, -display, ...) and one file, a GIF or a template,
    // which is opened at start as the file dialogs would open it.
    int Run(int argc, char** argv);
};
