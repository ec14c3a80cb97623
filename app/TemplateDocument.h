// The template document: the one caller-ID template the user works on (the GIF's bytes and
// decoded frames, the platform, the transparent window, two preview colours, the state flags),
// and the commands that change it. The window owns one document for the whole run and forwards
// its buttons, edits, radios and timer here; the document reaches the window only through the
// CWindowRequests it was given, so all of it runs without a display.
//
// Invariants after every command: GIF bytes and frames are both present or both absent (with at
// least one frame); 0 <= X, 0 <= Y, W >= 1, H >= 1, X + W <= ImageWidth(), Y + H <= ImageHeight();
// FromTemplate only while GIF bytes are present. Load GIF and Open read the file into a value
// first (PictureLoading.h) and adopt it only whole, so a failed load leaves the document exactly
// as it was; library exceptions never leave the reading.
#pragma once

#include "app/PictureLoading.h"
#include "app/PreviewRenderer.h"
#include "app/UndoStack.h"
#include "app/WindowRequests.h"
#include "convert/Import.h"
#include "imaging/readers/FrameSet.h"
#include "platform/Rect.h"
#include "template/Platforms.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CFrame;
class CPictureImport;

// The flags of the document.
enum DocumentFlag : uint32_t
{
    kInitialised = 0x01,  // the end of the window's start-up; the edit handlers act only then
    kModified = 0x02,     // unsaved changes
    kPlaying = 0x04,      // the preview is animating
    kMerge = 0x08,        // the preview shows the sample photo in the window
    kFromTemplate = 0x10, // the path names a template file
    kPocketPC = 0x20,     // set: Pocket PC, clear: SmartPhone
};

constexpr uint32_t kDefaultForeground = 0x000000; // black, 0x00BBGGRR
constexpr uint32_t kDefaultBackground = 0xFFFFFF; // white

// The animation timer.
constexpr int kAnimationTimerId = 111;
constexpr int kAnimationPeriodMs = 150;

// The labels of the Play/Stop button.
constexpr const char kPlayLabel[] = "&Play";
constexpr const char kStopLabel[] = "Sto&p";

// What UpdateControls puts on the controls.
struct ControlState
{
    bool saveEnabled;      // Save
    bool saveAsEnabled;    // Save As
    bool mergeChecked;     // the merge check box
    bool editsEnabled;     // the merge check box, the four edits and their up-down controls
    bool playEnabled;      // the Play/Stop button
    const char* playLabel; // kPlayLabel or kStopLabel
};

// How a save run by AskToSave (or directly) ended.
enum class SaveOutcome
{
    NothingToSave, // Modified clear or no GIF bytes: nothing was done
    Saved,
    Cancelled, // the Save As dialog was cancelled
    Failed,    // the save writer failed; its message was shown
};

// What a picture that came from the import keeps while it stays an import: the fitted, reduced
// frames before the window was cut, and the window the GIF bytes and frames are now cut at. When
// the document's window moves or changes size, the GIF is made again with the hole there
// (MakeImportGif), so the preview and what Save writes always show the hole where the window is.
// A picture from Load GIF or Open has none: its bytes stay exactly as loaded.
struct ImportedPicture
{
    std::shared_ptr<const ReducedPicture> reduced; // never null
    TransparentWindow cutAt;
    // The last window the GIF could not be made for (out of memory), so that redrawing does not
    // try and report it again and again.
    std::optional<TransparentWindow> failedAt;
};

// What Load GIF and Import replace, and what their command keeps to give back: the picture, the
// path, the platform and the window.
struct DocumentPicture
{
    std::vector<uint8_t> gifBytes;
    std::unique_ptr<CFrameSet> frameSet = std::make_unique<CFrameSet>();
    CFrameArray frames;
    std::string path;
    uint32_t flags = 0; // kFromTemplate and kPocketPC, the others clear
    TransparentWindow window{};
    // Set while the picture came from the import with its window cut.
    std::optional<ImportedPicture> imported;
};

// One keystroke in an edit: one or more ASCII digits making a number below 2^31. Anything else
// (empty, a sign, a space, too large) is not a number.
bool ParseEditNumber(const char* text, int32_t* value);

class CTemplateDocument
{
public:
    // The requests must outlive the document. Installs the default error texts into the string
    // table when none is installed yet.
    explicit CTemplateDocument(CWindowRequests& requests);
    ~CTemplateDocument();
    CTemplateDocument(const CTemplateDocument&) = delete;
    CTemplateDocument& operator=(const CTemplateDocument&) = delete;

    // --- State ---
    uint32_t Flags() const noexcept { return m_flags; }
    bool HasFlag(uint32_t flag) const noexcept { return (m_flags & flag) != 0; }
    bool IsPocketPC() const noexcept { return HasFlag(kPocketPC); }
    bool IsModified() const noexcept { return HasFlag(kModified); }
    bool IsPlaying() const noexcept { return HasFlag(kPlaying); }
    // Wmax x Hmax: the template image's size for the current platform.
    const PlatformSpec& Platform() const noexcept { return PlatformFor(IsPocketPC()); }
    int32_t ImageWidth() const noexcept { return Platform().width; }
    int32_t ImageHeight() const noexcept { return Platform().height; }

    int32_t X() const noexcept { return m_window.x; }
    int32_t Y() const noexcept { return m_window.y; }
    int32_t W() const noexcept { return m_window.w; }
    int32_t H() const noexcept { return m_window.h; }
    const TransparentWindow& Window() const noexcept { return m_window; }
    int32_t Field(WindowField field) const noexcept;
    // The values field may take now, the other three staying as they are: X 0 to Wmax - W,
    // Y 0 to Hmax - H, W 1 to Wmax - X, H 1 to Hmax - Y.
    std::pair<int32_t, int32_t> AllowedRange(WindowField field) const noexcept;
    // AllowedRange as the edits' tooltips give it: "X: 0 to 158".
    std::string AllowedRangeText(WindowField field) const;
    // (X, Y, X + W, Y + H).
    RECT WindowRect() const noexcept;
    uint32_t ForegroundColour() const noexcept { return m_foreground; }
    uint32_t BackgroundColour() const noexcept { return m_background; }
    uint32_t Colour(Swatch swatch) const noexcept;

    const std::string& Path() const noexcept { return m_path; }
    bool HasGifBytes() const noexcept { return !m_gifBytes.empty(); }
    const std::vector<uint8_t>& GifBytes() const noexcept { return m_gifBytes; }
    uint32_t GifLength() const noexcept { return static_cast<uint32_t>(m_gifBytes.size()); }
    bool HasFrames() const noexcept { return m_frames.Get() != nullptr; }
    const CFrameSet& FrameSet() const noexcept { return *m_frameSet; }
    // frameCount frames while HasFrames(), else 0 and null.
    int32_t FrameCount() const noexcept;
    CFrame* const* Frames() const noexcept { return m_frames.Get(); }
    int32_t FrameIndex() const noexcept { return m_frameIndex; }
    // Set while the picture came from the import with its window cut; empty otherwise.
    const std::optional<ImportedPicture>& Imported() const noexcept { return m_imported; }

    // The window title: kAppTitle with no GIF bytes, else the name (PathFileName of the path with
    // FromTemplate, else kUntitled), kCaptionSeparator and kAppTitle. Raw text: the window escapes
    // what its title bar would interpret.
    std::string Caption() const;
    ControlState GetControlState() const;
    // The name Save As offers for the current path.
    std::string SaveAsName() const;
    // What the preview renderer draws for this document.
    PreviewState GetPreviewState() const noexcept;

    // --- Start-up and close ---
    // The end of the window's start-up: places the image area, sets the window to 60 x 80
    // centred, sets the up-down ranges and positions (the edit handlers ignore them), asks for
    // the first render and UpdateControls, then sets Initialised. The window checks the Pocket PC
    // radio itself and keeps both radios enabled.
    void StartUp();
    // The title-bar close: AskToSave. True: close the window.
    bool OnClose();

    // --- Commands ---
    void OnLoadGif();
    void OnOpenTemplate();
    // Load GIF from bytes that came from elsewhere (an import), exactly as Load GIF does after
    // reading a file: the same judgement and messages, and on success the document adopts them
    // with path as its GIF's path. It stops playing but does not ask whether to save: the caller
    // asks before choosing what to import. Returns whether the bytes were adopted.
    bool LoadGifBytes(std::vector<uint8_t> bytes, const std::string& path);
    // Import Picture: stops playing, asks whether to save, chooses a picture of any format and
    // size, then the import dialog; OK imports it and adopts the GIF as Load GIF would (Untitled,
    // modified, the window fitted). Cancel anywhere changes nothing; a picture that cannot be
    // imported shows its file's name and the reason and changes nothing.
    void OnImportPicture();
    // Load GIF for a file that came without the file dialog (a drop, the file named at start):
    // as Load GIF, except that a readable picture Load GIF refuses (not a GIF, or not of a
    // platform's size) goes to the import dialog instead of only the error.
    void OpenPicture(const std::string& path);
    SaveOutcome OnSave();
    SaveOutcome OnSaveAs();
    // Proceed (true) or stop (false). With Modified set, asks; Yes runs OnSave and proceeds only
    // when it saved (a failed save or a cancelled Save As dialog stops the calling command, so
    // work the user asked to keep is never thrown away); No proceeds; Cancel stops.
    bool AskToSave();
    // The save writer with its error message. An empty path fails at once, silently.
    bool SaveTemplate(const std::string& path);

    // --- Document operations ---
    // Frees frames, GIF bytes and the import state, empties the path, GIF length and frame index
    // 0, clears FromTemplate. Modified, PocketPC, Merge, the frame set, the window and the
    // colours stay.
    void ResetDocument();
    // Pulls the window inside ImageWidth() x ImageHeight() (::FitWindow).
    void FitWindow();
    // Sets the window to X, Y, W, H when it lies inside the image (::TrySetWindow); otherwise
    // leaves it and returns why not. Empty when the window was set. Nothing is redrawn.
    [[nodiscard]] std::string TrySetWindow(int64_t x, int64_t y, int64_t w, int64_t h);

    // --- Editing ---
    // The radio buttons' handler (also the last step of Load GIF and Open): PocketPC = pocketPC,
    // place the image area, fit the window, set the up-down ranges and positions, redraw,
    // UpdateControls.
    void ApplyPlatform(bool pocketPC);
    // An edit's text changed. With Initialised set, the text is judged: accepted values are
    // stored (RedrawPreview, a command on the stack); a refused one beeps and puts the stored value
    // back through the up-down control.
    void OnChange(WindowField field, const char* text);
    void OnChangeX(const char* text) { OnChange(WindowField::X, text); }
    void OnChangeY(const char* text) { OnChange(WindowField::Y, text); }
    void OnChangeW(const char* text) { OnChange(WindowField::W, text); }
    void OnChangeH(const char* text) { OnChange(WindowField::H, text); }
    // Play/Stop.
    void TogglePlay();
    // One tick of the animation timer: the next frame, wrapping to 0.
    void OnTimer();
    void OnMerge(bool checked);
    // A click on a swatch: the colour dialog (ignored while playing). Does not set Modified.
    void OnChooseColour(Swatch swatch);
    // RedrawPreview after clamping the frame index below frameCount; an imported picture's hole
    // first follows the window (FollowWindow).
    void RedrawPreview();
    // An imported picture whose hole is not where the window is gets its GIF made again with the
    // hole there, bytes and frames both. Returns false only when that failed (the reason was
    // shown; the picture stays as it was and the next change tries again).
    bool FollowWindow();
    // While open, the window's field changes wait to re-make an imported picture's GIF until the
    // outermost one closes (one drag step or nudge changes up to four fields, one at a time).
    void BeginFieldChanges() noexcept { ++m_fieldBatch; }
    void EndFieldChanges();

    // --- Undo and redo ---
    // Every change a user makes (the window's X, Y, W, H, the platform, Load GIF, Import) is a
    // command on the document's stack; Save marks where the document is clean, Open starts a new
    // stack. Merge, Play and the preview colours are views, not changes.
    bool CanUndo() const noexcept { return m_undo.CanUndo(); }
    bool CanRedo() const noexcept { return m_undo.CanRedo(); }
    // Stops playing, then takes back (does again) the last change; the controls, the preview and
    // the caption follow, and the document is modified unless it is back at the saved state.
    void Undo();
    void Redo();
    // A drag or nudge of the window: its changes between Begin and End are one command. The
    // keystrokes of one edit merge by themselves, until EndFieldEdit.
    void BeginWindowChange() noexcept;
    void EndWindowChange() noexcept;
    // The typing in an edit is over (it lost the focus, or Return was pressed): typing in it
    // again is a command of its own.
    void EndFieldEdit() noexcept;
    // The platform radios' handler: ApplyPlatform as one command.
    void OnPlatform(bool pocketPC);
    // What the commands set. Each sets its part of the document and shows it (the edits, the
    // radios, the preview, the caption, the controls) without recording a command.
    void ShowWindow(const TransparentWindow& window);
    void ShowPlatform(bool pocketPC, const TransparentWindow& window);
    // Exchanges the document's picture, path, platform and window with *picture.
    void ExchangePicture(DocumentPicture* picture);

    // Writes the template through the container; returns 0 or the first failing code.
    uint32_t WriteTemplateFile(const std::string& path) const;
    void SetFlag(uint32_t flag, bool on) noexcept;

private:
    void StopPlaying();
    // The start of a command that replaces the picture or the template: playing stops, then the
    // save question. Whether the command goes on.
    bool StopAndAskToSave();
    // The same, then the file to open with filter; empty when the user cancels either.
    std::string ChooseFileToReplace(const char* filter);
    void SetSpins();
    void FreeImage() noexcept;
    // The commands' last steps once a read succeeded: the document takes the value whole.
    void AdoptGif(LoadedPicture picture, const std::string& path);
    // Load GIF's end: the failure's message, or the value adopted and the window following.
    bool FinishLoadGif(GifLoad read, const std::string& path);
    void AdoptTemplate(LoadedTemplate loaded, const std::string& path);
    // The import dialog for import, then the import and its adoption on OK.
    void RunImport(CPictureImport& import);
    // Records a change already made, then sets Modified from the clean mark.
    void PushCommand(std::unique_ptr<CDocumentCommand> done);
    void UpdateModified();
    // The radios of the platform: both enabled while no picture is loaded.
    void ShowPlatformRadios();
    // Load GIF refused path for error: when the import can read the file, the refusal's message
    // offers the import, and Import runs it. Returns whether the message was shown.
    bool OfferImport(const LoadError& error, const std::string& path);

    CWindowRequests& m_requests;
    std::vector<uint8_t> m_gifBytes;
    std::string m_path;
    std::unique_ptr<CFrameSet> m_frameSet = std::make_unique<CFrameSet>();
    CFrameArray m_frames;
    int32_t m_frameIndex = 0;
    TransparentWindow m_window = DefaultWindow(kPocketPCSpec);
    uint32_t m_foreground = kDefaultForeground;
    uint32_t m_background = kDefaultBackground;
    uint32_t m_flags = kPocketPC;
    CUndoStack m_undo;
    // While the document writes the up-down positions itself, the edits' echoes record nothing.
    bool m_writingSpins = false;
    // The command key of the drag under way: its changes merge into one command.
    std::optional<int> m_windowChange;
    int m_lastWindowChange = 0;
    std::optional<ImportedPicture> m_imported;
    int m_fieldBatch = 0;
};
