// Helpers the shared reader operations have in common: the steps
// around DecodeFrame that every surface-producing operation takes.
#pragma once

#include "imaging/readers/ImageReader.h"
#include "imaging/render/DibSurface.h"

#include <cstdint>

class CByteSource;

// Opens nothing itself: runs work and closes reader afterwards, also when work throws.
template <class Work> void RunThenClose(CImageReader& reader, Work&& work)
{
    try {
        work();
    } catch (...) {
        reader.Close();
        throw;
    }
    reader.Close();
}

// The pixel size a reader asks for, or 0 (which the surface refuses) for anything but 1 and 3.
inline uint8_t SurfaceDepth(int32_t bytesPerPixel)
{
    return bytesPerPixel == 1 || bytesPerPixel == 3 ? static_cast<uint8_t>(bytesPerPixel) : 0;
}

// Creates surface at size with the record's depth and mask, keyed by its transparent index.
void CreateFrameSurface(CDibSurface* surface, SIZE size, const FrameInfo& record,
                        SurfaceFill fill = SurfaceFill::Zero);

// Points the record at the surface with region as the part to draw, lets the reader draw frame
// index, then applies what the reader changed: a withdrawn mask is dropped, a smaller size taken.
// An empty surface is not handed to the reader at all; the record's region becomes empty.
void DecodeIntoSurface(CImageReader& reader, CByteSource* source, FrameInfo* record,
                       CDibSurface* surface, const RECT& region, int index, int quick);
