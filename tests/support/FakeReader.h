// A scripted reader for testing the shared operations without any file format: it describes the
// image and frames it is given, fills each surface with the frame's byte, and can be told to
// fail at a chosen step. It records what the shared operations asked of it.
#pragma once

#include "imaging/readers/ImageReader.h"

#include <climits>
#include <cstdint>
#include <vector>

struct FakeFrame
{
    RECT rect{0, 0, 1, 1};
    int32_t delay = 10;
    int32_t disposal = 2;
    int32_t interlaced = 0;
    int32_t userInput = 0;
    int32_t transparent = -1;
    int32_t bytesPerPixel = 1;
    int32_t wantMask = 0;
    uint8_t fill = 1;          // written into every pixel byte the reader draws
    bool withdrawMask = false; // DecodeFrame sets wantMask back to 0
    SIZE resizeTo{-1, -1};     // when set, DecodeFrame reports this surface size instead
};

// Where the fake throws IDS_ERR_BAD_DATA (module kFakeModule, context kFakeContext).
enum class FakeFailure
{
    None,
    Open,
    GetFrameInfo, // at frame failIndex
    DecodeFrame,  // at frame failIndex
};

constexpr uint32_t kFakeModule = 99;
constexpr uint32_t kFakeContext = 7;

// What DecodeFrame was handed.
struct FakeDecodeCall
{
    int index;
    int quick;
    FrameInfo record;
};

class CFakeReader final : public CImageReader
{
public:
    CFakeReader();

    void Open(CByteSource* source, ImageInfo* info) override;
    void GetFrameInfo(CByteSource* source, FrameInfo* frame, int index) override;
    void DecodeFrame(CByteSource* source, FrameInfo* frame, int index, int quick) override;
    void Close() override;

    // The script.
    static constexpr int32_t kFollowFrames = INT32_MIN;
    ImageInfo image;
    int32_t frameCountOverride = kFollowFrames; // else the frame count Open reports
    std::vector<FakeFrame> frames;
    FakeFailure failure = FakeFailure::None;
    int failIndex = 0;

    // What happened.
    int opens = 0;
    int closes = 0;
    bool open = false;
    std::vector<FakeDecodeCall> decodes;
};
