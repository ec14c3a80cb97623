// Fuzz target for the EXIF thumbnail locator and the preview that uses it: the input is written to
// a temporary file (the locator reads files by name), located directly, then previewed through
// the format-detecting reader, which decodes the thumbnail when one is found.
#include "FuzzSupport.h"
#include "imaging/readers/AutoImageReader.h"
#include "imaging/readers/ExifThumbnail.h"
#include "imaging/render/DibSurface.h"

#include <cstddef>
#include <cstdint>

namespace {

const fuzz::CScratchFile& Input()
{
    static const fuzz::CScratchFile file("exif", ".jpg");
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::LowerDecodeLimits();
    if (size == 0 || !Input().Write(data, size))
        return 0;
    const char* path = Input().Path().c_str();
    CAutoImageReader reader;
    try {
        CExifThumbnail locator;
        uint32_t offset = 0;
        uint32_t length = 0;
        const bool found = locator.Locate(path, &offset, &length) == 1;
        if (found && (offset >= size || length > size - offset))
            __builtin_trap(); // a thumbnail must lie inside the file
        // Without a thumbnail the preview decodes the whole picture; keep that small.
        ImageInfo info;
        InitImageInfo(&info);
        reader.ReadInfoFromFile(path, &info);
        if (!found && fuzz::DeclaresTooManyPixels(info))
            return 0;
        CDibSurface surface;
        reader.LoadPreviewFromFile(path, &surface, 64, 48);
    } catch (CException* e) {
        e->Delete();
    }
    return 0;
}
