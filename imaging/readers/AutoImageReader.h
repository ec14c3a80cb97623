// The reader the application uses: it recognises the format of a source, creates the matching
// per-format reader (which it owns) and forwards the per-format operations to it.
#pragma once

#include "imaging/readers/ImageReader.h"

#include <memory>

class CAutoImageReader final : public CImageReader
{
public:
    CAutoImageReader() = default;
    ~CAutoImageReader() override { Close(); }

    void Open(CByteSource* source, ImageInfo* info) override;
    void GetFrameInfo(CByteSource* source, FrameInfo* frame, int index) override;
    void DecodeFrame(CByteSource* source, FrameInfo* frame, int index, int quick) override;
    void Close() override;

private:
    std::unique_ptr<CImageReader> m_delegate;
};
