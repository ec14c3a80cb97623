// The template document: the one caller-ID template the user works on (the GIF's bytes and
// decoded frames, the platform, the transparent window, two preview colours, the state flags),
// and the commands that change it. The window owns one document for the whole run and forwards
// its buttons, edits, radios and timer here; the document reaches the window only through the
// CWindowRequests it was given, so all of it runs without a display.
//
// Invariants after every command: GIF bytes and frames are both present or both absent (with at
// least one frame); 0 <= X, 0 <= Y, W >= 1, H >= 1, X + W <= ImageWidth(), Y + H <= ImageHeight();
// FromTemplate only while GIF bytes are present. Library exceptions never leave the document: the
// commands catch them and show their own messages.
#pragma once

#include "app/PreviewRenderer.h"
#include "app/WindowRequests.h"
#include "imaging/readers/FrameSet.h"
#include "platform/Rect.h"

#include <cstdint>
#include <string>
#include <vector>

class CFrame;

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

// The platform table.
constexpr uint32_t kPlatformCodeSmartPhone = 1;
constexpr uint32_t kPlatformCodePocketPC = 2;
constexpr int32_t kPocketPCWidth = 218;
constexpr int32_t kPocketPCHeight = 172;
constexpr int32_t kSmartPhoneWidth = 176;
constexpr int32_t kSmartPhoneHeight = 180;

// The sample photo's size, which the start-up window takes.
constexpr int32_t kDefaultWindowWidth = 60;
constexpr int32_t kDefaultWindowHeight = 80;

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

// How the quiet steps of Load GIF and Open ended; the commands turn each into its message.
enum class LoadStatus
{
    Loaded,
    CannotOpen,       // the file could not be opened: the document is unchanged
    ReadFailed,       // opened, then a read error or a short read
    OutOfMemory,      // larger than 4 GiB - 1, or no memory for the bytes
    NotValidImage,    // empty, not decodable, not a GIF, or no frame
    WrongSize,        // a GIF of neither platform's size
    NotValidTemplate, // Open: the container or the records fail the acceptance rules
};

// One keystroke in an edit: one or more ASCII digits making a number below 2^31. Anything else
// (empty, a sign, a space, too large) is not a number.
bool ParseEditNumber(const char* text, int32_t* value);

// Whether X, Y, W, H form a window inside an imageWidth x imageHeight image.
bool IsWindowInside(int64_t x, int64_t y, int64_t w, int64_t h, int32_t imageWidth,
                    int32_t imageHeight);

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
    int32_t ImageWidth() const noexcept;
    int32_t ImageHeight() const noexcept;

    int32_t X() const noexcept { return m_x; }
    int32_t Y() const noexcept { return m_y; }
    int32_t W() const noexcept { return m_w; }
    int32_t H() const noexcept { return m_h; }
    int32_t Field(WindowField field) const noexcept;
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
    const CFrameSet& FrameSet() const noexcept { return m_frameSet; }
    // frameCount frames while HasFrames(), else 0 and null.
    int32_t FrameCount() const noexcept;
    CFrame* const* Frames() const noexcept { return m_frames.Get(); }
    int32_t FrameIndex() const noexcept { return m_frameIndex; }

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
    SaveOutcome OnSave();
    SaveOutcome OnSaveAs();
    // Proceed (true) or stop (false). With Modified set, asks; Yes runs OnSave and stops when the
    // save failed (a cancelled Save As dialog still proceeds); No proceeds; Cancel stops.
    bool AskToSave();
    // The save writer with its error message. An empty path fails at once, silently.
    bool SaveTemplate(const std::string& path);

    // --- Document operations ---
    // Frees frames and GIF bytes, empties the path, GIF length and frame index 0, clears
    // FromTemplate. Modified, PocketPC, Merge, the frame set, the window and the colours stay.
    void ResetDocument();
    // Sets Modified (and UpdateControls) when it is clear and a document is loaded.
    void MarkModified();
    // Pulls the window inside ImageWidth() x ImageHeight(): W = min(W, Wmax), then X moves left
    // if X + W > Wmax; the same for H and Y.
    void FitWindow();

    // --- Editing ---
    // The radio buttons' handler (also the last step of Load GIF and Open): PocketPC = pocketPC,
    // place the image area, fit the window, set the up-down ranges and positions, redraw,
    // UpdateControls.
    void ApplyPlatform(bool pocketPC);
    // An edit's text changed. With Initialised set, the text is judged: accepted values are
    // stored (RedrawPreview, MarkModified); a refused one puts the stored value back through the
    // up-down control.
    void OnChange(WindowField field, const char* text);
    void OnChangeX(const char* text) { OnChange(WindowField::X, text); }
    void OnChangeY(const char* text) { OnChange(WindowField::Y, text); }
    void OnChangeW(const char* text) { OnChange(WindowField::W, text); }
    void OnChangeH(const char* text) { OnChange(WindowField::H, text); }
    // Whether value would be accepted for field.
    bool IsAcceptable(WindowField field, int64_t value) const noexcept;
    // Play/Stop.
    void TogglePlay();
    // One tick of the animation timer: the next frame, wrapping to 0.
    void OnTimer();
    void OnMerge(bool checked);
    // A click on a swatch: the colour dialog (ignored while playing). Does not set Modified.
    void OnChooseColour(Swatch swatch);
    // RedrawPreview after clamping the frame index below frameCount.
    void RedrawPreview();

    // --- Quiet steps (no messages; the commands and jovtool use them) ---
    // Load GIF from the file open on: reset, read, decode, platform from the size. On any status
    // but Loaded and CannotOpen the document holds a half-loaded state the caller resets.
    LoadStatus LoadGifFile(const std::string& path);
    // Open a template file by the acceptance rules; on Loaded X, Y, W, H, PocketPC and
    // FromTemplate are set and Modified cleared, unfitted. *reason (optional) says why a file
    // was refused. CannotOpen (container or version) leaves the document unchanged; other
    // failures leave a half-loaded state the caller resets.
    LoadStatus ReadTemplateFile(const std::string& path, std::string* reason = nullptr);
    // Writes the template through the container; returns 0 or the first failing code.
    uint32_t WriteTemplateFile(const std::string& path) const;
    // Sets the window without judging it (the caller checks IsWindowInside).
    void SetWindow(int32_t x, int32_t y, int32_t w, int32_t h) noexcept;
    void SetFlag(uint32_t flag, bool on) noexcept;

private:
    void StopPlaying();
    void SetSpins();
    bool DecodeGifBytes();
    void FreeImage() noexcept;
    void FailLoad(const std::string& message);

    CWindowRequests& m_requests;
    std::vector<uint8_t> m_gifBytes;
    std::string m_path;
    CFrameSet m_frameSet;
    CFrameArray m_frames;
    int32_t m_frameIndex = 0;
    int32_t m_x = (kPocketPCWidth - kDefaultWindowWidth) / 2;
    int32_t m_y = (kPocketPCHeight - kDefaultWindowHeight) / 2;
    int32_t m_w = kDefaultWindowWidth;
    int32_t m_h = kDefaultWindowHeight;
    uint32_t m_foreground = kDefaultForeground;
    uint32_t m_background = kDefaultBackground;
    uint32_t m_flags = kPocketPC;
};
