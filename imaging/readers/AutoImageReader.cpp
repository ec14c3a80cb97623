// The format-detecting reader: it creates the per-format reader a source needs and forwards to it.
#include "imaging/readers/AutoImageReader.h"

#include "imaging/ZepException.h"
#include "imaging/readers/BmpReader.h"
#include "imaging/readers/GifReader.h"
#include "imaging/readers/JpegReader.h"

namespace {
constexpr uint32_t kContextAuto = 39;
// Diagnostic line numbers of the front end's raise sites.
constexpr uint32_t kLineUnsupported = 61;
constexpr uint32_t kLineGetFrameInfoNotOpen = 84;
constexpr uint32_t kLineDecodeFrameNotOpen = 97;

// The reader for a detected format; null for a format without one. A new format is one line here.
std::unique_ptr<CImageReader> CreateReader(ImageFormat format)
{
    switch (format) {
    case FormatBmp:
        return std::make_unique<CBmpReader>();
    case FormatJpeg:
        return std::make_unique<CJpegReader>();
    case FormatGif:
        return std::make_unique<CGifReader>();
    default:
        return nullptr;
    }
}
} // namespace

void CAutoImageReader::Open(CByteSource* source, ImageInfo* info)
{
    // An open reader is closed first, so a second Open never leaks the first delegate.
    Close();
    m_delegate = CreateReader(DetectFormat(source));
    if (!m_delegate)
        RaiseError(IDS_ERR_UNSUPPORTED_FORMAT, kModuleReader, kContextAuto, kLineUnsupported);
    // A delegate whose Open throws stays attached until Close.
    m_delegate->Open(source, info);
}

void CAutoImageReader::GetFrameInfo(CByteSource* source, FrameInfo* frame, int index)
{
    if (!m_delegate)
        RaiseError(IDS_ERR_NOT_OPEN, kModuleReader, kContextAuto, kLineGetFrameInfoNotOpen);
    m_delegate->GetFrameInfo(source, frame, index);
}

void CAutoImageReader::DecodeFrame(CByteSource* source, FrameInfo* frame, int index, int quick)
{
    if (!m_delegate)
        RaiseError(IDS_ERR_NOT_OPEN, kModuleReader, kContextAuto, kLineDecodeFrameNotOpen);
    m_delegate->DecodeFrame(source, frame, index, quick);
}

void CAutoImageReader::Close()
{
    // The delegate is deleted even when its Close throws.
    const std::unique_ptr<CImageReader> delegate = std::move(m_delegate);
    if (delegate)
        delegate->Close();
}
