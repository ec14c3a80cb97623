// Decoding the built-in sample photo through our own BMP reader.
#include "app/SamplePhoto.h"

#include "imaging/readers/BmpReader.h"
#include "imaging/render/DibSurface.h"
#include "imaging/sources/ByteSource.h"
#include "platform/Exception.h"

#include <new>

bool LoadSamplePhoto(CDibSurface* out)
{
    size_t length = 0;
    const uint8_t* bytes = SamplePhotoBmp(&length);
    try {
        CMemorySource source;
        source.Open(bytes, static_cast<uint32_t>(length));
        CBmpReader reader;
        reader.LoadPreview(&source, out, kSamplePhotoWidth, kSamplePhotoHeight);
    } catch (CException* e) {
        ExceptionPtr owner(e);
        out->Destroy();
        return false;
    } catch (const std::bad_alloc&) {
        out->Destroy();
        return false;
    }
    // The photo is drawn as a plain copy through its palette, whatever the reader decided.
    if (out->Width() != kSamplePhotoWidth || out->Height() != kSamplePhotoHeight ||
        out->BytesPerPixel() != 1 || out->Palette() == nullptr) {
        out->Destroy();
        return false;
    }
    out->SetTransparent(kNoTransparency);
    return true;
}
