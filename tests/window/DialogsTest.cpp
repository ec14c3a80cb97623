// The message boxes as the window builds them, the About box, the colour conversion and the
// start-up check for a display. No box is ever shown: the tests look at them before exec.
#include "app/Messages.h"
#include "app/PictureImport.h"
#include "app/window/AboutDlg.h"
#include "app/window/DialogFont.h"
#include "app/window/ImportDlg.h"
#include "app/window/QtPrompts.h"
#include "app/window/TemplateToolApp.h"
#include "support/BmpBuilder.h"

#include <cstdlib>
#include <functional>
#include <memory>

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The box gets no parent and is never run, so the test owns it outright and reads its properties
// without an event loop.
TEST(MessageBoxes, QuestionHasYesNoCancelWithYesDefaultAndEscapeCancel)
{
    // A file name that looks like markup must show as it is.
    const std::string text = "Save <b>a&amp;b</b>.jov?";
    std::unique_ptr<QMessageBox> box(CreateQuestionBox(nullptr, text));
    EXPECT_EQ(box->windowTitle(), "Orvane Caller ID JOV Tool");
    EXPECT_EQ(box->icon(), QMessageBox::Information);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
    // escapeButton() returns only a button that was set explicitly. Qt's own search for a Cancel
    // button starts when a box is shown, which never happens here.
    EXPECT_EQ(box->escapeButton(), box->button(QMessageBox::Cancel));
    // Qt's default format, AutoText, would draw the markup in bold. text() returns the raw string
    // in either format, so this check is the one that covers how the name is shown.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), QString::fromStdString(text));
}

TEST(MessageBoxes, ErrorHasOkAndTheErrorIconAndShowsPathBytesAsPlainText)
{
    // The bytes C3 A9 are one character, é, in UTF-8. Read as Latin-1 they would become two, and
    // the comparison of the text below would fail.
    const std::string text = "Unable to open file '/tmp/caf\xc3\xa9 <i>x</i>.gif'.";
    std::unique_ptr<QMessageBox> box(CreateErrorBox(nullptr, text));
    EXPECT_EQ(box->windowTitle(), "Orvane Caller ID JOV Tool");
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(),
              QString::fromUtf8("Unable to open file '/tmp/caf\xc3\xa9 <i>x</i>.gif'."));
}

TEST(Colours, RefIsBlueGreenRedFromTheTop)
{
    // The lowest byte is red: 0x00336699 splits into blue 0x33, green 0x66 and red 0x99, while
    // QColor takes red first.
    EXPECT_EQ(ColourFromRef(0x00336699), QColor(0x99, 0x66, 0x33));
    EXPECT_EQ(RefFromColour(QColor(0x99, 0x66, 0x33)), 0x00336699u);
    // White cannot show the byte order, but it shows that the top byte stays zero: QColor's opaque
    // alpha must not turn the result into 0xFFFFFFFF.
    EXPECT_EQ(RefFromColour(ColourFromRef(0x00FFFFFF)), 0x00FFFFFFu);
}

TEST(AboutDlg, ShowsNameVersionAndIconAndClosesWithOk)
{
    CAboutDlg about;
    EXPECT_EQ(about.windowTitle(), "About...");
    EXPECT_EQ(about.size(), QSize(282, 133));
    // The casts from Control are unchecked, so each number must belong to a control of the type
    // named here.
    EXPECT_EQ(static_cast<QLabel*>(about.Control(1020))->text(), "Orvane Caller ID JOV Tool");
    EXPECT_EQ(static_cast<QLabel*>(about.Control(1021))->text(), "Ver 2.0");
    EXPECT_FALSE(about.ThirdLabel()->text().isEmpty());
    EXPECT_FALSE(about.IconLabel()->pixmap().isNull());
    EXPECT_TRUE(TextsFit(&about));

    auto* ok = static_cast<QPushButton*>(about.Control(1));
    EXPECT_TRUE(ok->isDefault());
    // show() returns at once where exec() would block, so the test itself can click OK and then
    // look at the result.
    about.show();
    QSignalSpy accepted(&about, &QDialog::accepted);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_FALSE(about.isVisible());
}

// Runs inspect on the modal dialog that opens next, then closes it as the test decides. A dialog
// left open after a second is rejected, so a failing test never hangs.
void OnNextModal(std::function<void(QDialog*)> inspect)
{
    // The zero timer fires once an event loop runs, which is the one inside the dialog opened
    // next. OnNextModal must therefore be called before the prompt.
    QTimer::singleShot(0, [inspect] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // A failed ASSERT leaves only this lambda, not the test. The dialog then stays open until
        // the second timer rejects it.
        ASSERT_NE(dialog, nullptr);
        inspect(dialog);
    });
    // This timer is not cancelled when the dialog closes in time. If no modal dialog is active
    // when it fires, it does nothing.
    QTimer::singleShot(1000, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "a dialog was left open";
            dialog->reject();
        }
    });
}

TEST(QtPrompts, SaveDialogOffersTheDefaultNameSuffixAndFilterAndAsksBeforeOverwriting)
{
    // The folder must not already hold anim.jov: with overwriting confirmed, accept would open a
    // second question instead of closing the dialog.
    const QString folder = QDir::tempPath();
    // The prompts take paths as the bytes the file system uses, so the QString is encoded first.
    // The name has no suffix, which leaves the dialog to add it.
    const std::string defaultName = QFile::encodeName(folder + "/anim").toStdString();
    OnNextModal([&](QDialog* d) {
        auto* dialog = qobject_cast<QFileDialog*>(d);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog->nameFilters(), QStringList{"Caller ID template files (*.jov)"});
        EXPECT_EQ(dialog->defaultSuffix(), "jov");
        EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(dialog->directory().absolutePath(), QDir(folder).absolutePath());
        d->accept(); // QDialog's public accept, the file dialog's own checks included
    });
    CQtPrompts prompts;
    const std::optional<std::string> path =
        prompts.ChooseFileToSave(nullptr, defaultName, "jov", "Caller ID template files (*.jov)");
    ASSERT_TRUE(path.has_value());
    // The default name came back with the suffix the dialog added.
    EXPECT_EQ(*path, defaultName + ".jov");
}

TEST(QtPrompts, OpenDialogWantsAnExistingFileAndCancelGivesNothing)
{
    OnNextModal([](QDialog* d) {
        auto* dialog = qobject_cast<QFileDialog*>(d);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(dialog->nameFilters(), QStringList{"Gif Files (*.gif)"});
        EXPECT_EQ(dialog->directory().absolutePath(), QDir::rootPath() + "tmp");
        dialog->reject();
    });
    CQtPrompts prompts;
    EXPECT_FALSE(prompts.ChooseFileToOpen(nullptr, "Gif Files (*.gif)", "/tmp").has_value());
}

TEST(QtPrompts, ImportDialogRunsModallyAndOkKeepsTheOptionsChosen)
{
    // One import serves both rounds, so the options set in the OK round are still there when the
    // Cancel round starts.
    CPictureImport import("square.bmp", MakeBmp(50, 50));
    CQtPrompts prompts;
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        OnNextModal([ok](QDialog* d) {
            auto* dialog = qobject_cast<CImportDlg*>(d);
            ASSERT_NE(dialog, nullptr);
            EXPECT_TRUE(dialog->OkButton()->isEnabled());
            dialog->ModeBox()->setCurrentIndex(2);
            QTest::mouseClick(ok ? dialog->OkButton() : dialog->CancelButton(), Qt::LeftButton);
        });
        EXPECT_EQ(prompts.ChooseImportOptions(nullptr, import), ok);
        // Row 2 of the mode box is Stretch. The mode is kept in the import and not in the dialog,
        // so it can be read after the dialog has gone.
        EXPECT_EQ(import.Options().mode, FitMode::Stretch);
    }
}

TEST(QtPrompts, ColourDialogStartsFromTheCurrentColourAndReturnsTheChosenOne)
{
    OnNextModal([](QDialog* d) {
        auto* dialog = qobject_cast<QColorDialog*>(d);
        ASSERT_NE(dialog, nullptr);
        // The reference 0x00332211 passed in below has red in its lowest byte: red 0x11, green
        // 0x22, blue 0x33.
        EXPECT_EQ(dialog->currentColor(), QColor(0x11, 0x22, 0x33));
        dialog->setCurrentColor(QColor(0xAA, 0xBB, 0xCC));
        dialog->accept();
    });
    CQtPrompts prompts;
    EXPECT_EQ(prompts.ChooseColour(nullptr, 0x00332211), std::optional<uint32_t>(0x00CCBBAA));
}

// Sets or clears an environment variable for one test and puts it back afterwards.
class CScopedEnv
{
public:
    // A null value removes the variable, which differs from setting it to an empty string.
    CScopedEnv(const char* name, const char* value)
        : m_name(name)
    {
        if (const char* old = std::getenv(name)) {
            // The old value is copied because the pointer from getenv may no longer be valid after
            // setenv or unsetenv.
            m_old = old;
            m_had = true;
        }
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~CScopedEnv()
    {
        if (m_had) {
            setenv(m_name, m_old.c_str(), 1);
        } else {
            unsetenv(m_name);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the object. The string literals used here
    // do.
    const char* m_name;
    std::string m_old;
    // Tells a variable that was empty from one that was not set, since m_old is empty in both
    // cases.
    bool m_had = false;
};

TEST(StartUp, NoDisplayGivesAClearMessageAndAFailingStatus)
{
    // Cleared for the whole test: a platform such as offscreen needs no display, as the last block
    // shows, and would hide the missing one.
    CScopedEnv platform("QT_QPA_PLATFORM", nullptr);
    CScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    {
        // Each block restores its variable at its closing brace, so the next one starts from the
        // surroundings' DISPLAY again.
        CScopedEnv display("DISPLAY", nullptr);
        const std::string reason = CTemplateToolApp::MissingDisplayReason();
        EXPECT_NE(reason.find("no display"), std::string::npos) << reason;

        // Run gets writable, null-terminated arguments as main would, hence an array and not a
        // string literal.
        char name[] = "templatetool";
        char* argv[] = {name, nullptr};
        CTemplateToolApp app;
        EXPECT_NE(app.Run(1, argv), 0);
    }
    {
        // A display that names no running server: still a message, not Qt's abort.
        CScopedEnv display("DISPLAY", ":4711");
        const std::string reason = CTemplateToolApp::MissingDisplayReason();
        EXPECT_NE(reason.find(":4711"), std::string::npos) << reason;
    }
    {
        CScopedEnv offscreen("QT_QPA_PLATFORM", "offscreen");
        EXPECT_EQ(CTemplateToolApp::MissingDisplayReason(), "");
    }
}

} // namespace
