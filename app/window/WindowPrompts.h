// Everything the window asks the user through a modal dialog: the file choosers, the question,
// the error box, the colour chooser, the About box and the import dialog. The window reaches them
// only through this interface, so tests inject a scripted implementation and no dialog ever waits
// for a person. Paths are bytes as the file system knows them; texts are UTF-8.
#pragma once

#include "app/WindowRequests.h"

#include <cstdint>
#include <optional>
#include <string>

class CPictureImport;
class QWidget;

class CWindowPrompts
{
public:
    virtual ~CWindowPrompts() = default;

    // filter is in the dialog's own form ("Gif Files (*.gif)"); the dialog starts in folder (the
    // dialog's own choice when empty).
    // An existing file in an existing folder, or nothing when the user cancels.
    virtual std::optional<std::string> ChooseFileToOpen(QWidget* owner, const char* filter,
                                                        const std::string& folder) = 0;
    // A file in an existing folder, the user having agreed to overwrite it if it exists; the
    // default extension is added to a name typed without one. Nothing when cancelled.
    virtual std::optional<std::string> ChooseFileToSave(QWidget* owner,
                                                        const std::string& defaultName,
                                                        const char* defaultExtension,
                                                        const char* filter) = 0;
    // Yes, No and Cancel with the information icon; Yes is the default, Escape is Cancel.
    virtual Answer Ask(QWidget* owner, const std::string& text) = 0;
    // OK with the error icon.
    virtual void ShowError(QWidget* owner, const std::string& text) = 0;
    // The same with a button "&Import..." beside OK: true when it was pressed.
    virtual bool ShowErrorOfferingImport(QWidget* owner, const std::string& text) = 0;
    // A colour 0x00BBGGRR, starting from current; nothing when cancelled.
    virtual std::optional<uint32_t> ChooseColour(QWidget* owner, uint32_t current) = 0;
    virtual void ShowAbout(QWidget* owner) = 0;
    // The import dialog (CImportDlg) for import: true for OK, the options chosen written into
    // import; false for Cancel.
    virtual bool ChooseImportOptions(QWidget* owner, CPictureImport& import) = 0;
    // Not a dialog, but the window's one other signal to the user: the platform's beep for a
    // refused keystroke.
    virtual void Beep(QWidget* owner) = 0;
};
