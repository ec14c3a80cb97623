// The window suite's main: Qt needs its application object before any widget exists.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // CTest sets the offscreen platform; a run by hand gets it too, so no window ever appears.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
