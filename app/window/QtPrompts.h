// The window's modal dialogs as Qt shows them: QFileDialog, QMessageBox, QColorDialog, the About
// box and the import dialog. Every text that may hold a path is shown as plain text, never as rich
// text.
#pragma once

#include "app/window/WindowPrompts.h"

#include <QColor>
#include <QString>

class CQtPrompts final : public CWindowPrompts
{
public:
    std::optional<std::string> ChooseFileToOpen(QWidget* owner, const char* filter,
                                                const std::string& folder) override;
    std::optional<std::string> ChooseFileToSave(QWidget* owner, const std::string& defaultName,
                                                const char* defaultExtension,
                                                const char* filter) override;
    Answer Ask(QWidget* owner, const std::string& text) override;
    void ShowError(QWidget* owner, const std::string& text) override;
    bool ShowErrorOfferingImport(QWidget* owner, const std::string& text) override;
    std::optional<uint32_t> ChooseColour(QWidget* owner, uint32_t current) override;
    void ShowAbout(QWidget* owner) override;
    bool ChooseImportOptions(QWidget* owner, CPictureImport& import) override;
    void Beep(QWidget* owner) override;
};

// Colours pass through the system as 0x00BBGGRR.
QColor ColourFromRef(uint32_t colour);
uint32_t RefFromColour(const QColor& colour);
// A text from our code (UTF-8, or a path's bytes) as Qt shows it.
QString TextFromBytes(const std::string& text);

class QAbstractButton;
class QMessageBox;
// The boxes as the prompts build them, before they are shown; tests look at them.
QMessageBox* CreateQuestionBox(QWidget* owner, const std::string& text);
QMessageBox* CreateErrorBox(QWidget* owner, const std::string& text);
// The error box with the "&Import..." button beside OK; *import is that button.
QMessageBox* CreateImportOfferBox(QWidget* owner, const std::string& text,
                                  QAbstractButton** import);
