// Import Picture in the window: the button, its file dialog, the import dialog with its playing
// preview and its options, OK taking the picture and Cancel leaving everything; and what a screen
// reader finds in the dialog.
#include "WindowFixture.h"
#include "app/Messages.h"
#include "app/PictureLoading.h"
#include "app/PreviewRenderer.h"
#include "app/window/CropView.h"
#include "app/window/DialogFont.h"
#include "app/window/ImportPreview.h"
#include "app/window/QtPrompts.h"
#include "support/BmpBuilder.h"
#include "support/ClipBuilder.h"

#include <functional>
#include <memory>
#include <set>
#include <string>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>

namespace {

// Until the run under way has been shown (a run takes well under a second here).
void WaitForRun(CImportDlg& dialog)
{
    // qWaitFor keeps the event loop turning, so the dialog can receive the run's result. After 30
    // seconds the ASSERT fails, but it leaves only this helper and the calling test goes on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.IsBusy(); }, 30000));
}

// A 24-bit BMP of rows of blue, green, red bytes.
std::vector<uint8_t> Bmp24(int width, int height, const std::vector<std::vector<uint8_t>>& rows)
{
    BmpSpec spec;
    spec.width = width;
    spec.height = height;
    spec.bitsPerPixel = 24;
    spec.pixels = PackByteRows(rows);
    return BuildBmp(spec);
}

// A 24-bit picture of smooth colours (red across, green down), which few colours cannot keep.
std::vector<uint8_t> GradientBmp(int width, int height)
{
    std::vector<std::vector<uint8_t>> rows;
    for (int y = 0; y < height; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < width; ++x) {
            // Blue runs over the upper half only: at width 300 it goes from 128 to 128 + 299 * 127
            // / 300 = 254.
            row.push_back(uint8_t(128 + x * 127 / width)); // blue
            row.push_back(uint8_t(y * 255 / height));      // green
            row.push_back(uint8_t(x * 255 / width));       // red
        }
        rows.push_back(row);
    }
    return Bmp24(width, height, rows);
}

// A 24-bit picture of noise: no GIF of it is small.
std::vector<uint8_t> NoisyBmp(int width, int height)
{
    std::vector<std::vector<uint8_t>> rows;
    // The fixed start value gives the same noise on every run, so GIF sizes measured from it are
    // repeatable.
    uint32_t state = 12345;
    for (int y = 0; y < height; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < width * 3; ++x) {
            // The unsigned product wraps at 32 bits by definition. The top byte is used because
            // the low bits of such a generator repeat after short periods.
            state = state * 1103515245u + 12345u;
            row.push_back(uint8_t(state >> 24));
        }
        rows.push_back(row);
    }
    return Bmp24(width, height, rows);
}

// Whether image pixel (x, y) lies on the window's 2-pixel outline.
bool OnOutline(const TransparentWindow& w, int x, int y)
{
    // Points outside must be ruled out first, because their distance to an edge is negative and
    // would pass the test below.
    if (x < w.x || y < w.y || x >= w.x + w.w || y >= w.y + w.h)
        return false;
    // The smallest distance to any of the four edges decides. For x = 79 and w = 60, columns 79,
    // 80, 137 and 138 are outline, while 81 and 136 are not.
    return std::min({x - w.x, w.x + w.w - 1 - x, y - w.y, w.y + w.h - 1 - y}) < 2;
}

// The preview on screen against frame `frame` of the template gif as the window's renderer (and
// so jovtool render) draws it: the same colour wherever the template is opaque, the chequered
// ground where it is transparent, the window's black outline over both.
void ExpectPreviewShows(CImportDlg& dialog, const std::vector<uint8_t>& gif, int frame)
{
    GifLoad read = ReadGifBytes(gif);
    ASSERT_TRUE(read);
    PreviewState state = PlayingStateOf(*read.value);
    // The frames are drawn twice, on white and on red. A pixel that differs between the two
    // pictures lets the background through and so is transparent.
    CPreviewPicture onWhite;
    CPreviewPicture onRed;
    // The frames are drawn in order from the first into the same two pictures, since a GIF frame
    // may change only part of the one before.
    for (int i = 0; i <= frame; ++i) {
        state.frameIndex = i;
        state.background = 0xFFFFFF;
        RenderPreview(state, nullptr, &onWhite);
        state.background = 0x0000FF;
        RenderPreview(state, nullptr, &onRed);
    }
    const SIZE size = PreviewImageSize(state.pocketPC);
    ASSERT_EQ(dialog.Preview()->Image().size(), QSize(size.cx, size.cy));
    const QImage shot = dialog.Preview()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint origin = dialog.Preview()->PointOfPixel(0, 0);
    const TransparentWindow window = dialog.Window();
    const int zoom = dialog.Preview()->Zoom();
    int mismatches = 0;
    int transparent = 0;
    for (int y = 0; y < size.cy; ++y) {
        for (int x = 0; x < size.cx; ++x) {
            const uint32_t white = onWhite.PixelAt(x, y);
            // The renderer's pixels have red in the lowest byte and QImage's have blue there, so
            // the outer bytes change places: 0x0000FF becomes 0xFF0000. Either picture would serve
            // for an opaque pixel.
            uint32_t expected = (white & 0xFF) << 16 | (white & 0xFF00) | white >> 16;
            if (OnOutline(window, x, y)) {
                // The outline is tested before transparency because it is painted over the picture
                // and the ground alike. Its pixels are not counted as transparent.
                expected = 0;
            } else if (white != onRed.PixelAt(x, y)) {
                ++transparent;
                // The squares are 8 image pixels wide: (0,0) is white, (8,0) grey and (8,8) white
                // again. They are reckoned before zooming, so they grow with the zoom.
                expected = ((x / 8 + y / 8) % 2) != 0 ? 0xCCCCCC : 0xFFFFFF;
            }
            // Each image pixel a block of zoom x zoom, nearest neighbour.
            for (int sub = 0; sub < zoom * zoom; ++sub) {
                // sub walks the block row by row. At zoom 3, sub = 5 is column 5 % 3 = 2 and row 5
                // / 3 = 1.
                const QPoint at = origin + QPoint(x * zoom + sub % zoom, y * zoom + sub / zoom);
                const uint32_t shown = shot.pixel(at) & 0xFFFFFF;
                // Every mismatch is counted, but only the first three are reported, so a picture
                // that is wrong throughout doesn't flood the log.
                if (shown != expected && ++mismatches <= 3)
                    ADD_FAILURE() << "at " << x << "," << y << " shown " << std::hex << shown
                                  << " expected " << expected;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    // The import's own statement must agree with what was drawn: transparent pixels exist exactly
    // when the result says so.
    EXPECT_EQ(transparent > 0, dialog.ShownResult().transparent);
}

// Mouse events as the platform sends them, with the buttons held during a move.
void SendMouse(QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons held)
{
    // sendEvent delivers the event before it returns, so a caller can check its effect on the very
    // next line.
    QMouseEvent event(type, at, to->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}
void Hover(QWidget* to, QPoint at)
{
    SendMouse(to, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
}
void Drag(QWidget* to, QPoint from, QPoint at)
{
    // The moves name no button as their cause but report the left one as held, which marks a drag.
    // At the release it is no longer held.
    SendMouse(to, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    SendMouse(to, QEvent::MouseMove, (from + at) / 2, Qt::NoButton, Qt::LeftButton);
    SendMouse(to, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
    SendMouse(to, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

// Adds the route through the Import Picture button to the window fixture. The tests that check the
// dialog alone build a CImportDlg themselves, with the fixture's prompts and window.
class ImportDialog : public WindowTest
{
protected:
    void Import(const std::string& path, std::function<void(CImportDlg&)> script)
    {
        // Both answers are queued before the click, because the file dialog and the import dialog
        // run inside it. When Import returns, the script has finished and the window can be
        // checked.
        prompts.openAnswers.push_back(path);
        prompts.importScripts.push_back(std::move(script));
        Click(IDC_IMPORT_PICTURE);
    }
};

TEST_F(ImportDialog, OkTakesTheAnimatedPictureWithTheOptionsChosen)
{
    const std::string anim = WriteFile("anim.gif", MakeTestGif(300, 100, 2));
    Import(anim, [](CImportDlg& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Import Picture - anim.gif");
        WaitForRun(dialog);
        // Fitted to the closer shape, and playing.
        EXPECT_EQ(dialog.Preview()->Image().size(), QSize(218, 172));
        EXPECT_EQ(dialog.FrameCount(), 2);
        EXPECT_TRUE(dialog.IsPlaying());
        const QImage first = dialog.Preview()->Image();
        // Moves on by hand, so the test needn't wait for the animation's timer.
        dialog.ShowNextFrame();
        EXPECT_EQ(dialog.FrameIndex(), 1);
        EXPECT_NE(dialog.Preview()->Image(), first);
        EXPECT_EQ(dialog.InfoLabel()->text(),
                  QString::fromUtf8("GIF, 300 × 100, 2 frames; for Pocket PC, 218 × 172"));

        dialog.PlatformBox()->setCurrentIndex(2); // SmartPhone
        WaitForRun(dialog);
        EXPECT_EQ(dialog.Preview()->Image().size(), QSize(176, 180));
        // A new result starts again at its first frame, although the preview had been at the
        // second.
        EXPECT_EQ(dialog.FrameIndex(), 0);
        dialog.ColoursBox()->setValue(8);
        dialog.DitherBox()->click();
        // OK is pressed without waiting for the run that the last two changes started. The checks
        // after Import show that the window still gets the picture.
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    });
    ASSERT_EQ(prompts.openFilters.size(), 1u);
    EXPECT_EQ(prompts.openFilters[0], DialogFilter(kPictureFilter));
    EXPECT_EQ(prompts.openFilters[0],
              "Picture Files (*.gif *.png *.jpg *.jpeg *.bmp *.webp);;Video Clips (*.mp4 *.m4v "
              "*.mov *.webm *.mkv *.avi *.3gp);;All Files (*)");
    EXPECT_TRUE(prompts.errors.empty());
    EXPECT_EQ(window->windowTitle(), "Untitled - Orvane Caller ID JOV Tool");
    EXPECT_TRUE(Button(IDC_SMARTPHONE)->isChecked());
    // A picture of 176 x 180 belongs to SmartPhone, so the other platform can't be chosen for it.
    EXPECT_FALSE(Button(IDC_POCKET_PC)->isEnabled());
    EXPECT_TRUE(Button(IDC_SAVE)->isEnabled());
    EXPECT_TRUE(Button(IDC_PLAY)->isEnabled());
    EXPECT_EQ(window->Document().FrameCount(), 2);
    EXPECT_TRUE(window->Document().IsModified());
    EXPECT_EQ(window->ImageArea().size(), QSize(176, 180));
    // The import's progress display is gone with it.
    EXPECT_TRUE(window->findChildren<QProgressDialog*>().isEmpty());
}

// "At most [ ] KB" runs the import's own search: the GIF jovtool --max-bytes makes.
TEST_F(ImportDialog, AtMostKilobytesMakesTheBestGifThatFits)
{
    const std::vector<uint8_t> still = NoisyBmp(300, 120);
    // The import is built from bytes in memory, which leaves out the file dialog. It is declared
    // before the dialog that refers to it, so it is destroyed after it.
    CPictureImport import("picture", still);
    CImportDlg dialog(import, prompts, window.get());
    dialog.show();
    EXPECT_EQ(dialog.MaxKilobytesBox()->text(), "no limit");
    WaitForRun(dialog);
    ASSERT_TRUE(dialog.ShownResult().Ok()) << dialog.ShownResult().reason;
    const std::vector<uint8_t> plain = dialog.ShownResult().gif;
    // Dividing by 2048 gives half the plain GIF's size in kilobytes: 100000 bytes make a limit of
    // 48 KB. The unlimited GIF cannot meet that, so the search has work to do.
    const int kilobytes = int(plain.size() / 2048);
    // The limit must be above 1 KB, the value used further down as one that cannot be met.
    ASSERT_GT(kilobytes, 1);

    dialog.MaxKilobytesBox()->setValue(kilobytes);
    WaitForRun(dialog);
    const ImportResult& shown = dialog.ShownResult();
    ASSERT_TRUE(shown.Ok()) << shown.reason;
    EXPECT_EQ(import.Options().maxBytes, uint64_t(kilobytes) * 1024);
    EXPECT_LE(shown.gif.size(), size_t(kilobytes) * 1024);
    ImportOptions options;
    // The platform the dialog settled on is given outright, so both imports work towards the same
    // shape.
    options.platform = shown.platform;
    // Cut is set to match the dialog, whose box starts ticked.
    options.cut = true;
    options.maxBytes = uint64_t(kilobytes) * 1024;
    const ImportResult alone = ImportPicture(still.data(), still.size(), options);
    // Comparing the bytes shows that the dialog adds nothing of its own to the search: the same
    // options give the same file.
    EXPECT_EQ(shown.gif, alone.gif);
    EXPECT_EQ(dialog.SizeLabel()->text(), DescribeGifSize(alone.gif.size(), alone.framesOut) +
                                              " (" + DescribeSizeChoice(alone) + ")");

    // Too few bytes for any GIF: the reason, and nothing to take. (Cut, two colours leave one
    // beside the window's transparent one, and any picture fits in a few hundred bytes.)
    dialog.CutBox()->setChecked(false);
    dialog.MaxKilobytesBox()->setValue(1);
    WaitForRun(dialog);
    EXPECT_FALSE(dialog.ShownResult().Ok());
    EXPECT_TRUE(dialog.InfoLabel()->text().startsWith("no GIF of at most 1024 bytes was reached"))
        << dialog.InfoLabel()->text().toStdString();
    EXPECT_FALSE(dialog.OkButton()->isEnabled());

    dialog.CutBox()->setChecked(true);
    dialog.MaxKilobytesBox()->setValue(0);
    WaitForRun(dialog);
    // Zero, shown as "no limit" in the box, also stands for no limit in the options.
    EXPECT_EQ(import.Options().maxBytes, 0u);
    // With the first settings restored the GIF is the same to the byte, so nothing from the
    // limited runs stays behind.
    EXPECT_EQ(dialog.ShownResult().gif, plain);
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
}

TEST_F(ImportDialog, CancelChangesNothingWhateverWasChosenInTheDialog)
{
    // The loaded GIF gives Cancel something to preserve. It also counts as unsaved work, so the
    // save question comes up and needs the No queued below.
    LoadGif(WriteFile("pocket.gif", MakeTestGif(218, 172)));
    const std::vector<uint8_t> bytes = window->Document().GifBytes();
    prompts.askAnswers.push_back(Answer::No);
    // The answer has red in the lowest byte, so 0x0000FF is red here. The same number read as a
    // QRgb would be blue.
    prompts.colourAnswers.push_back(0x0000FF); // red
    Import(WriteFile("wide.bmp", MakeBmp(400, 100)), [](CImportDlg& dialog) {
        // Fitted whole, the wide picture leaves background above it: transparent, then red.
        dialog.ModeBox()->setCurrentIndex(1);
        WaitForRun(dialog);
        EXPECT_EQ(qAlpha(dialog.Preview()->Image().pixel(0, 0)), 0);
        // The background colour matters only without transparency, so its button stays disabled
        // until Transparent is unticked.
        EXPECT_FALSE(dialog.ColourButton()->isEnabled());
        dialog.TransparentBox()->click();
        QTest::mouseClick(dialog.ColourButton(), Qt::LeftButton);
        WaitForRun(dialog);
        EXPECT_EQ(dialog.Preview()->Image().pixel(0, 0), qRgb(255, 0, 0));
        QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    });
    // The colour dialog was opened once and started from white, the colour in force before the
    // choice.
    EXPECT_EQ(prompts.colourRequests, std::vector<uint32_t>{0xFFFFFF});
    EXPECT_EQ(window->Document().GifBytes(), bytes);
    EXPECT_EQ(window->windowTitle(), "Untitled - Orvane Caller ID JOV Tool");
    EXPECT_TRUE(Button(IDC_POCKET_PC)->isChecked());
    EXPECT_TRUE(prompts.errors.empty());
}

TEST_F(ImportDialog, ThePreviewIsTheTemplateTheImportMakes)
{
    struct Row
    {
        const char* name;
        // Row 0 leaves the choice to the picture's shape, row 1 is Pocket PC and row 2 SmartPhone.
        int platform; // the boxes' rows
        // Row 0 is Fill, row 1 Fit and row 2 Stretch.
        int mode;
        int colours;
        bool dither;
        bool cut;
        bool animated;
        int zoom;
    };
    const Row rows[] = {
        {"FillAtTheDefaults", 0, 0, 256, true, true, false, 1},
        {"TwoColoursWithoutDither", 2, 0, 2, false, true, false, 1},
        {"FitLeavesTransparentRoom", 1, 1, 16, true, true, false, 1},
        {"NotCut", 1, 0, 16, true, false, false, 1},
        {"AnAnimationsLaterFrame", 1, 2, 8, false, true, true, 1},
        {"ZoomedThreeTimes", 2, 1, 16, true, true, false, 3},
    };
    const std::vector<uint8_t> still = GradientBmp(300, 120);
    const std::vector<uint8_t> anim = MakeTestGif(300, 100, 3);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a new import and dialog, so no option carries over from the row before.
        CPictureImport import("picture", row.animated ? anim : still);
        CImportDlg dialog(import, prompts, window.get());
        dialog.show();
        dialog.PlatformBox()->setCurrentIndex(row.platform);
        dialog.ModeBox()->setCurrentIndex(row.mode);
        dialog.ColoursBox()->setValue(row.colours);
        dialog.DitherBox()->setChecked(row.dither);
        dialog.CutBox()->setChecked(row.cut);
        // The zoom box starts at 1 in row 0, hence the subtraction.
        dialog.ZoomBox()->setCurrentIndex(row.zoom - 1);
        WaitForRun(dialog);
        ASSERT_TRUE(dialog.ShownResult().Ok()) << dialog.ShownResult().reason;
        // The same GIF as the import makes on its own with these options.
        ImportOptions options;
        // Platform and mode come from the import because the row holds only box indices. The other
        // options are compared with the row's own values.
        options.platform = import.Options().platform;
        options.mode = import.Options().mode;
        options.colors = row.colours;
        options.dither = row.dither;
        options.cut = row.cut;
        const std::vector<uint8_t>& source = row.animated ? anim : still;
        const ImportResult alone = ImportPicture(source.data(), source.size(), options);
        EXPECT_EQ(dialog.ShownResult().gif, alone.gif);
        // The colour count is an upper limit. A picture may need fewer, so the check doesn't ask
        // for equality.
        EXPECT_LE(dialog.ShownResult().colors, row.colours);
        EXPECT_EQ(dialog.ShownResult().cut, row.cut);
        EXPECT_EQ(dialog.SizeLabel()->text(), DescribeGifSize(alone.gif.size(), alone.framesOut));
        // Two steps from frame 0 reach the last of the three frames. A still picture has only
        // frame 0.
        const int frame = row.animated ? 2 : 0;
        for (int i = 0; i < frame; ++i)
            dialog.StepFrame(1);
        ExpectPreviewShows(dialog, dialog.ShownResult().gif, frame);
    }
}

TEST(ImportDialogText, TheSizeLineTellsBytesAndFrames)
{
    // 41 * 1024 + 100 is 42084 bytes, a little over 41 KB, and the fraction is not shown.
    EXPECT_EQ(DescribeGifSize(41 * 1024 + 100, 12), "41 KB, 12 frames");
    // Below 1024 the size is given in bytes, and a single frame takes the singular.
    EXPECT_EQ(DescribeGifSize(812, 1), "812 bytes, 1 frame");
    // 1536 * 1024 bytes are one and a half times 1024 * 1024, so megabytes get a decimal.
    EXPECT_EQ(DescribeGifSize(1536 * 1024, 2), "1.5 MB, 2 frames");
}

TEST_F(ImportDialog, AChangeBeforeTheRunEndsLeavesOnlyTheNewerResult)
{
    std::vector<uint8_t> shownGif;
    Import(WriteFile("wide.bmp", GradientBmp(300, 120)), [&](CImportDlg& dialog) {
        // The first run must have been shown, or there would be no old preview to stay in place
        // during the next one.
        WaitForRun(dialog);
        EXPECT_FALSE(dialog.ProgressBar()->isVisible());
        // Counting the results tells a superseded run that was never shown from one that appeared
        // briefly and was replaced.
        const int shown = dialog.ResultsShown();
        const QImage before = dialog.Preview()->Image();
        dialog.PlatformBox()->setCurrentIndex(2); // SmartPhone
        dialog.ColoursBox()->setValue(4);         // then, before that run ends, 4 colours
        dialog.PlatformBox()->setCurrentIndex(1); // on Pocket PC
        // Meanwhile the old preview stays, with the progress shown.
        EXPECT_TRUE(dialog.IsBusy());
        EXPECT_TRUE(dialog.ProgressBar()->isVisible());
        // No events have been processed since the changes, so the new result cannot have arrived
        // yet.
        EXPECT_EQ(dialog.Preview()->Image(), before);
        WaitForRun(dialog);
        // Three changes were made but only one more result was shown, so the two runs overtaken by
        // later changes left no trace.
        EXPECT_EQ(dialog.ResultsShown(), shown + 1);
        EXPECT_EQ(dialog.ShownResult().platform, ImportPlatform::PocketPC);
        EXPECT_LE(dialog.ShownResult().colors, 4);
        EXPECT_FALSE(dialog.ProgressBar()->isVisible());
        // Copied out because the dialog is gone by the time the window's document is checked.
        shownGif = dialog.ShownResult().gif;
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    });
    EXPECT_TRUE(window->Document().IsPocketPC());
    // The window takes the very bytes the user saw in the preview.
    EXPECT_EQ(window->Document().GifBytes(), shownGif);
}

TEST_F(ImportDialog, TheWindowIsDraggedInThePreviewAndBecomesTheTemplatesWindow)
{
    Import(WriteFile("wide.bmp", GradientBmp(300, 120)), [](CImportDlg& dialog) {
        WaitForRun(dialog);
        // The starting window is 60 x 80 in an image of 218 x 172, so its corner is at (218 - 60)
        // / 2 = 79 and (172 - 80) / 2 = 46.
        CImportPreview* preview = dialog.Preview();
        // Centred on Pocket PC, as nothing was open.
        EXPECT_EQ(dialog.Window(), (TransparentWindow{79, 46, 60, 80}));
        const auto at = [&](int x, int y) { return preview->PointOfPixel(x, y); };
        // The pointer tells what a press would drag.
        Hover(preview, at(138, 80));
        // Column 138 is the window's last, 79 + 60 - 1, so a press there takes hold of the right
        // edge.
        EXPECT_EQ(preview->cursor().shape(), Qt::SizeHorCursor);
        Hover(preview, at(79, 46));
        EXPECT_EQ(preview->cursor().shape(), Qt::SizeFDiagCursor);
        Hover(preview, at(100, 80));
        EXPECT_EQ(preview->cursor().shape(), Qt::SizeAllCursor);

        // Moved by its inside, 10 right and 5 down.
        Drag(preview, at(100, 80), at(110, 85));
        EXPECT_EQ(dialog.Window(), (TransparentWindow{89, 51, 60, 80}));
        // Its right edge 20 further, then the whole window far past the border: it stops there.
        Drag(preview, at(148, 90), at(168, 90));
        // The press at 148 hit the last column, 89 + 60 - 1. Moving it 20 to the right widens 60
        // to 80 and leaves the corner where it was.
        EXPECT_EQ(dialog.Window(), (TransparentWindow{89, 51, 80, 80}));
        Drag(preview, at(120, 90), at(400, 300));
        // The drag asks for 280 right and 210 down. The window keeps its size and stops at 218 -
        // 80 = 138 and 172 - 80 = 92.
        EXPECT_EQ(dialog.Window(), (TransparentWindow{138, 92, 80, 80}));
        // The arrow keys: 1, or 10 with Shift.
        QTest::keyClick(preview, Qt::Key_Left);
        QTest::keyClick(preview, Qt::Key_Up, Qt::ShiftModifier);
        // Left takes 1 from 138, and Shift with Up takes 10 from 92.
        EXPECT_EQ(dialog.Window(), (TransparentWindow{137, 82, 80, 80}));
        WaitForRun(dialog);
        // The hole followed: the GIF shown was cut there.
        EXPECT_EQ(dialog.ShownResult().window, (TransparentWindow{137, 82, 80, 80}));
        // Pixel (150, 100) lies well inside the window, which covers columns 137 to 216 and rows
        // 82 to 161.
        EXPECT_EQ(qAlpha(dialog.Preview()->Image().pixel(150, 100)), 0);
        ExpectPreviewShows(dialog, dialog.ShownResult().gif, 0);
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    });
    EXPECT_EQ(window->Document().Window(), (TransparentWindow{137, 82, 80, 80}));
    EXPECT_EQ(Edit(IDC_EDIT_X)->text(), "137");
    EXPECT_EQ(Edit(IDC_EDIT_W)->text(), "80");
}

TEST_F(ImportDialog, TheDialogStartsOnTheOpenTemplatesPlatformAndWindow)
{
    LoadGif(WriteFile("phone.gif", MakeTestGif(176, 180)));
    // Only X is changed. The expected window further down therefore has 12 for X and the former
    // 46, 60 and 80 for the rest.
    Type(IDC_EDIT_X, "12");
    // The loaded GIF and the edit are unsaved work, so the save question comes before the import.
    prompts.askAnswers.push_back(Answer::No);
    Import(WriteFile("wide.bmp", GradientBmp(300, 120)), [](CImportDlg& dialog) {
        EXPECT_EQ(dialog.PlatformBox()->currentIndex(), 2);
        WaitForRun(dialog);
        EXPECT_EQ(dialog.ShownResult().platform, ImportPlatform::SmartPhone);
        EXPECT_EQ(dialog.Window(), (TransparentWindow{12, 46, 60, 80}));
        // Another platform keeps the window where it fits.
        dialog.PlatformBox()->setCurrentIndex(1);
        WaitForRun(dialog);
        // On Pocket PC the window ends at 12 + 60 = 72 and 46 + 80 = 126, inside 218 x 172, so
        // there is no need to move it.
        EXPECT_EQ(dialog.Window(), (TransparentWindow{12, 46, 60, 80}));
        QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    });
}

TEST_F(ImportDialog, LoadGifsRefusalOffersTheImportOfAPictureItCanRead)
{
    // The box as the user sees it: the refusal's own text, OK (the default) and Import beside it.
    QAbstractButton* importButton = nullptr;
    // The box has the window as its parent, but the unique_ptr deletes it first. Qt then takes it
    // off the parent's list, so it isn't deleted twice.
    std::unique_ptr<QMessageBox> box(CreateImportOfferBox(
        window.get(), "File 'a.png' is not a valid image file.", &importButton));
    ASSERT_NE(importButton, nullptr);
    EXPECT_EQ(importButton->text(), "&Import...");
    EXPECT_EQ(box->text(), "File 'a.png' is not a valid image file.");
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Ok));
    // Exactly two, so nothing stands beside OK and Import.
    EXPECT_EQ(box->buttons().size(), 2);

    const std::string photo = WriteFile("photo.bmp", GradientBmp(300, 120));
    // The offer is accepted, which is why an import script must be queued as well.
    prompts.importOfferAnswers.push_back(true);
    prompts.importScripts.push_back([](CImportDlg& dialog) {
        WaitForRun(dialog);
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    });
    LoadGif(photo);
    ASSERT_EQ(prompts.importOffers.size(), 1u);
    // The offer carries the same text as the plain refusal, with the path filled in.
    EXPECT_EQ(prompts.importOffers[0], FormatPathMessage(kMsgNotValidImage, photo));
    EXPECT_EQ(prompts.importPaths, std::vector<std::string>{photo});
    EXPECT_EQ(window->Document().Path(), photo);
    EXPECT_TRUE(Button(IDC_SAVE)->isEnabled());
}

TEST(ImportDialogText, ThePlaybackLineTellsTheFrameAndItsTime)
{
    // Frame index 6 is shown as 7, counting from one. The time is that of the frames before it, 6
    // * 120 ms = 0.72 s, out of 24 * 120 ms = 2.88 s.
    EXPECT_EQ(DescribePlayback(6, std::vector<int>(24, 120)), "7/24, 0.72 s of 2.88 s");
    // No time has passed at the first frame. The total adds unequal delays: 20 + 500 ms = 0.52 s.
    EXPECT_EQ(DescribePlayback(0, {20, 500}), "1/2, 0.00 s of 0.52 s");
}

TEST_F(ImportDialog, PlayPauseAndStepThroughTheTemplatesFrames)
{
    Import(WriteFile("anim.gif", MakeTestGif(300, 100, 3)), [](CImportDlg& dialog) {
        WaitForRun(dialog);
        ASSERT_EQ(dialog.FrameCount(), 3);
        EXPECT_TRUE(dialog.IsPlaying());
        EXPECT_EQ(dialog.PlayButton()->text(), "P&ause");
        QTest::mouseClick(dialog.PlayButton(), Qt::LeftButton);
        EXPECT_FALSE(dialog.IsPlaying());
        // Both captions underline the same letter, so Alt+A works the button in either state.
        EXPECT_EQ(dialog.PlayButton()->text(), "Pl&ay");
        // The animation was running until the pause, so the frame it stopped at isn't known. The
        // next one is reckoned from it, wrapping after the third.
        const int at = dialog.FrameIndex();
        QTest::mouseClick(dialog.NextButton(), Qt::LeftButton);
        EXPECT_EQ(dialog.FrameIndex(), (at + 1) % 3);
        // Back from the first frame wraps to the last.
        while (dialog.FrameIndex() != 0)
            QTest::mouseClick(dialog.BackButton(), Qt::LeftButton);
        QTest::mouseClick(dialog.BackButton(), Qt::LeftButton);
        EXPECT_EQ(dialog.FrameIndex(), 2);
        // Each frame lasts 100 ms, so two of the three have passed when the last one is shown.
        EXPECT_EQ(dialog.PlaybackLabel()->text(), "3/3, 0.20 s of 0.30 s");
        EXPECT_FALSE(dialog.IsPlaying());
        // Keys work too: the buttons' mnemonics.
        dialog.activateWindow();
        // Keyboard mnemonics reach a window only while it is active, so the test waits for that
        // before pressing Alt+A.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        QTest::keyClick(&dialog, Qt::Key_A, Qt::AltModifier);
        // A mnemonic presses the button for a moment, then clicks it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.IsPlaying(); }, 5000));
        QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    });
}

TEST_F(ImportDialog, BeforeAndAfterShowsThePictureFittedBeforeItsColoursAreReduced)
{
    Import(WriteFile("wide.bmp", GradientBmp(300, 120)), [](CImportDlg& dialog) {
        dialog.ColoursBox()->setValue(2);
        WaitForRun(dialog);
        EXPECT_FALSE(dialog.BeforePreview()->isVisible());
        dialog.BeforeAfterBox()->click();
        WaitForRun(dialog);
        ASSERT_TRUE(dialog.BeforePreview()->isVisible());
        const QImage before = dialog.BeforePreview()->Image();
        // Both previews show the same fitted picture, so their sizes must agree.
        ASSERT_EQ(before.size(), dialog.Preview()->Image().size());
        // Counts the distinct colours of fully opaque pixels. The cut window's transparent pixels
        // are left out, as they would otherwise count as a colour.
        const auto colours = [](const QImage& image) {
            std::set<QRgb> seen;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) == 255)
                        seen.insert(image.pixel(x, y));
            return seen.size();
        };
        EXPECT_LE(colours(dialog.Preview()->Image()), 2u);
        // Two colours on one side and more than a hundred on the other show that this picture was
        // taken before the reduction.
        EXPECT_GT(colours(before), 100u);
        QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    });
}

TEST_F(ImportDialog, TheCropIsDraggedOverTheWholePictureInThePlatformsShapeForFill)
{
    Import(WriteFile("wide.bmp", GradientBmp(400, 200)), [](CImportDlg& dialog) {
        // The crop view needs the whole picture, which is awaited apart from the run that makes
        // the GIF.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.HasSource(); }, 30000));
        WaitForRun(dialog);
        // Fill crops to the shape 218 : 172. At the full height of 200 that is 200 * 218 / 172 =
        // 253 wide, and (400 - 253) / 2 leaves 73 on the left.
        CCropView* view = dialog.CropView();
        const auto text = [](const CropRect& r) {
            return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) +
                   "," + std::to_string(r.h);
        };
        // Fill keeps the middle in Pocket PC's shape; the view (at 0.8) shows what.
        EXPECT_EQ(text(view->Crop()), "73,0,253,200");
        // The crop ends at 73 + 253 = 326, so 325.5 is the middle of its last column and takes
        // hold of the right edge.
        Hover(view, view->PointOfSource(325.5, 100));
        EXPECT_EQ(view->cursor().shape(), Qt::SizeHorCursor);
        Hover(view, view->PointOfSource(200, 100));
        EXPECT_EQ(view->cursor().shape(), Qt::SizeAllCursor);
        const QImage centred = dialog.Preview()->Image();

        // 20 view pixels right: 25 of the picture's.
        const QPoint inside = view->PointOfSource(200, 100);
        Drag(view, inside, inside + QPoint(20, 0));
        EXPECT_EQ(text(view->Crop()), "98,0,253,200");
        // The drag itself starts a new run. Without this check, the wait below could return at
        // once with the old picture still shown.
        ASSERT_TRUE(dialog.IsBusy());
        WaitForRun(dialog);
        EXPECT_NE(dialog.Preview()->Image(), centred);
        // The arrow keys: a view pixel, ten with Shift.
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Left);
        QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
        // The two presses together move the crop by 11 of the picture's pixels, 98 - 11 = 87, and
        // leave its size alone.
        EXPECT_EQ(text(view->Crop()), "87,0,253,200");
        // Reset: the centred crop again, and its picture.
        QTest::mouseClick(dialog.ResetCropButton(), Qt::LeftButton);
        EXPECT_EQ(text(view->Crop()), "73,0,253,200");
        WaitForRun(dialog);
        EXPECT_EQ(dialog.Preview()->Image(), centred);

        // Fit: free, the whole picture to begin with; its left edge 40 view pixels in.
        dialog.ModeBox()->setCurrentIndex(1);
        EXPECT_EQ(text(view->Crop()), "0,0,400,200");
        Drag(view, view->PointOfSource(0.5, 100), view->PointOfSource(0.5, 100) + QPoint(40, 0));
        // At a scale of 0.8, 40 view pixels are 50 of the picture's. The left edge moves to 50 and
        // the right one stays at 400, which leaves a width of 350.
        EXPECT_EQ(text(view->Crop()), "50,0,350,200");
        // Ctrl and the arrow keys resize by the right and the bottom edge.
        QTest::keyClick(view, Qt::Key_Left, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_Up, Qt::ControlModifier);
        EXPECT_EQ(text(view->Crop()), "50,0,349,199");
        QTest::keyClick(view, Qt::Key_Right, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_Down, Qt::ControlModifier);
        EXPECT_EQ(text(view->Crop()), "50,0,350,200");
        // Back to Fill: the crop chosen takes the platform's shape about its middle.
        dialog.ModeBox()->setCurrentIndex(0);
        // The middle of the crop from 50 to 400 is 225. Half of 253 to its left is 98.5, cut to
        // 98.
        EXPECT_EQ(text(view->Crop()), "98,0,253,200");
        WaitForRun(dialog);
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    });
    EXPECT_TRUE(window->Document().HasGifBytes());
}

TEST_F(ImportDialog, EveryControlHasAOneLineTooltipAndItsOwnMnemonic)
{
    // An animation is used so that the controls for frames and playback are there to be checked.
    CPictureImport import("anim.gif", MakeTestGif(300, 100, 3));
    CImportDlg dialog(import, prompts, window.get());
    dialog.show();
    WaitForRun(dialog);
    std::set<QChar> letters;
    // Returns the letter after the first ampersand in lower case, so Alt+A and Alt+a count as the
    // same key. The null QChar means that there is none.
    const auto mnemonic = [](const QString& text) {
        const int at = text.indexOf(QLatin1Char('&'));
        return at >= 0 && at + 1 < text.size() ? text[at + 1].toLower() : QChar();
    };
    for (QWidget* widget : dialog.findChildren<QWidget*>()) {
        // Skips what the user doesn't meet as a control of its own: widgets without focus or with
        // a proxy, OK and Cancel, and parts inside other widgets, such as the line edit of a spin
        // box.
        if (widget->focusPolicy() == Qt::NoFocus || widget->focusProxy() != nullptr ||
            widget == dialog.OkButton() || widget == dialog.CancelButton() ||
            qobject_cast<QAbstractButton*>(widget->parentWidget()) != nullptr ||
            widget->parentWidget() != &dialog)
            continue;
        SCOPED_TRACE(widget->accessibleName().toStdString());
        EXPECT_FALSE(widget->toolTip().isEmpty());
        EXPECT_FALSE(widget->toolTip().contains(QLatin1Char('\n')));
        QChar key;
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            key = mnemonic(button->text());
        // A box has no caption of its own, so its letter is on the label whose buddy it is.
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (label->buddy() == widget)
                key = mnemonic(label->text());
        EXPECT_FALSE(key.isNull());
        // insert reports false for a letter already in the set, which is how a duplicate is found.
        EXPECT_TRUE(letters.insert(key).second) << "used twice: " << QString(key).toStdString();
    }
    // Guards the loop itself: if its conditions skipped nearly everything, the checks inside would
    // pass without testing much.
    EXPECT_GE(letters.size(), 15u);

    // Tab reaches the crop view and the preview, whose arrow keys move the crop and the window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.HasSource(); }, 30000));
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.PlatformBox()->setFocus();
    std::set<QWidget*> reached;
    // The walk ends when Tab comes back to a widget already reached, or after 40 presses if the
    // focus never comes round.
    for (int i = 0; i < 40 && reached.insert(QApplication::focusWidget()).second; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(reached.count(dialog.CropView()), 1u);
    EXPECT_EQ(reached.count(dialog.Preview()), 1u);
    EXPECT_EQ(reached.count(dialog.PlayButton()), 1u);
}

TEST(ImportDialogText, TheRangeLineTellsTheFramesKeptAndTheirTime)
{
    // Both ends are included, so 5 to 20 is 16 frames. The time is given in hundredths of a
    // second: 160 is 1.6 s.
    EXPECT_EQ(DescribeFrameRange(5, 20, 48, 160), "frames 5 to 20 of 48, 1.6 s");
    EXPECT_EQ(DescribeFrameRange(0, 1, 2, 25), "frames 0 to 1 of 2, 0.25 s");
}

TEST_F(ImportDialog, TheTurnButtonsTurnThePictureTheCropViewAndTheTemplate)
{
    const std::vector<uint8_t> wide = GradientBmp(300, 120);
    Import(WriteFile("wide.bmp", wide), [&](CImportDlg& dialog) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.HasSource(); }, 30000));
        WaitForRun(dialog);
        QTest::mouseClick(dialog.RotateRightButton(), Qt::LeftButton);
        QTest::mouseClick(dialog.FlipHorizontalButton(), Qt::LeftButton);
        // The crop view shows the picture upright now: 120 x 300, and Fill keeps its middle.
        EXPECT_EQ(dialog.CropView()->Crop().w, 120);
        // The crop was checked before this wait because the view turns at once, without the new
        // GIF.
        WaitForRun(dialog);
        ImportOptions options;
        options.cut = true;
        // The platform is left at its default here, so the import must choose SmartPhone from the
        // turned shape by itself.
        options.turn.rotate = 90;
        options.turn.flipHorizontal = true;
        const ImportResult alone = ImportPicture(wide.data(), wide.size(), options);
        // Upright, the picture is closer to SmartPhone's shape.
        EXPECT_EQ(dialog.ShownResult().platform, ImportPlatform::SmartPhone);
        EXPECT_EQ(dialog.ShownResult().gif, alone.gif);
        ExpectPreviewShows(dialog, dialog.ShownResult().gif, 0);
        // Back again: a left turn and the mirror undo them.
        QTest::mouseClick(dialog.FlipHorizontalButton(), Qt::LeftButton);
        // The turns are undone in reverse order, the mirror first and then the rotation. A
        // rotation and a mirror do not commute, so the other order would leave the picture turned
        // by 180 degrees.
        QTest::mouseClick(dialog.RotateLeftButton(), Qt::LeftButton);
        WaitForRun(dialog);
        // Fresh options drop the turn. The result must equal an import that was never turned.
        options = ImportOptions();
        options.cut = true;
        options.platform = dialog.ShownResult().platform;
        EXPECT_EQ(dialog.ShownResult().gif, ImportPicture(wide.data(), wide.size(), options).gif);
        QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    });
}

TEST_F(ImportDialog, TheFrameRangeStepSpeedAndDirectionShapeTheAnimation)
{
    Import(WriteFile("anim.gif", MakeTestGif(300, 100, 6)), [](CImportDlg& dialog) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.HasSource(); }, 30000));
        WaitForRun(dialog);
        EXPECT_EQ(dialog.RangeLabel()->text(), "frames 0 to 5 of 6, 0.6 s");
        dialog.LastFrameBox()->setValue(4);
        dialog.FirstFrameBox()->setValue(1);
        // Four frames of a tenth of a second each, since both ends count.
        EXPECT_EQ(dialog.RangeLabel()->text(), "frames 1 to 4 of 6, 0.4 s");
        EXPECT_FALSE(dialog.FirstThumbnail()->pixmap().isNull());
        EXPECT_FALSE(dialog.LastThumbnail()->pixmap().isNull());
        // The ends keep to their sides of each other.
        EXPECT_EQ(dialog.FirstFrameBox()->maximum(), 4);
        EXPECT_EQ(dialog.LastFrameBox()->minimum(), 1);
        // Every second frame, each lasting as long as the two: the same time.
        dialog.StepBox()->setValue(2);
        EXPECT_EQ(dialog.RangeLabel()->text(), "frames 1 to 4 of 6, 0.4 s");
        WaitForRun(dialog);
        // Frames 1 and 3 remain. Each takes 20 hundredths instead of 10, which gives the duration
        // of 40 below.
        EXPECT_EQ(dialog.ShownResult().framesKept, 2);
        EXPECT_EQ(dialog.ShownResult().duration, 40);
        // Twice as fast, then forward and back (the ends not repeated: 2 frames stay 2).
        dialog.SpeedBox()->setValue(2.0);
        // The 0.4 s kept are played in half the time. The label changes at once, without waiting
        // for a run.
        EXPECT_EQ(dialog.RangeLabel()->text(), "frames 1 to 4 of 6, 0.2 s");
        dialog.StepBox()->setValue(1);
        dialog.DirectionBox()->setCurrentIndex(2);
        dialog.LoopBox()->setValue(3);
        WaitForRun(dialog);
        EXPECT_EQ(dialog.ShownResult().framesOut, 6); // 1 2 3 4 3 2
        // Six frames of 10 hundredths at double speed last 5 each, 30 in all.
        EXPECT_EQ(dialog.ShownResult().duration, 30);
        EXPECT_EQ(dialog.ShownResult().loopCount, 3);
        // The text before the first comma is the frame's position, which counts from one while
        // FrameIndex counts from zero.
        EXPECT_EQ(dialog.PlaybackLabel()->text().section(',', 0, 0),
                  QStringLiteral("%1/6").arg(dialog.FrameIndex() + 1));
        QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    });
}

TEST_F(ImportDialog, AValueOutOfRangeIsRefusedWithTheBeepAndTheRange)
{
    Import(WriteFile("anim.gif", MakeTestGif(300, 100, 5)), [this](CImportDlg& dialog) {
        // The frame boxes get their limits from the picture, so nothing can be typed meaningfully
        // before it has been read.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.HasSource(); }, 30000));
        QSpinBox* first = dialog.FirstFrameBox();
        EXPECT_EQ(first->toolTip(), "First frame: 0 to 4");
        EXPECT_EQ(dialog.SpeedBox()->toolTip(), "Speed: 0.1 to 10");
        first->setFocus();
        // With everything selected, a typed digit replaces the old value instead of being added to
        // it.
        first->selectAll();
        QTest::keyClicks(first, "9");
        EXPECT_EQ(prompts.beeps, 1);
        // The refused 9 leaves the value at 0, because the last of five frames is 4.
        EXPECT_EQ(first->value(), 0);
        QTest::keyClicks(first, "3");
        EXPECT_EQ(prompts.beeps, 1);
        // The text is 3 and not 03, so the selection outlived the refused key.
        EXPECT_EQ(first->text(), "3");
        QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    });
}

TEST_F(ImportDialog, AClipTellsItsLengthAndTakesTheStartAndLengthChosen)
{
    cliptest::ClipSpec spec;
    spec.container = "matroska";
    spec.frames = 90; // 3 s at 30 frames a second
    const std::string clip = WriteFile("clip", cliptest::BuildClip(spec));
    Import(clip, [](CImportDlg& dialog) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.HasSource(); }, 30000));
        // isVisibleTo asks whether the box would show along with the dialog, so it doesn't depend
        // on the dialog being on screen.
        EXPECT_TRUE(dialog.ClipStartBox()->isVisibleTo(&dialog));
        EXPECT_EQ(dialog.ClipLengthLabel()->text(), "A clip of 0:03.0");
        EXPECT_EQ(dialog.ClipStartBox()->maximum(), 3.0);
        EXPECT_EQ(dialog.ClipDurationBox()->maximum(), 3.0);
        // 3 s at 15 frames a second.
        EXPECT_EQ(dialog.RangeLabel()->text().section(',', 0, 0), "frames 0 to 44 of 45");
        WaitForRun(dialog);
        // From 1 s, for 1.5 s: 22 or 23 frames at 15 a second, their first and last shown.
        dialog.ClipStartBox()->setValue(1.0);
        dialog.ClipDurationBox()->setValue(1.5);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // The old range ended at 44, so a maximum below 30 shows that the newly chosen
                // stretch has been read. Waiting for the run alone would not tell the two apart.
                return dialog.HasSource() && dialog.LastFrameBox()->maximum() < 30 &&
                       !dialog.IsBusy();
            },
            30000));
        // The box counts from zero, so its maximum is one less than the number of frames.
        const int kept = dialog.LastFrameBox()->maximum() + 1;
        EXPECT_NEAR(kept, 22.5, 1.0);
        EXPECT_FALSE(dialog.FirstThumbnail()->pixmap().isNull());
        EXPECT_FALSE(dialog.LastThumbnail()->pixmap().isNull());
        EXPECT_EQ(dialog.ShownResult().framesIn, kept);
        // 1.5 s are 150 hundredths. The margin of 7 is about one frame at 15 a second.
        EXPECT_NEAR(dialog.ShownResult().duration, 150, 7);
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    });
    EXPECT_TRUE(prompts.errors.empty());
    EXPECT_TRUE(window->Document().HasGifBytes());
}

TEST_F(ImportDialog, TheButtonsCaptionNeverMakesTheWindowsFontSmaller)
{
    // The font the other captions allow: the largest with which they all fit.
    const int size = window->font().pixelSize();
    const QString caption = Button(IDC_IMPORT_PICTURE)->text();
    // Without its caption the button cannot limit the font, so the size found next is what the
    // other texts allow.
    Button(IDC_IMPORT_PICTURE)->setText(QString());
    ApplyDialogFont(window.get());
    EXPECT_EQ(window->font().pixelSize(), size);
    Button(IDC_IMPORT_PICTURE)->setText(caption);
    // The caption is back, and the font was not chosen again: it must fit at the size already set.
    EXPECT_TRUE(TextsFit(window.get()));
}

TEST_F(ImportDialog, APictureTheImporterCannotReadIsNamedWithTheReason)
{
    const std::string junk = WriteFile("junk.png", {1, 2, 3, 4});
    // The steps are written out rather than left to Import, because no dialog opens and a queued
    // script would never be used.
    prompts.openAnswers.push_back(junk);
    Click(IDC_IMPORT_PICTURE);
    ASSERT_EQ(prompts.errors.size(), 1u);
    EXPECT_EQ(prompts.errors[0], "Unable to import file '" + junk +
                                     "'.\nnot a picture this tool can import (GIF, PNG, JPEG, "
                                     "BMP, WebP or a video clip)");
    // The file was refused before the import dialog, and the window still holds no GIF.
    EXPECT_TRUE(prompts.importPaths.empty());
    EXPECT_FALSE(window->Document().HasGifBytes());
}

TEST_F(ImportDialog, TheProgressOfAnImportAnswersItsCancelButtonBetweenSteps)
{
    // A true result tells the import to go on.
    EXPECT_TRUE(window->ShowProgress("Choosing the colours...", 0, 1));
    auto* progress = window->findChild<QProgressDialog*>();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->labelText(), "Choosing the colours...");
    // The press arrives while the import works; the next step, of the same single part, hears it.
    QMetaObject::invokeMethod(progress, &QProgressDialog::cancel, Qt::QueuedConnection);
    // The queued press is delivered only when events are processed. A false result shows that
    // ShowProgress does so even when the step count hasn't changed.
    EXPECT_FALSE(window->ShowProgress("Writing the GIF...", 0, 1));
    window->EndProgress();
    // The progress display is gone as soon as EndProgress returns, with no event loop needed in
    // between.
    EXPECT_EQ(window->findChild<QProgressDialog*>(), nullptr);
}

TEST_F(ImportDialog, EveryFocusableControlIsNamed)
{
    CPictureImport import("wide.bmp", MakeBmp(400, 100));
    CImportDlg dialog(import, prompts, window.get());
    dialog.show();
    int focusable = 0;
    for (QWidget* widget : dialog.findChildren<QWidget*>()) {
        if (widget->focusPolicy() == Qt::NoFocus || widget->focusProxy() != nullptr)
            continue;
        ++focusable;
        // The class name is used for the trace because a widget that fails here has no name to
        // print.
        SCOPED_TRACE(widget->metaObject()->className());
        // Qt keeps and deletes this interface itself, so the test must not free it.
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(face, nullptr);
        // Trimmed first, so a name made only of spaces counts as missing.
        EXPECT_FALSE(face->text(QAccessible::Name).trimmed().isEmpty());
    }
    // Two boxes, three check boxes, the colour, the count, the preview, OK, Cancel.
    EXPECT_GE(focusable, 10);
    EXPECT_FALSE(dialog.Preview()->accessibleDescription().isEmpty());
}

} // namespace
