// The import dialog's picture and options, and the preview fitted from them.
#include "app/PictureImport.h"

#include "convert/ImportLimits.h"
#include "platform/File.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// Two transparent backgrounds compare equal whatever their colours hold; the channels count only
// when both are opaque.
bool SameBackground(const Background& a, const Background& b)
{
    if (a.transparent != b.transparent)
        return false;
    return a.transparent || (a.red == b.red && a.green == b.green && a.blue == b.blue);
}

} // namespace

std::string ReadPictureFile(const std::string& path, std::vector<uint8_t>* bytes)
{
    if (const int error = ReadWholeFile(path.c_str(), bytes, kMaxPictureBytes); error != 0)
        return std::string("cannot be read: ") + std::strerror(error);
    return std::string();
}

std::string ReadPictureHead(const std::string& path, std::vector<uint8_t>* bytes)
{
    // Cleared first, so a failed open leaves no bytes of an earlier picture behind.
    bytes->clear();
    CFileHandle file;
    int error = file.OpenForRead(path.c_str());
    // The -1 only fills in after a failed open; the tests below check error first, so the open's
    // own error is the one reported.
    const int64_t size = error == 0 ? file.Size() : -1;
    if (error == 0 && size < 0)
        error = errno;
    else if (error == 0 && uint64_t(size) > kMaxPictureBytes)
        error = EFBIG;
    if (error == 0) {
        // The size limit above applies to the whole file, though at most kPictureDetectBytes are
        // read here.
        bytes->resize(std::min(size_t(size), kPictureDetectBytes));
        const int64_t got = file.ReadFully(bytes->data(), bytes->size());
        if (got < 0)
            error = errno;
        else
            bytes->resize(size_t(got));
    }
    if (error != 0) {
        bytes->clear();
        return std::string("cannot be read: ") + std::strerror(error);
    }
    return std::string();
}

CPictureImport::CPictureImport(std::string path, std::vector<uint8_t> bytes,
                               const decltype(ImportOptions::progress)& progress)
    : m_path(std::move(path))
    , m_bytes(std::move(bytes))
{
    m_options.progress = progress;
    // Fits from m_bytes, because the parameter has already been moved from, and before cut is set
    // below, so the preview is made without the cut.
    m_preview = FitPicture(m_bytes.data(), m_bytes.size(), m_options);
    // Dropped once the fit ends: RunOptions copies m_options, and a stored callback could outlive
    // what it refers to.
    m_options.progress = nullptr;
    // A template made here has its window cut, so the photo beneath shows through it.
    m_options.cut = true;
}

void CPictureImport::SetCut(bool cut) noexcept
{
    if (cut != m_options.cut)
        Changed();
    m_options.cut = cut;
}

void CPictureImport::EditOptions(const std::function<void(ImportOptions&)>& edit)
{
    // What edit touched is unknown, so the kept result is dropped even if every value stays the
    // same.
    edit(m_options);
    Changed();
}

void CPictureImport::SetCrop(const std::optional<CropRect>& crop)
{
    if (crop == m_options.crop)
        return;
    m_options.crop = crop;
    Changed();
}

void CPictureImport::SetWindow(const TransparentWindow& window) noexcept
{
    if (!m_window || *m_window != window)
        Changed();
    // Stored as placed, not fitted; RunOptions fits a copy, so changing the platform and back
    // loses nothing of the placement.
    m_window = window;
}

ImportPlatform CPictureImport::RunPlatform() const
{
    if (m_options.platform != ImportPlatform::Auto)
        return m_options.platform;
    // A crop is measured in the picture as shown, already turned, so its sides are used directly;
    // without one the input size has to be turned first.
    if (m_options.crop)
        return ChooseImportPlatform(m_options.crop->w, m_options.crop->h);
    int32_t width = 0;
    int32_t height = 0;
    TurnedSize(m_options.turn, m_preview.info.inputWidth, m_preview.info.inputHeight, &width,
               &height);
    return ChooseImportPlatform(width, height);
}

ImportOptions CPictureImport::RunOptions() const
{
    ImportOptions options = m_options;
    if (m_window) {
        const PlatformSpec* platform = ImportPlatformSpec(RunPlatform());
        options.window = FitWindow(*m_window, platform != nullptr ? *platform : kPocketPCSpec);
    }
    return options;
}

bool CPictureImport::SetPlatform(ImportPlatform platform)
{
    if (platform == m_options.platform)
        return false;
    m_options.platform = platform;
    Changed();
    return true;
}

bool CPictureImport::SetMode(FitMode mode)
{
    if (mode == m_options.mode)
        return false;
    m_options.mode = mode;
    Changed();
    return true;
}

bool CPictureImport::SetBackground(const Background& background)
{
    // With both transparent, a different colour counts as no change: it is not stored, and a kept
    // result survives.
    if (SameBackground(background, m_options.background))
        return false;
    m_options.background = background;
    Changed();
    return true;
}

void CPictureImport::SetColors(int colors)
{
    const int kept = std::clamp(colors, kMinColors, kMaxColors);
    // Compared after clamping, so an out-of-range request that lands on the current value keeps
    // the stored result.
    if (kept != m_options.colors)
        Changed();
    m_options.colors = kept;
}

void CPictureImport::SetDither(bool dither) noexcept
{
    if (dither != m_options.dither)
        Changed();
    m_options.dither = dither;
}

void CPictureImport::KeepResult(ImportResult result)
{
    // Nothing here checks that the result matches the current options; the caller must not pass
    // one made before a later change.
    m_kept = std::move(result);
}

ImportResult CPictureImport::Run(const decltype(ImportOptions::progress)& progress) const
{
    // Returns a copy, so the kept result serves further runs; progress is not called on this path.
    if (m_kept)
        return *m_kept;
    ImportOptions options = RunOptions();
    options.progress = progress;
    return ImportPicture(m_bytes.data(), m_bytes.size(), options);
}
