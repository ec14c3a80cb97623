// Import Picture in the window: the button, its file dialog, the import dialog with its playing
// preview and its options, OK taking the picture and Cancel leaving everything; and what a screen
// reader finds in the dialog.
#include "WindowFixture.h"
#include "app/Messages.h"
#include "app/window/DialogFont.h"
#include "app/window/ImportPreview.h"
#include "support/BmpBuilder.h"

#include <functional>

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>

namespace {

// Until the run under way has been shown (a run takes well under a second here).
void WaitForRun(CImportDlg& dialog)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.IsBusy(); }, 30000));
}

class ImportDialog : public WindowTest
{
protected:
    void Import(const std::string& path, std::function<void(CImportDlg&)> script)
    {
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
        dialog.ShowNextFrame();
        EXPECT_EQ(dialog.FrameIndex(), 1);
        EXPECT_NE(dialog.Preview()->Image(), first);
        EXPECT_EQ(dialog.InfoLabel()->text(),
                  QString::fromUtf8("GIF, 300 × 100, 2 frames; for Pocket PC, 218 × 172"));

        dialog.PlatformBox()->setCurrentIndex(2); // SmartPhone
        WaitForRun(dialog);
        EXPECT_EQ(dialog.Preview()->Image().size(), QSize(176, 180));
        EXPECT_EQ(dialog.FrameIndex(), 0);
        dialog.ColoursBox()->setValue(8);
        dialog.DitherBox()->click();
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    });
    ASSERT_EQ(prompts.openFilters.size(), 1u);
    EXPECT_EQ(prompts.openFilters[0], DialogFilter(kPictureFilter));
    EXPECT_EQ(prompts.openFilters[0],
              "Picture Files (*.gif *.png *.jpg *.jpeg *.bmp *.webp);;All Files (*)");
    EXPECT_TRUE(prompts.errors.empty());
    EXPECT_EQ(window->windowTitle(), "Untitled - Orvane Caller ID JOV Tool");
    EXPECT_TRUE(Button(IDC_SMARTPHONE)->isChecked());
    EXPECT_FALSE(Button(IDC_POCKET_PC)->isEnabled());
    EXPECT_TRUE(Button(IDC_SAVE)->isEnabled());
    EXPECT_TRUE(Button(IDC_PLAY)->isEnabled());
    EXPECT_EQ(window->Document().FrameCount(), 2);
    EXPECT_TRUE(window->Document().IsModified());
    EXPECT_EQ(window->ImageArea().size(), QSize(176, 180));
    // The import's progress display is gone with it.
    EXPECT_TRUE(window->findChildren<QProgressDialog*>().isEmpty());
}

TEST_F(ImportDialog, CancelChangesNothingWhateverWasChosenInTheDialog)
{
    LoadGif(WriteFile("pocket.gif", MakeTestGif(218, 172)));
    const std::vector<uint8_t> bytes = window->Document().GifBytes();
    prompts.askAnswers.push_back(Answer::No);
    prompts.colourAnswers.push_back(0x0000FF); // red
    Import(WriteFile("wide.bmp", MakeBmp(400, 100)), [](CImportDlg& dialog) {
        // Fitted whole, the wide picture leaves background above it: transparent, then red.
        dialog.ModeBox()->setCurrentIndex(1);
        WaitForRun(dialog);
        EXPECT_EQ(qAlpha(dialog.Preview()->Image().pixel(0, 0)), 0);
        EXPECT_FALSE(dialog.ColourButton()->isEnabled());
        dialog.TransparentBox()->click();
        QTest::mouseClick(dialog.ColourButton(), Qt::LeftButton);
        WaitForRun(dialog);
        EXPECT_EQ(dialog.Preview()->Image().pixel(0, 0), qRgb(255, 0, 0));
        QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    });
    EXPECT_EQ(prompts.colourRequests, std::vector<uint32_t>{0xFFFFFF});
    EXPECT_EQ(window->Document().GifBytes(), bytes);
    EXPECT_EQ(window->windowTitle(), "Untitled - Orvane Caller ID JOV Tool");
    EXPECT_TRUE(Button(IDC_POCKET_PC)->isChecked());
    EXPECT_TRUE(prompts.errors.empty());
}

TEST_F(ImportDialog, TheButtonsCaptionNeverMakesTheWindowsFontSmaller)
{
    // The font the other captions allow: the largest with which they all fit.
    const int size = window->font().pixelSize();
    const QString caption = Button(IDC_IMPORT_PICTURE)->text();
    Button(IDC_IMPORT_PICTURE)->setText(QString());
    ApplyDialogFont(window.get());
    EXPECT_EQ(window->font().pixelSize(), size);
    Button(IDC_IMPORT_PICTURE)->setText(caption);
    EXPECT_TRUE(TextsFit(window.get()));
}

TEST_F(ImportDialog, APictureTheImporterCannotReadIsNamedWithTheReason)
{
    const std::string junk = WriteFile("junk.png", {1, 2, 3, 4});
    prompts.openAnswers.push_back(junk);
    Click(IDC_IMPORT_PICTURE);
    ASSERT_EQ(prompts.errors.size(), 1u);
    EXPECT_EQ(prompts.errors[0], "Unable to import file '" + junk +
                                     "'.\nnot a picture this tool can import (GIF, PNG, JPEG, "
                                     "BMP or WebP)");
    EXPECT_TRUE(prompts.importPaths.empty());
    EXPECT_FALSE(window->Document().HasGifBytes());
}

TEST_F(ImportDialog, TheProgressOfAnImportAnswersItsCancelButtonBetweenSteps)
{
    EXPECT_TRUE(window->ShowProgress("Choosing the colours...", 0, 1));
    auto* progress = window->findChild<QProgressDialog*>();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->labelText(), "Choosing the colours...");
    // The press arrives while the import works; the next step, of the same single part, hears it.
    QMetaObject::invokeMethod(progress, &QProgressDialog::cancel, Qt::QueuedConnection);
    EXPECT_FALSE(window->ShowProgress("Writing the GIF...", 0, 1));
    window->EndProgress();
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
        SCOPED_TRACE(widget->metaObject()->className());
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(face, nullptr);
        EXPECT_FALSE(face->text(QAccessible::Name).trimmed().isEmpty());
    }
    // Two boxes, three check boxes, the colour, the count, the preview, OK, Cancel.
    EXPECT_GE(focusable, 10);
    EXPECT_FALSE(dialog.Preview()->accessibleDescription().isEmpty());
}

} // namespace
