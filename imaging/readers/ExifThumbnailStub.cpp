// Until the EXIF locator is built, no file has a thumbnail and previews decode the full picture.
#include "imaging/readers/ThumbnailLocator.h"

bool LocateExifThumbnail(const char*, uint32_t*, uint32_t*)
{
    return false;
}
