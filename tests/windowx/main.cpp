// The X suite's main: its tests read what the X server holds, so it runs on X only (CTest starts
// it under xvfb-run), with the program's own application names.
#include "app/window/TemplateToolApp.h"

#include <cstdio>

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArray("xcb"));
    QApplication application(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "jov_windowx_tests: needs an X server\n");
        return 1;
    }
    CTemplateToolApp::SetApplicationNames();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
