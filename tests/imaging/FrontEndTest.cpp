// Format detection by a picture's first bytes, and the format-detecting reader's own rules.
#include "imaging/ZepException.h"
#include "imaging/readers/AutoImageReader.h"
#include "imaging/readers/FrameSet.h"
#include "imaging/render/Frame.h"
#include "imaging/sources/ByteSource.h"
#include "support/LibraryError.h"
#include "support/RowNames.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {
using Bytes = std::vector<uint8_t>;

// size bytes of zeros with the given bytes at offset.
Bytes At(size_t size, size_t offset, const Bytes& bytes)
{
    // The caller must keep offset + bytes.size() within size, because the loop below writes
    // without a bounds check. At(541, 522, kPictOpcodes) fills 522 to 525 and leaves the last 15
    // bytes zero.
    Bytes out(size, 0);
    for (size_t i = 0; i < bytes.size(); ++i)
        out[offset + i] = bytes[i];
    return out;
}

// Lays b over a at offset and returns the result; a comes in by value, so the caller's array stays
// as it was. The array grows with zeros when b runs past its end and is never cut: four bytes
// joined with one byte at 20 give 21 bytes, 4 to 19 zero.
Bytes Join(Bytes a, const Bytes& b, size_t offset)
{
    if (a.size() < offset + b.size())
        a.resize(offset + b.size());
    for (size_t i = 0; i < b.size(); ++i)
        a[offset + i] = b[i];
    return a;
}

const Bytes kPictOpcodes = {0x00, 0x11, 0x02, 0xFF};
// The result is 28 bytes: the magic at 0, then two four-byte fields at 20 and 24, each with a
// single nonzero byte (at 20 and at 27). The rows below zero one field or drop byte 27, and either
// change must make the header unknown.
const Bytes kEpsHeader = Join(Join({0xC5, 0xD0, 0xD3, 0xC6}, {0x1E}, 20), {0x00, 0x01}, 26);

struct DetectRow
{
    // RowName() is handed to gtest as the name generator, and gtest accepts only unique names of
    // letters, digits and underscores, so keep row names in that form.
    const char* name;
    Bytes bytes;
    ImageFormat expected;
};

JOV_PRINT_ROW_NAME(DetectRow)

class DetectFormatTest : public ::testing::TestWithParam<DetectRow>
{
};

TEST_P(DetectFormatTest, RecognisesTheFormatAndKeepsThePosition)
{
    const DetectRow& row = GetParam();
    CMemorySource source;
    source.Open(row.bytes.data(), static_cast<uint32_t>(row.bytes.size()));
    // Starting halfway catches a detector that reads from the current position as well as one that
    // leaves the source at the start or at the end. For the 541-byte row the position is 270; for
    // a single byte it is 0.
    const uint32_t position = static_cast<uint32_t>(row.bytes.size()) / 2;
    source.Seek(static_cast<int32_t>(position), CByteSource::kSeekBegin);
    EXPECT_EQ(DetectFormat(&source), row.expected);
    EXPECT_EQ(source.GetPosition(), position);
    // Bytes in memory go through the same table.
    EXPECT_EQ(DetectFormatOfBytes(row.bytes.data(), row.bytes.size()), row.expected);
}

// Rows sit on both sides of a limit where there is one: PICT needs 541 bytes although its opcodes
// end at 526, and JPEG needs three. The joined rows fix the order of the checks where two
// signatures match: BMP wins over PICT, and PICT over JPEG. JpegLong carries only half of the PICT
// opcodes, so it must stay a JPEG.
INSTANTIATE_TEST_SUITE_P(
    Bytes, DetectFormatTest,
    ::testing::Values(
        DetectRow{"BmpTwoBytes", {'B', 'M'}, FormatBmp},
        DetectRow{"Gif87a", {'G', 'I', 'F', '8', '7', 'a'}, FormatGif},
        DetectRow{"Gif89a", {'G', 'I', 'F', '8', '9', 'a'}, FormatGif},
        DetectRow{"GifThreeBytesOnly", {'G', 'I', 'F'}, FormatUnknown},
        // An unknown version is still a GIF: the GIF reader refuses it with its own message.
        DetectRow{"Gif88aGoesToTheGifReader", {'G', 'I', 'F', '8', '8', 'a'}, FormatGif},
        DetectRow{"GifLowerCase", {'g', 'i', 'f', '8', '9', 'a'}, FormatUnknown},
        DetectRow{"TiffIntel", {0x49, 0x49, 0x2A, 0x00}, FormatTiff},
        DetectRow{"TiffMotorola", {0x4D, 0x4D, 0x00, 0x2A}, FormatTiff},
        DetectRow{"TiffWrongOrder", {0x49, 0x49, 0x00, 0x2A}, FormatUnknown},
        DetectRow{"Pict541Bytes", At(541, 522, kPictOpcodes), FormatPict},
        DetectRow{"PictOpcodeVersion1", At(600, 522, {0x00, 0x11, 0x01, 0x77}), FormatPict},
        DetectRow{"PictOldOpcodes", At(600, 522, {0x11, 0x01, 0x01, 0x00}), FormatPict},
        DetectRow{"Pict540BytesIsTooShort", At(540, 522, kPictOpcodes), FormatUnknown},
        DetectRow{"PictWrongLastByte", At(600, 522, {0x00, 0x11, 0x02, 0xFE}), FormatUnknown},
        DetectRow{"PictBeforeJpeg", Join(At(600, 522, kPictOpcodes), {0xFF, 0xD8, 0xFF}, 0),
                  FormatPict},
        DetectRow{"BmpBeforePict", Join(At(600, 522, kPictOpcodes), {'B', 'M'}, 0), FormatBmp},
        DetectRow{"JpegThreeBytes", {0xFF, 0xD8, 0xFF}, FormatJpeg},
        DetectRow{"JpegLong", Join(At(2000, 0, {0xFF, 0xD8, 0xFF, 0xE0}), {0x00, 0x11}, 522),
                  FormatJpeg},
        DetectRow{"JpegTwoBytes", {0xFF, 0xD8}, FormatUnknown},
        DetectRow{"Png", {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}, FormatPng},
        DetectRow{"Eps", kEpsHeader, FormatEps},
        DetectRow{"EpsReversedMagic", Join(kEpsHeader, {0xC6, 0xD3, 0xD0, 0xC5}, 0), FormatEps},
        DetectRow{"EpsWithoutOffset", Join(kEpsHeader, {0, 0, 0, 0}, 20), FormatUnknown},
        DetectRow{"EpsWithoutLength", Join(kEpsHeader, {0, 0, 0, 0}, 24), FormatUnknown},
        DetectRow{"EpsTruncatedLength", Bytes(kEpsHeader.begin(), kEpsHeader.begin() + 27),
                  FormatUnknown},
        DetectRow{"Pcx", {0x0A, 0x05, 0x01, 0x08}, FormatPcx},
        DetectRow{"PcxTwoBytes", {0x0A, 0x05}, FormatUnknown},
        DetectRow{"PgmAscii", {'P', '2', '\n'}, FormatPgm},
        DetectRow{"PgmBinary", {'P', '5'}, FormatPgm},
        DetectRow{"PpmIsUnknown", {'P', '6'}, FormatUnknown},
        DetectRow{"Webp", {'R', 'I', 'F', 'F', 9, 9, 9, 9, 'W', 'E', 'B', 'P'}, FormatWebp},
        DetectRow{"RiffOfAnotherKind",
                  {'R', 'I', 'F', 'F', 9, 9, 9, 9, 'A', 'V', 'I', ' '},
                  FormatUnknown},
        DetectRow{
            "WebpCutBeforeItsMark", {'R', 'I', 'F', 'F', 9, 9, 9, 9, 'W', 'E', 'B'}, FormatUnknown},
        DetectRow{"SingleByte", {'B'}, FormatUnknown},
        DetectRow{"Text", {'h', 'e', 'l', 'l', 'o'}, FormatUnknown}),
    RowName());

// Neither a null source nor an unopened one may throw; both simply give the unknown format.
TEST(FrontEndTest, DetectFormatWithoutBytes)
{
    EXPECT_EQ(DetectFormat(nullptr), FormatUnknown);
    CMemorySource empty; // never opened: length 0
    EXPECT_EQ(DetectFormat(&empty), FormatUnknown);
    EXPECT_EQ(empty.GetPosition(), 0u);
}

TEST(FrontEndTest, DetectFormatLooksOnlyAtTheFirstKilobyte)
{
    // The PICT opcodes lie inside the first 1024 bytes of a long file; the rest is never read.
    const Bytes bytes = At(1 << 16, 522, kPictOpcodes);
    CMemorySource source;
    source.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // The position is now 65536, past the bytes that matter, so detection has to go back to the
    // start and then restore the end position.
    source.SeekToEnd();
    EXPECT_EQ(DetectFormat(&source), FormatPict);
    EXPECT_EQ(source.GetPosition(), bytes.size());
}

TEST(FrontEndTest, RecordsStartInTheirScratchState)
{
    ImageInfo info;
    // Values that differ from the scratch state go in first, so the checks show what InitImageInfo
    // writes and what it leaves alone.
    info.palette.count = 77;
    info.width = 5;
    InitImageInfo(&info);
    EXPECT_EQ(info.width, 0);
    EXPECT_EQ(info.frameCount, 0);
    // These three fields do not start at zero, so clearing the record with zeros would not be
    // enough.
    EXPECT_EQ(info.reserved, 1);
    EXPECT_EQ(info.resolutionX, -1);
    EXPECT_EQ(info.resolutionY, -1);
    EXPECT_EQ(info.grayscale, 0);
    EXPECT_EQ(info.palette.count, 77); // the palette is left as it was

    FrameInfo frame;
    // Any non-null pointer would do. It is the address of a local object, so InitFrameInfo must
    // drop it without freeing it.
    frame.bits = reinterpret_cast<uint8_t*>(&info);
    frame.delay = 3;
    InitFrameInfo(&frame);
    // No 8-bit palette index equals -1, so a frame in this state has no transparent colour.
    EXPECT_EQ(frame.transparent, -1);
    EXPECT_EQ(frame.delay, 0);
    EXPECT_EQ(frame.bits, nullptr);
    EXPECT_EQ(frame.region, (RECT{0, 0, 0, 0}));
}

TEST(FrontEndTest, AClosedAutoReaderIsNotOpen)
{
    CAutoImageReader reader;
    FrameInfo frame;
    InitFrameInfo(&frame);
    const ExpectedError notOpen{IDS_ERR_NOT_OPEN, kModuleReader, 39};
    // The source is null on purpose: the reader has to report that it is not open before it
    // touches the source.
    EXPECT_TRUE(
        Matches(CatchLibraryError([&] { reader.GetFrameInfo(nullptr, &frame, 0); }), notOpen));
    EXPECT_TRUE(
        Matches(CatchLibraryError([&] { reader.DecodeFrame(nullptr, &frame, 0, 0); }), notOpen));
    // Closing a reader that was never opened, and closing it again, must neither throw nor change
    // the error that follows.
    reader.Close();
    reader.Close();
    EXPECT_TRUE(
        Matches(CatchLibraryError([&] { reader.GetFrameInfo(nullptr, &frame, 0); }), notOpen));
}

TEST(FrontEndTest, FormatsWithoutAReaderAreUnsupported)
{
    const Bytes files[] = {
        {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A},
        {0x49, 0x49, 0x2A, 0x00, 8, 0, 0, 0},
        kEpsHeader,
        At(600, 522, kPictOpcodes),
        {0x0A, 0x05, 0x01, 0x08},
        {'P', '5', ' ', '1'},
        {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'},
    };
    const ExpectedError unsupported{IDS_ERR_UNSUPPORTED_FORMAT, kModuleReader, 39};
    for (const Bytes& bytes : files) {
        // The trace is only the byte count: 8 can mean the PNG or the TIFF row, 4 the PCX or the
        // PGM row.
        SCOPED_TRACE(bytes.size());
        CMemorySource source;
        source.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
        CAutoImageReader reader;
        ImageInfo info;
        InitImageInfo(&info);
        EXPECT_TRUE(Matches(CatchLibraryError([&] { reader.Open(&source, &info); }), unsupported));
        FrameInfo frame;
        InitFrameInfo(&frame);
        // A refused Open must leave the reader closed, so the next call reports "not open" and not
        // the unsupported format again.
        EXPECT_TRUE(Matches(CatchLibraryError([&] { reader.GetFrameInfo(&source, &frame, 0); }),
                            {IDS_ERR_NOT_OPEN, kModuleReader, 39}));

        CFrameSet set;
        // Starts null so that the check after the failed LoadFrames shows that no frame array was
        // handed out.
        CFrame** frames = nullptr;
        EXPECT_TRUE(Matches(
            CatchLibraryError([&] { reader.LoadFrames(&source, &set, &frames, nullptr, nullptr); }),
            unsupported));
        EXPECT_EQ(frames, nullptr);
    }
    CMemorySource empty;
    CAutoImageReader reader;
    EXPECT_TRUE(Matches(CatchLibraryError([&] { reader.Open(&empty, nullptr); }), unsupported));
}
} // namespace
