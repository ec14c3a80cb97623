// What the import dialog works on: a picture of any format and size read once, the options the
// user picks, and the window the template will have. The dialog edits the options and shows the
// import they make (ImportPreviewRunner.h); the document's import command runs the import, or
// takes the dialog's own run of it, and adopts its GIF.
#pragma once

#include "convert/Import.h"
#include "template/Platforms.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Reads the picture at path whole, for an import. Returns "" or why it cannot be read, in the
// system's words ("cannot be read: No such file or directory").
std::string ReadPictureFile(const std::string& path, std::vector<uint8_t>* bytes);
// Reads what tells the picture's format, the first kPictureDetectBytes at most, of a file that
// ReadPictureFile would read. Returns "" or why not, as ReadPictureFile does.
std::string ReadPictureHead(const std::string& path, std::vector<uint8_t>* bytes);

// One picture and its import options. The picture is fitted once, when read, with the default
// options: that tells whether it can be imported at all. Setting an option does no work; the
// dialog runs the import it makes off the interface thread.
class CPictureImport
{
public:
    // Fits the picture with the default options at once, reporting to progress when given (a
    // large animation takes a while); a stop leaves Preview().info cancelled.
    CPictureImport(std::string path, std::vector<uint8_t> bytes,
                   const decltype(ImportOptions::progress)& progress = {});

    const std::string& Path() const noexcept { return m_path; }
    const std::vector<uint8_t>& Bytes() const noexcept { return m_bytes; }
    const ImportOptions& Options() const noexcept { return m_options; }
    // The frames fitted when the picture was read, or why it could not be fitted (info.Ok() false,
    // info.reason).
    const FittedPicture& Preview() const noexcept { return m_preview; }
    // True when the picture can be imported.
    bool CanImport() const noexcept { return m_preview.info.Ok(); }

    // Each returns whether the option changed.
    bool SetPlatform(ImportPlatform platform);
    bool SetMode(FitMode mode);
    bool SetBackground(const Background& background);
    // Colours are kept within 2 to 256.
    void SetColors(int colors);
    void SetDither(bool dither) noexcept;
    // Whether the window is cut through the picture (so the caller's photo shows there); on
    // unless the user says otherwise.
    void SetCut(bool cut) noexcept;
    // Any other option (the turn, the frames and their timing): edit changes them in place.
    void EditOptions(const std::function<void(ImportOptions&)>& edit);
    // The part of the picture to keep, in its pixels as shown; none keeps what the mode keeps.
    void SetCrop(const std::optional<CropRect>& crop);

    // The template's window after the import, when the dialog placed one; the document keeps
    // its own window otherwise.
    const std::optional<TransparentWindow>& Window() const noexcept { return m_window; }
    void SetWindow(const TransparentWindow& window) noexcept;
    // The options of a run: Options() with the window placed, pulled inside the platform the
    // run will take (for Auto, the one chosen when the picture was read); with none placed, the
    // import centres the window there.
    ImportOptions RunOptions() const;
    // The platform a run takes: the one chosen, or for Auto the one closer to the shape of the
    // picture as turned and cropped.
    ImportPlatform RunPlatform() const;

    // A run of the import with the options as they are now, made elsewhere (the dialog's
    // preview): Run returns it rather than importing again, until an option changes.
    void KeepResult(ImportResult result);

    // The import with the options as they are, reporting to progress (which may stop it) when
    // given; the bytes stay for another run.
    ImportResult Run(const decltype(ImportOptions::progress)& progress = {}) const;

private:
    void Changed() noexcept { m_kept.reset(); }

    std::string m_path;
    std::vector<uint8_t> m_bytes;
    ImportOptions m_options;
    FittedPicture m_preview;
    std::optional<TransparentWindow> m_window;
    std::optional<ImportResult> m_kept;
};
