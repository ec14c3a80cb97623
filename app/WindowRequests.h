// The one way the template document reaches the window. The Qt window implements these requests;
// tests use a scripted implementation and jovtool a quiet one, so the document and its commands
// run without any display. Every request is synchronous and never throws.
#pragma once

#include <cstdint>
#include <string>

class CPictureImport;

// The four fields of the transparent window, in the order of their edits.
enum class WindowField
{
    X,
    Y,
    W,
    H,
};

// The two colour swatches.
enum class Swatch
{
    Foreground,
    Background,
};

// The answers to the one question.
enum class Answer
{
    Yes,
    No,
    Cancel,
};

class CWindowRequests
{
public:
    virtual ~CWindowRequests() = default;

    // The file-open dialog; the file and its folder must exist. filter is one of kGifFilter and
    // kTemplateFilter ("Description (*.ext)|*.ext||"; DialogFilter turns it into the dialog's
    // own form). Returns the chosen full path, or "" when nothing was chosen.
    virtual std::string ChooseFileToOpen(const char* filter) = 0;
    // The file-save dialog with defaultName preselected; the folder must exist, the user confirms
    // overwriting, defaultExtension ("jov") is added when the name has none. Returns the chosen
    // full path, or "" when nothing was chosen.
    virtual std::string ChooseFileToSave(const std::string& defaultName,
                                         const char* defaultExtension, const char* filter) = 0;
    // The colour dialog with current preselected (colours are 0x00BBGGRR). Returns true with
    // *chosen set when the user pressed OK.
    virtual bool ChooseColour(Swatch swatch, uint32_t current, uint32_t* chosen) = 0;

    // The import dialog for a picture that the importer can read: the user picks the options,
    // which the dialog writes into import as they change, and presses OK (true) or Cancel
    // (false). The command runs the import; the dialog only chooses.
    virtual bool ChooseImportOptions(CPictureImport& import) = 0;

    // The progress of a long task (an import): text says what is being done, done of total
    // steps. Returns false once the user asked to stop the task. The window shows it only when
    // the task lasts long enough to be seen; EndProgress closes it.
    virtual bool ShowProgress(const std::string& text, int32_t done, int32_t total) = 0;
    virtual void EndProgress() = 0;

    // A message box with Yes, No and Cancel and the information icon; Escape means Cancel.
    virtual Answer Ask(const std::string& text) = 0;
    // A message box with OK and the error icon. The text may hold a file name: show it as plain
    // text.
    virtual void ShowError(const std::string& text) = 0;
    // The same box with a button "&Import..." beside OK, for a file that Load GIF refuses and
    // the import can read. Returns true when the user pressed Import, false for OK or Escape.
    virtual bool ShowErrorOfferingImport(const std::string& text) = 0;

    // The window title from CTemplateDocument::Caption().
    virtual void UpdateCaption() = 0;
    // Enabling and texts of the controls from CTemplateDocument::GetControlState().
    virtual void UpdateControls() = 0;
    // Check the radio button of the document's platform, disable the other, enable the checked
    // one.
    virtual void SetPlatformRadios() = 0;
    virtual void EnableBothPlatformRadios() = 0;
    // Centre the ImageWidth() x ImageHeight() image area in the preview frame and repaint the
    // whole frame (with erasing) when it is next drawn.
    virtual void PlaceImageArea() = 0;
    // Render the preview from the document again and repaint the image area at once.
    virtual void RedrawPreview() = 0;
    // Repaint one colour swatch.
    virtual void RepaintSwatch(Swatch swatch) = 0;

    // The up-down control of a field: its range, and its position, which the control writes into
    // its edit as a plain decimal number. Writing the edit runs the field's change handler
    // (CTemplateDocument::OnChange) as any text change does.
    virtual void SetSpinRange(WindowField field, int32_t lower, int32_t upper) = 0;
    virtual void SetSpinPosition(WindowField field, int32_t position) = 0;

    // If the keyboard focus is on the Save button, give it to the Load GIF button.
    virtual void MoveFocusOffSave() = 0;
    // Give the keyboard focus to the Play/Stop button.
    virtual void FocusPlayButton() = 0;
    // The platform's short sound for a keystroke the edits refused.
    virtual void Beep() = 0;
    // The animation timer (kAnimationTimerId, every kAnimationPeriodMs); each tick calls
    // CTemplateDocument::OnTimer.
    virtual void StartTimer() = 0;
    virtual void StopTimer() = 0;
};

// A window that is not there: jovtool drives the document's commands through it. The file
// dialogs answer with preset paths, the question with No, the colour and import dialogs with
// Cancel, progress goes on; errors are kept in order; everything else does nothing.
class CHeadlessRequests : public CWindowRequests
{
public:
    std::string openPath;
    std::string savePath;
    std::string errors; // every error shown, each followed by '\n'

    std::string ChooseFileToOpen(const char*) override { return openPath; }
    std::string ChooseFileToSave(const std::string&, const char*, const char*) override
    {
        return savePath;
    }
    bool ChooseColour(Swatch, uint32_t, uint32_t*) override { return false; }
    bool ChooseImportOptions(CPictureImport&) override { return false; }
    bool ShowProgress(const std::string&, int32_t, int32_t) override { return true; }
    void EndProgress() override {}
    Answer Ask(const std::string&) override { return Answer::No; }
    void ShowError(const std::string& text) override { errors += text + '\n'; }
    bool ShowErrorOfferingImport(const std::string& text) override
    {
        ShowError(text);
        return false;
    }
    void UpdateCaption() override {}
    void UpdateControls() override {}
    void SetPlatformRadios() override {}
    void EnableBothPlatformRadios() override {}
    void PlaceImageArea() override {}
    void RedrawPreview() override {}
    void RepaintSwatch(Swatch) override {}
    void SetSpinRange(WindowField, int32_t, int32_t) override {}
    void SetSpinPosition(WindowField, int32_t) override {}
    void MoveFocusOffSave() override {}
    void FocusPlayButton() override {}
    void Beep() override {}
    void StartTimer() override {}
    void StopTimer() override {}
};
