// The import dialog's picture and options, and the preview fitted from them.
#include "app/PictureImport.h"

#include "convert/ImportLimits.h"
#include "platform/File.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

bool SameBackground(const Background& a, const Background& b)
{
    // Two transparent backgrounds are equal whatever their colours, so SetBackground neither
    // stores the new colours nor fits again.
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

CPictureImport::CPictureImport(std::string path, std::vector<uint8_t> bytes,
                               const decltype(ImportOptions::progress)& progress)
    : m_path(std::move(path))
    , m_bytes(std::move(bytes))
{
    // Only this first fit reports: the dialog's later ones show a wait pointer instead.
    m_options.progress = progress;
    // The fit reads m_bytes and m_options, so both must be set by now.
    Refit();
    // Clearing the callback also means the object does not hold on to what it captured, such as
    // the window's requests.
    m_options.progress = nullptr;
}

void CPictureImport::Refit()
{
    // The whole result is replaced, info included, so CanImport follows the latest fit.
    m_preview = FitPicture(m_bytes.data(), m_bytes.size(), m_options);
}

bool CPictureImport::SetPlatform(ImportPlatform platform)
{
    if (platform == m_options.platform)
        return false;
    m_options.platform = platform;
    Refit();
    return true;
}

bool CPictureImport::SetMode(FitMode mode)
{
    if (mode == m_options.mode)
        return false;
    m_options.mode = mode;
    Refit();
    return true;
}

bool CPictureImport::SetBackground(const Background& background)
{
    if (SameBackground(background, m_options.background))
        return false;
    // The option is stored before Refit, which takes its settings from m_options.
    m_options.background = background;
    Refit();
    return true;
}

void CPictureImport::SetColors(int colors)
{
    // No fit follows; 1 becomes 2 and 300 becomes 256.
    m_options.colors = std::clamp(colors, 2, 256);
}

ImportResult CPictureImport::Run(const decltype(ImportOptions::progress)& progress) const
{
    // A copy carries this run's callback, leaving m_options without one for later fits.
    ImportOptions options = m_options;
    options.progress = progress;
    // The import starts from the original bytes, not from m_preview, and here the colours and
    // dither take effect.
    return ImportPicture(m_bytes.data(), m_bytes.size(), options);
}
