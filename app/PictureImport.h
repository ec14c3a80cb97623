// What the import dialog works on: a picture of any format and size read once, the options the
// user picks, and the picture fitted by those options for the dialog's live preview. The dialog
// only edits the options; the document's import command runs the import and adopts its GIF.
#pragma once

#include "convert/Import.h"

#include <cstdint>
#include <string>
#include <vector>

// Reads the picture at path whole, for an import. Returns "" or why it cannot be read, in the
// system's words ("cannot be read: No such file or directory").
std::string ReadPictureFile(const std::string& path, std::vector<uint8_t>* bytes);

// One picture and its import options. The fitted preview is made again only when an option that
// changes it changes (the platform, the mode, the background): the colours and dither act only
// on the import itself, and a dialog playing an animation shows the frames fitted once.
class CPictureImport
{
public:
    // Fits the picture with the default options at once, reporting to progress when given (a
    // large animation takes a while); a stop leaves Preview().info.cancelled set.
    CPictureImport(std::string path, std::vector<uint8_t> bytes,
                   const decltype(ImportOptions::progress)& progress = {});

    const std::string& Path() const noexcept { return m_path; }
    const ImportOptions& Options() const noexcept { return m_options; }
    // The fitted frames, or why the picture could not be fitted (info.ok false, info.reason).
    const FittedPicture& Preview() const noexcept { return m_preview; }
    // True when the picture can be imported with the options as they are.
    bool CanImport() const noexcept { return m_preview.info.ok; }

    // Each returns whether the preview was fitted again.
    bool SetPlatform(ImportPlatform platform);
    bool SetMode(FitMode mode);
    bool SetBackground(const Background& background);
    // Colours are kept within 2 to 256.
    void SetColors(int colors);
    void SetDither(bool dither) noexcept { m_options.dither = dither; }

    // The import with the options as they are, reporting to progress (which may stop it) when
    // given; the bytes stay for another run.
    ImportResult Run(const decltype(ImportOptions::progress)& progress = {}) const;

private:
    void Refit();

    std::string m_path;
    std::vector<uint8_t> m_bytes;
    ImportOptions m_options;
    FittedPicture m_preview;
};
