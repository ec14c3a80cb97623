// Reasons for refused files, found again after the document's quiet step refused them: the
// document keeps what it read, so only the failing step runs a second time.
#include "cli/LoadDiagnosis.h"

#include "cli/CliSupport.h"
#include "cli/ImageInfo.h"
#include "imaging/readers/AutoImageReader.h"
#include "imaging/readers/FrameSet.h"
#include "imaging/sources/ByteSource.h"
#include "platform/Exception.h"
#include "platform/File.h"
#include "platform/StringTable.h"

#include <cstring>
#include <exception>
#include <new>

namespace {
// Finds a one-line reason for a refused GIF or template. GifLoadReason answers directly where the
// status says enough and otherwise repeats the failing step: OpenFailure opens the path again for
// its errno value, and DecodeFailure runs the reader over the bytes the document still holds. The
// document must therefore be the one the load ran on, not reused since. The second open sees the
// file as it is now and may succeed, which is reported as "it changed".
std::string OpenFailure(const std::string& path)
{
    if (GetPathKind(path.c_str()) == PathKind::Other)
        return "cannot be opened: not a regular file";
    CFileHandle file;
    const int error = file.OpenForRead(path.c_str());
    return std::string("cannot be opened: ") + (error != 0 ? std::strerror(error) : "it changed");
}

// What the reader says about bytes that did not give a GIF with a frame.
std::string DecodeFailure(const std::vector<uint8_t>& bytes)
{
    if (bytes.empty())
        return "the file is empty";
    CFrameSet set;
    CFrameArray frames;
    try {
        CMemorySource source;
        source.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
        // Detection comes before decoding, so a picture of another format is named as such and
        // never reaches LoadFrames.
        const int32_t format = DetectFormat(&source);
        if (format == FormatUnknown)
            return "not a GIF (nor any picture format known here)";
        if (format != FormatGif)
            return std::string("a ") + FormatName(format) + " file, not a GIF";
        // Decoding gets a fresh source over the same bytes, so it does not depend on where
        // detection left the first one.
        CMemorySource decodeSource;
        decodeSource.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
        CFrame** decoded = nullptr;
        CAutoImageReader reader;
        reader.LoadFrames(&decodeSource, &set, &decoded, nullptr, nullptr);
        if (decoded != nullptr)
            frames.Reset(decoded, set.frameCount);
    } catch (CException* e) {
        // Library exceptions are thrown as pointers and need an owner, while standard ones are
        // caught by reference. bad_alloc must come before std::exception, its base class, or its
        // handler would never run.
        ExceptionPtr owner(e);
        return "the GIF does not decode: " + DescribeException(e);
    } catch (const std::bad_alloc&) {
        return "out of memory while decoding";
    } catch (const std::exception& e) {
        return std::string("the GIF does not decode: ") + e.what();
    }
    // Reached whenever LoadFrames returns without throwing, whatever it decoded. The answer holds
    // only because callers pass bytes that were already refused.
    return "the GIF has no frame";
}
} // namespace

const char* PlatformName(const CTemplateDocument& doc)
{
    return doc.IsPocketPC() ? "Pocket PC" : "SmartPhone";
}

std::string GifLoadReason(LoadStatus status, const std::string& path, const CTemplateDocument& doc)
{
    switch (status) {
    case LoadStatus::Loaded:
        return std::string();
    case LoadStatus::CannotOpen:
        return OpenFailure(path);
    case LoadStatus::ReadFailed:
        return "read error";
    case LoadStatus::OutOfMemory:
        return "out of memory (or larger than 4 GiB)";
    case LoadStatus::WrongSize:
        // The size comes from the document's frame set, so this needs the refused image's
        // dimensions to be still in place.
        return FormatString("the image is %dx%d; a template needs %dx%d (Pocket PC) or %dx%d "
                            "(SmartPhone)",
                            doc.FrameSet().width, doc.FrameSet().height, kPocketPCWidth,
                            kPocketPCHeight, kSmartPhoneWidth, kSmartPhoneHeight);
    // Both statuses leave the switch, and the reader is asked again for the details.
    case LoadStatus::NotValidImage:
    case LoadStatus::NotValidTemplate:
        break;
    }
    return DecodeFailure(doc.GifBytes());
}
