// Beyond the dialog's own controls: the transparent window dragged, resized and nudged in the
// preview, files dropped onto the window, the file named at start, and the preview on a
// high-density screen.
#include "WindowFixture.h"
#include "app/window/FileOpening.h"
#include "app/window/PreviewOverlay.h"
#include "support/BmpBuilder.h"
#include "support/ClipBuilder.h"
#include "support/TemplateBuilder.h"

#include <QApplication>
#include <QCursor>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>

namespace {

class DirectManipulation : public WindowTest
{
protected:
    CPreviewOverlay* Overlay() const { return window->Overlay(); }
    QPoint At(int x, int y) const { return Overlay()->PointOfPixel(x, y); }

    // Mouse events as the platform sends them, with the buttons held during a move.
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent event(type, at, Overlay()->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(Overlay(), &event);
    }
    void Hover(int x, int y) { Mouse(QEvent::MouseMove, At(x, y), Qt::NoButton, Qt::NoButton); }
    void DragPixels(int fromX, int fromY, int toX, int toY)
    {
        Mouse(QEvent::MouseButtonPress, At(fromX, fromY), Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseMove, At((fromX + toX) / 2, (fromY + toY) / 2), Qt::NoButton,
              Qt::LeftButton);
        Mouse(QEvent::MouseMove, At(toX, toY), Qt::NoButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, At(toX, toY), Qt::LeftButton, Qt::NoButton);
    }
    std::array<std::string, 4> Edits() const
    {
        std::array<std::string, 4> texts;
        const int ids[] = {IDC_EDIT_X, IDC_EDIT_Y, IDC_EDIT_W, IDC_EDIT_H};
        for (size_t i = 0; i < texts.size(); ++i)
            texts[i] = Edit(ids[i])->text().toStdString();
        return texts;
    }
    Qt::CursorShape Shape() const { return Overlay()->cursor().shape(); }

    // A file dropped onto the window, at the middle of the preview; whether the drop was taken.
    bool Drop(const std::vector<std::string>& paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const std::string& p : paths)
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
        data.setUrls(urls);
        const QPointF at = window->ImageArea().center();
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &drop);
        // The command runs once the drop is over.
        QCoreApplication::processEvents();
        return drop.isAccepted();
    }
    void OpenTemplate(const std::string& path)
    {
        prompts.openAnswers.push_back(path);
        Click(IDC_OPEN_TEMPLATE);
    }
};

TEST_F(DirectManipulation, AFileLoadGifRefusesOpensTheImportDialogWhenTheImporterReadsIt)
{
    struct Row
    {
        const char* name;
        std::string file;
        std::vector<uint8_t> bytes;
        bool atStart; // named at start rather than dropped
        bool imported;
    };
    const Row rows[] = {
        {"a dropped GIF of another size", "wide.gif", MakeTestGif(300, 100), false, true},
        {"a dropped bitmap", "tall.BMP", MakeBmp(100, 120), false, true},
        {"a bitmap named at start", "photo", MakeBmp(300, 200), true, true},
        {"a dropped file that is no picture", "junk.png", {1, 2, 3}, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = WriteFile(row.file, row.bytes);
        prompts.importPaths.clear();
        prompts.errors.clear();
        if (window->Document().IsModified())
            prompts.askAnswers.push_back(Answer::No);
        if (row.imported)
            prompts.importScripts.push_back(
                [](CImportDlg& dialog) { QTest::mouseClick(dialog.OkButton(), Qt::LeftButton); });
        if (row.atStart) {
            window->OpenFile(path, CommandForStartFile(path));
        } else {
            ASSERT_TRUE(Drop({path}));
        }
        EXPECT_EQ(prompts.importPaths.size(), row.imported ? 1u : 0u);
        if (row.imported) {
            EXPECT_TRUE(prompts.errors.empty());
            EXPECT_EQ(window->Document().Path(), path);
            EXPECT_EQ(window->windowTitle(), "Untitled - Orvane Caller ID JOV Tool");
        } else {
            EXPECT_EQ(prompts.errors,
                      std::vector<std::string>{"File '" + path + "' is not a valid image file."});
        }
    }
}

TEST_F(DirectManipulation, DraggingMovesTheWindowWithTheEditsAndThePreviewFollowing)
{
    OpenTemplate(WriteFile("t.jov", MakeTemplate(2, {79, 46, 139, 126}, MakeTestGif(218, 172))));
    ASSERT_FALSE(window->Document().IsModified());
    Hover(100, 80);
    EXPECT_EQ(Shape(), Qt::SizeAllCursor);

    Mouse(QEvent::MouseButtonPress, At(100, 80), Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, At(110, 85), Qt::NoButton, Qt::LeftButton);
    // Live, before the button is released.
    EXPECT_EQ(Edits(), (std::array<std::string, 4>{"89", "51", "60", "80"}));
    EXPECT_EQ(PreviewPixel(*window, 89, 51), 0x000000u); // the outline's new corner
    EXPECT_EQ(PreviewPixel(*window, 79, 46), 0xFF0000u); // the frame where it was
    EXPECT_TRUE(Button(IDC_SAVE)->isEnabled());
    Mouse(QEvent::MouseMove, At(1000, -1000), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, At(1000, -1000), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(Edits(), (std::array<std::string, 4>{"158", "0", "60", "80"}));
    EXPECT_EQ(window->Document().WindowRect(), (RECT{158, 0, 218, 80}));
    EXPECT_TRUE(window->Document().IsModified());
    ExpectScreenShowsPreview(*window, Screen());
}

TEST_F(DirectManipulation, EdgesAndCornersResizeAndThePointerSaysWhich)
{
    const struct
    {
        const char* name;
        int x, y;
        Qt::CursorShape shape;
    } hovers[] = {
        {"inside", 100, 80, Qt::SizeAllCursor},
        {"left", 79, 80, Qt::SizeHorCursor},
        {"right", 140, 80, Qt::SizeHorCursor},
        {"top", 100, 45, Qt::SizeVerCursor},
        {"bottom", 100, 125, Qt::SizeVerCursor},
        {"top-left", 78, 45, Qt::SizeFDiagCursor},
        {"top-right", 138, 46, Qt::SizeBDiagCursor},
        {"bottom-left", 79, 126, Qt::SizeBDiagCursor},
        {"bottom-right", 138, 125, Qt::SizeFDiagCursor},
        {"outside", 20, 20, Qt::ArrowCursor},
    };
    for (const auto& h : hovers) {
        SCOPED_TRACE(h.name);
        Hover(h.x, h.y);
        EXPECT_EQ(Shape(), h.shape);
    }

    DragPixels(138, 125, 300, 300); // bottom-right, far past the image
    EXPECT_EQ(Edits(), (std::array<std::string, 4>{"79", "46", "139", "126"}));
    DragPixels(79, 100, 300, 100); // the left edge past the right one: one pixel wide
    EXPECT_EQ(Edits(), (std::array<std::string, 4>{"217", "46", "1", "126"}));
    DragPixels(216, 45, 100, 20); // top-left of a one-pixel window, from its grip outside
    EXPECT_EQ(window->Document().WindowRect(), (RECT{101, 21, 218, 172}));
    // Nothing loaded: the window moves, but there is nothing to save.
    EXPECT_FALSE(Button(IDC_SAVE)->isEnabled());
}

TEST_F(DirectManipulation, ArrowKeysNudgeWhileThePreviewHasTheFocus)
{
    Mouse(QEvent::MouseButtonPress, At(10, 10), Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, At(10, 10), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(window->focusWidget(), Overlay()); // a click on the preview takes the focus
    QTest::keyClick(Overlay(), Qt::Key_Right);
    QTest::keyClick(Overlay(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Edits(), (std::array<std::string, 4>{"80", "56", "60", "80"}));
    QTest::keyClick(Overlay(), Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(Overlay(), Qt::Key_Up);
    EXPECT_EQ(Edits(), (std::array<std::string, 4>{"70", "55", "60", "80"}));
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(Overlay(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(window->Document().WindowRect(), (RECT{70, 92, 130, 172})); // stopped at 172
    EXPECT_EQ(window->focusWidget(), Overlay()); // the arrows never moved the focus
}

// A held arrow key's repeats that queued up behind a slow move (an imported picture's GIF made
// again) are one move by their sum, not a backlog; a key pressed anew moves at once.
TEST_F(DirectManipulation, RepeatsOfAHeldArrowQueuedTogetherAreOneMove)
{
    Mouse(QEvent::MouseButtonPress, At(10, 10), Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, At(10, 10), Qt::LeftButton, Qt::NoButton);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::postEvent(Overlay(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Right,
                                                             Qt::NoModifier, QString(), true));
    QCoreApplication::postEvent(Overlay(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Down,
                                                         Qt::ShiftModifier, QString(), true));
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(Edits(), (std::array<std::string, 4>{"84", "56", "60", "80"}));
    window->Document().Undo(); // the queued repeats made one move
    EXPECT_EQ(Edits(), (std::array<std::string, 4>{"79", "46", "60", "80"}));
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(Overlay(), &repeat);
    QTest::keyClick(Overlay(), Qt::Key_Up); // a new press first makes the repeats' move
    EXPECT_EQ(Edits(), (std::array<std::string, 4>{"78", "45", "60", "80"}));
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(Edits(), (std::array<std::string, 4>{"78", "45", "60", "80"}));
}

TEST_F(DirectManipulation, FocusIsAFrameOutsideThePictureThatKeepsItsColours)
{
    // A red picture on each platform: every image pixel is painted the same with and without the
    // focus, and the focus still shows around it. The keyboard has been used to move the focus
    // before, which is when styles draw their focus marks.
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get()))
        GTEST_SKIP() << "the window cannot be made active here";
    window->setAttribute(Qt::WA_KeyboardFocusChange, true);
    for (const QSize size : {QSize(218, 172), QSize(176, 180)}) {
        SCOPED_TRACE(size.width());
        if (window->Document().IsModified())
            prompts.askAnswers.push_back(Answer::No);
        LoadGif(WriteFile("red.gif", MakeTestGif(static_cast<uint16_t>(size.width()),
                                                 static_cast<uint16_t>(size.height()))));
        ASSERT_EQ(window->ImageArea().size(), size);
        Button(IDC_LOAD_GIF)->setFocus();
        ASSERT_FALSE(Overlay()->hasFocus());
        const QImage unfocused = Screen();
        Mouse(QEvent::MouseButtonPress, At(2, 2), Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, At(2, 2), Qt::LeftButton, Qt::NoButton);
        ASSERT_TRUE(Overlay()->hasFocus());
        const QImage focused = Screen();

        const QRect image = window->ImageArea();
        const RECT w = window->Document().WindowRect();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QPoint at = image.topLeft() + QPoint(x, y);
                ASSERT_EQ(focused.pixel(at), unfocused.pixel(at)) << x << ", " << y;
                const bool onOutline = x >= w.left && x < w.right && y >= w.top && y < w.bottom;
                if (!onOutline) {
                    ASSERT_EQ(focused.pixel(at), qRgb(255, 0, 0)) << x << ", " << y;
                }
            }
        }
        const QRect frame = window->Control(IDC_PREVIEW_FRAME)->geometry();
        EXPECT_NE(focused.copy(frame), unfocused.copy(frame)); // the focus is still visible
    }
}

TEST_F(DirectManipulation, NothingMovesWhilePlaying)
{
    LoadGif(WriteFile("three.gif", MakeTestGif(218, 172, 3)));
    Click(IDC_PLAY);
    ASSERT_TRUE(window->Document().IsPlaying());
    Hover(100, 80);
    EXPECT_EQ(Shape(), Qt::ArrowCursor);
    DragPixels(100, 80, 120, 90);
    Overlay()->setFocus();
    QTest::keyClick(Overlay(), Qt::Key_Right);
    EXPECT_EQ(window->Document().WindowRect(), (RECT{79, 46, 139, 126}));
    Click(IDC_PLAY);
    DragPixels(100, 80, 120, 90);
    EXPECT_EQ(window->Document().WindowRect(), (RECT{99, 56, 159, 136}));
}

TEST_F(DirectManipulation, DroppedFilesRunLoadGifAndOpenAfterTheSaveQuestion)
{
    const std::string gif = WriteFile("anim.GIF", MakeTestGif(176, 180));
    ASSERT_TRUE(Drop({gif}));
    EXPECT_TRUE(prompts.openFilters.empty()); // no file dialog
    EXPECT_EQ(window->windowTitle(), "Untitled - Orvane Caller ID JOV Tool");
    EXPECT_EQ(window->Document().Path(), gif);
    EXPECT_TRUE(Button(IDC_SMARTPHONE)->isChecked());

    // Unsaved work: the question comes first; Cancel keeps everything as it was.
    const std::string jov =
        WriteFile("t.jov", MakeTemplate(2, {1, 2, 3, 4}, MakeTestGif(218, 172)));
    prompts.askAnswers.push_back(Answer::Cancel);
    ASSERT_TRUE(Drop({jov}));
    ASSERT_EQ(prompts.questions.size(), 1u);
    EXPECT_EQ(prompts.questions[0], "Do you want to save current settings into a JOV file?");
    EXPECT_EQ(window->Document().Path(), gif);
    // The dropped name does not linger as the answer of the next file dialog.
    prompts.askAnswers.push_back(Answer::No); // that Open asks too
    prompts.openAnswers.push_back(std::nullopt);
    Click(IDC_OPEN_TEMPLATE);
    EXPECT_EQ(prompts.openFilters.size(), 1u);

    prompts.askAnswers.push_back(Answer::No);
    ASSERT_TRUE(Drop({jov}));
    EXPECT_EQ(window->windowTitle(), "t.jov - Orvane Caller ID JOV Tool");
    EXPECT_EQ(window->Document().WindowRect(), (RECT{1, 2, 3, 4}));
    EXPECT_FALSE(window->Document().IsModified());

    // Only one .gif or .jov file, or a picture to import, is taken.
    EXPECT_FALSE(Drop({WriteFile("notes.txt", {1, 2, 3})}));
    EXPECT_FALSE(Drop({gif, jov}));
    EXPECT_EQ(window->Document().Path(), jov);
    prompts.askAnswers.clear();
}

TEST_F(DirectManipulation, TheFileNamedAtStartOpensAsTheDialogsWould)
{
    const std::string jov =
        WriteFile("start.jov", MakeTemplate(1, {0, 0, 176, 180}, MakeTestGif(176, 180)));
    const std::string noExtension =
        WriteFile("template", MakeTemplate(2, {0, 0, 9, 9}, MakeTestGif(218, 172)));
    const std::string gif = WriteFile("pic", MakeTestGif(218, 172));
    const std::string clip = WriteFile("movie", cliptest::BuildClip(cliptest::ClipSpec()));
    const std::string text = WriteFile("readme", {'h', 'e', 'l', 'l', 'o'});
    // The content decides over the name, for the start file and a drop alike, as in jovtool;
    // a drop takes a .gif or .jov name, a picture's, or a file whose content is a template, a
    // picture or a clip.
    const std::string misnamed =
        WriteFile("template.gif", MakeTemplate(2, {0, 0, 9, 9}, MakeTestGif(218, 172)));
    const std::string gifAsJov = WriteFile("picture.jov", MakeTestGif(218, 172));
    const struct
    {
        std::string path;
        FileCommand atStart;
        std::optional<FileCommand> dropped;
    } files[] = {
        {jov, FileCommand::OpenTemplate, FileCommand::OpenTemplate},
        {noExtension, FileCommand::OpenTemplate, FileCommand::OpenTemplate},
        {gif, FileCommand::LoadGif, FileCommand::LoadGif},
        {clip, FileCommand::LoadGif, FileCommand::LoadGif},
        {text, FileCommand::LoadGif, std::nullopt},
        {folder / "missing.Gif", FileCommand::LoadGif, FileCommand::LoadGif},
        {misnamed, FileCommand::OpenTemplate, FileCommand::OpenTemplate},
        {gifAsJov, FileCommand::LoadGif, FileCommand::LoadGif},
        // A picture to import is loaded as a GIF first, whatever its extension's case.
        {folder / "photo.JPEG", FileCommand::LoadGif, FileCommand::LoadGif},
        {folder / "logo.webp", FileCommand::LoadGif, FileCommand::LoadGif},
        {folder / "beach.MP4", FileCommand::LoadGif, FileCommand::LoadGif},
        {folder / "notes.txt", FileCommand::LoadGif, std::nullopt},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.path);
        EXPECT_EQ(CommandForStartFile(f.path), f.atStart);
        EXPECT_EQ(CommandForDroppedFile(f.path), f.dropped);
    }

    const struct
    {
        std::vector<std::string> args;
        std::optional<std::string> file;
        std::string error;
    } lines[] = {
        {{}, std::nullopt, ""},
        {{jov}, jov, ""},
        {{"--", "-odd.gif"}, "-odd.gif", ""},
        {{jov, gif}, std::nullopt, "one file at most"},
        {{"--help"}, std::nullopt, "unknown option '--help'"},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(line.error);
        std::vector<std::string> args = line.args;
        std::string program = "templatetool";
        std::vector<char*> argv = {program.data()};
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const StartArguments parsed =
            ParseStartArguments(static_cast<int>(argv.size() - 1), argv.data());
        EXPECT_EQ(parsed.file, line.file);
        EXPECT_EQ(parsed.error, line.error);
    }

    window->OpenFile(jov, CommandForStartFile(jov));
    EXPECT_TRUE(prompts.openFilters.empty());
    EXPECT_TRUE(prompts.questions.empty());
    EXPECT_EQ(window->windowTitle(), "start.jov - Orvane Caller ID JOV Tool");
    EXPECT_TRUE(Button(IDC_SMARTPHONE)->isChecked());
    EXPECT_FALSE(Button(IDC_POCKET_PC)->isEnabled());
    EXPECT_EQ(Edits(), (std::array<std::string, 4>{"0", "0", "176", "180"}));

    // A file that is not what it claims gets the command's own message.
    const std::string bad = WriteFile("bad.gif", {'G', 'I', 'F'});
    window->OpenFile(bad, CommandForStartFile(bad));
    ASSERT_EQ(prompts.errors.size(), 1u);
    EXPECT_EQ(prompts.errors[0], "File '" + bad + "' is not a valid image file.");
}

// Twice the device pixels: every image pixel is a sharp 2 x 2 square of its own colour.
TEST_F(DirectManipulation, HighDensityPreviewIsScaledByWholeNumbersWithoutBlur)
{
    LoadGif(WriteFile("p.gif", MakeTestGif(218, 172)));
    QWidget* frame = Ctl(IDC_PREVIEW_FRAME);
    QImage shown(frame->size() * 2, QImage::Format_RGB32);
    shown.setDevicePixelRatio(2);
    shown.fill(Qt::gray);
    frame->render(&shown);
    const QPoint origin = (window->ImageArea().topLeft() - frame->pos()) * 2;
    int mismatches = 0;
    for (int y = 0; y < 172; ++y) {
        for (int x = 0; x < 218; ++x) {
            const uint32_t expected = PreviewPixel(*window, x, y);
            for (int d = 0; d < 4; ++d) {
                const QPoint p = origin + QPoint(2 * x + d % 2, 2 * y + d / 2);
                if ((shown.pixel(p) & 0xFFFFFF) != expected && ++mismatches <= 3)
                    ADD_FAILURE() << "image pixel " << x << "," << y;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}
} // namespace
