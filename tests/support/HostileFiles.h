// Small files that declare enormous pictures, for the hostile-size tests of the library, the
// document and jovtool. Each is a few bytes to a few hundred kilobytes on disk.
#pragma once

#include <cstdint>
#include <vector>

namespace hostile {

using Bytes = std::vector<uint8_t>;

// A 218 x 172 screen whose frames each declare 65535 x 65535 at (0, 0): one plain, one
// interlaced, one whose data stops without an end code.
Bytes HugeFramesGif();
// A 218 x 172 screen with count screen-sized frames of a few bytes each.
Bytes ManyFramesGif(int count);
// A 24-bit bitmap declaring 65536 x 32768 (2^31) pixels, with a few bytes of pixel data.
Bytes HugeBmp();
// A 16 x 16 JPEG whose frame header declares 65500 x 65500.
Bytes HugeJpeg(bool progressive);
// A template (Pocket PC, a good window) whose image record claims 4 GiB - 4 bytes while the file
// holds a small GIF.
Bytes HugeImageRecordTemplate();

} // namespace hostile
