// The Qt side of the window's modal dialogs.
#include "app/window/QtPrompts.h"

#include "app/Messages.h"
#include "app/window/AboutDlg.h"
#include "app/window/ImportDlg.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace {

// A save dialog that, like the chooser the program was designed around, refuses a name in a
// folder that does not exist instead of handing it on to fail at the save.
class CSaveFileDialog final : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    // Runs when the user confirms a name, before the base class does its own checks such as asking
    // about overwriting. Returning without calling the base class leaves the dialog open with the
    // name still in it, so the user can correct it.
    void accept() override
    {
        const QStringList files = selectedFiles();
        if (!files.isEmpty()) {
            const QFileInfo info(files.first());
            // A name that is itself an existing folder is left to the base class. For any other
            // name only the parent must exist: for /a/b/c.txt that is /a/b, and the file itself
            // may be new.
            if (!info.isDir() && !info.absoluteDir().exists()) {
                QMessageBox box(QMessageBox::Warning, QString::fromUtf8(kAppTitle),
                                QStringLiteral("The folder '%1' does not exist.")
                                    .arg(QDir::toNativeSeparators(info.absolutePath())),
                                QMessageBox::Ok, this);
                // QMessageBox guesses the format by default, so a folder name containing markup
                // would be rendered instead of shown as typed.
                box.setTextFormat(Qt::PlainText);
                box.exec();
                return;
            }
        }
        QFileDialog::accept();
    }
};

// Gives the first selected name as bytes in the file system's encoding, the reverse of the
// QFile::decodeName calls in this code. No selection or an empty name counts as no choice.
std::optional<std::string> PathFromDialog(const QFileDialog& dialog)
{
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.first().isEmpty()) {
        return std::nullopt;
    }
    return QFile::encodeName(files.first()).toStdString();
}

} // namespace

QColor ColourFromRef(uint32_t colour)
{
    // Red is the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255. The top byte is
    // ignored.
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

uint32_t RefFromColour(const QColor& colour)
{
    // A colour held in another model, such as HSV, is converted first. Alpha is dropped and the
    // top byte stays 0, so red 0x12, green 0x34, blue 0x56 gives 0x00563412.
    const QColor rgb = colour.toRgb();
    return static_cast<uint32_t>(rgb.red()) | (static_cast<uint32_t>(rgb.green()) << 8) |
           (static_cast<uint32_t>(rgb.blue()) << 16);
}

QString TextFromBytes(const std::string& text)
{
    return QFile::decodeName(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

QMessageBox* CreateQuestionBox(QWidget* owner, const std::string& text)
{
    auto* box =
        new QMessageBox(QMessageBox::Information, QString::fromUtf8(kAppTitle), TextFromBytes(text),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, owner);
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(QMessageBox::Yes);
    // Escape or closing the box counts as Cancel, never as the default Yes.
    box->setEscapeButton(QMessageBox::Cancel);
    return box;
}

QMessageBox* CreateErrorBox(QWidget* owner, const std::string& text)
{
    auto* box = new QMessageBox(QMessageBox::Critical, QString::fromUtf8(kAppTitle),
                                TextFromBytes(text), QMessageBox::Ok, owner);
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(QMessageBox::Ok);
    // Set explicitly because CreateImportOfferBox adds a second button to this box: Escape must
    // still mean OK.
    box->setEscapeButton(QMessageBox::Ok);
    return box;
}

// The box owns the button stored in *import, so that pointer is valid only while the box lives.
// import itself must not be null.
QMessageBox* CreateImportOfferBox(QWidget* owner, const std::string& text, QAbstractButton** import)
{
    QMessageBox* box = CreateErrorBox(owner, text);
    *import = box->addButton(QStringLiteral("&Import..."), QMessageBox::AcceptRole);
    // OK stays the default: pressing Enter on a refusal never starts an import.
    box->setDefaultButton(QMessageBox::Ok);
    return box;
}

std::optional<std::string> CQtPrompts::ChooseFileToOpen(QWidget* owner, const char* filter,
                                                        const std::string& folder)
{
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QString::fromUtf8(filter));
    // With no folder given, the dialog picks its own starting directory.
    if (!folder.empty()) {
        dialog.setDirectory(QFile::decodeName(QByteArray::fromStdString(folder)));
    }
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    std::optional<std::string> path = PathFromDialog(dialog);
    // The dialog checks this too; a file removed meanwhile counts as no choice.
    if (path && !QFileInfo::exists(QFile::decodeName(QByteArray::fromStdString(*path)))) {
        return std::nullopt;
    }
    return path;
}

std::optional<std::string> CQtPrompts::ChooseFileToSave(QWidget* owner,
                                                        const std::string& defaultName,
                                                        const char* defaultExtension,
                                                        const char* filter)
{
    CSaveFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QString::fromUtf8(filter));
    // Added to a name typed without an extension.
    dialog.setDefaultSuffix(QString::fromUtf8(defaultExtension));
    // Asking before overwriting is QFileDialog's default; say so rather than rely on it.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (!defaultName.empty()) {
        dialog.selectFile(TextFromBytes(defaultName));
    }
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return PathFromDialog(dialog);
}

Answer CQtPrompts::Ask(QWidget* owner, const std::string& text)
{
    // The box is also a child of owner; deleting it here keeps finished boxes from piling up until
    // owner is destroyed.
    std::unique_ptr<QMessageBox> box(CreateQuestionBox(owner, text));
    switch (box->exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

void CQtPrompts::ShowError(QWidget* owner, const std::string& text)
{
    std::unique_ptr<QMessageBox> box(CreateErrorBox(owner, text));
    box->exec();
}

bool CQtPrompts::ShowErrorOfferingImport(QWidget* owner, const std::string& text)
{
    QAbstractButton* import = nullptr;
    std::unique_ptr<QMessageBox> box(CreateImportOfferBox(owner, text, &import));
    box->exec();
    // The added button has no standard button code, so the clicked button is compared by pointer,
    // while the box still exists.
    return box->clickedButton() == import;
}

std::optional<uint32_t> CQtPrompts::ChooseColour(QWidget* owner, uint32_t current)
{
    const QColor chosen = QColorDialog::getColor(ColourFromRef(current), owner);
    // A cancelled colour dialog returns an invalid colour, which keeps cancelling distinct from
    // choosing black (0).
    if (!chosen.isValid()) {
        return std::nullopt;
    }
    return RefFromColour(chosen);
}

void CQtPrompts::ShowAbout(QWidget* owner)
{
    CAboutDlg about(owner);
    about.exec();
}

bool CQtPrompts::ChooseImportOptions(QWidget* owner, CPictureImport& import)
{
    CImportDlg dialog(import, *this, owner);
    return dialog.exec() == QDialog::Accepted;
}

void CQtPrompts::Beep(QWidget*)
{
    QApplication::beep();
}
