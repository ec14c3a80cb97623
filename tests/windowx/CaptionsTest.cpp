// Captions as the X server holds them (_NET_WM_NAME, what a title bar shows): each one exactly the
// window's own text, with nothing appended by the toolkit. The dialogs are the real ones, each
// closed again as soon as its caption has been read.
#include "app/Messages.h"
#include "app/window/FileOpening.h"
#include "app/window/QtPrompts.h"
#include "app/window/TemplateToolDlg.h"
#include "window/WindowFixture.h"

#include <functional>
#include <string>

#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// The window's _NET_WM_NAME once the X server has it; events are processed between the tries,
// so Qt's requests reach the server.
std::string NetWmName(QWidget* widget)
{
    const QString id = QString::number(widget->winId());
    for (int attempt = 0; attempt < 40; ++attempt) {
        QTest::qWait(25);
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("-notype"),
                                              QStringLiteral("_NET_WM_NAME")});
        if (!xprop.waitForFinished(5000) || xprop.exitCode() != 0)
            continue;
        // _NET_WM_NAME = "About..."
        const QString out = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
        const qsizetype first = out.indexOf(QLatin1Char('"'));
        const qsizetype last = out.lastIndexOf(QLatin1Char('"'));
        if (first >= 0 && last > first)
            return out.mid(first + 1, last - first - 1).toStdString();
    }
    return "(no _NET_WM_NAME)";
}

// Runs open, which shows a modal dialog and waits for it, and returns that dialog's caption on
// X; the dialog is rejected once read.
std::string ModalCaption(const std::function<void()>& open)
{
    std::string caption = "(no dialog)";
    QTimer::singleShot(0, [&caption] {
        QWidget* modal = nullptr;
        for (int i = 0; i < 100 && modal == nullptr; ++i) {
            modal = QApplication::activeModalWidget();
            if (modal == nullptr)
                QTest::qWait(10);
        }
        if (modal == nullptr)
            return;
        caption = NetWmName(modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
    open();
    return caption;
}

TEST(CaptionsOnX, AreExactlyTheWindowsOwn)
{
    CTempFolder folder;
    CQtPrompts prompts;
    CTemplateToolDlg window(prompts);
    ASSERT_TRUE(window.Init());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(NetWmName(&window), "Orvane Caller ID JOV Tool");

    const std::string gif = folder / "a.gif";
    {
        std::ofstream out(gif, std::ios::binary);
        const gif::Bytes bytes = MakeTestGif(218, 172);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    window.OpenFile(gif, FileCommand::LoadGif);
    EXPECT_EQ(NetWmName(&window), "Untitled - Orvane Caller ID JOV Tool");

    EXPECT_EQ(ModalCaption([&] { prompts.ShowAbout(&window); }), "About...");
    EXPECT_EQ(ModalCaption([&] { prompts.ShowError(&window, "x"); }), kAppTitle);
    EXPECT_EQ(ModalCaption([&] { prompts.Ask(&window, kMsgAskToSave); }), kAppTitle);
    EXPECT_EQ(ModalCaption([&] { prompts.ChooseFileToOpen(&window, "Gif Files (*.gif)", ""); }),
              "Open");
    EXPECT_EQ(ModalCaption([&] {
                  prompts.ChooseFileToSave(&window, folder / "a", "jov",
                                           "Caller ID template files (*.jov)");
              }),
              "Save As");
    EXPECT_EQ(ModalCaption([&] { prompts.ChooseColour(&window, 0x0000FF); }), "Select Color");
}
} // namespace
