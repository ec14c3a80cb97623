// `jovtool info FILE... [--json]`: what a template file holds, record by record, and whether its
// container checks pass. A file that is not a container at all is described as a picture.
#include "app/FileKind.h"
#include "cli/CliSupport.h"
#include "cli/Command.h"
#include "cli/ImageInfo.h"
#include "cli/PictureInput.h"
#include "cli/Report.h"
#include "cli/StandardStreams.h"
#include "cli/TemplateAcceptance.h"
#include "imaging/readers/ImageReader.h"
#include "imaging/sources/ByteSource.h"
#include "platform/ByteOrder.h"
#include "platform/ErrorCodes.h"
#include "platform/Exception.h"
#include "platform/File.h"
#include "platform/StringTable.h"
#include "template/RecordContainer.h"
#include "template/TemplateRecords.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace {
// Describes template files and pictures as text or JSON. RunInfo calls DescribeFile for each
// operand, which looks at the first bytes and either passes the file on as a picture or opens it
// as a container. ReadRecords then turns the records into RecordInfo values inside a
// ContainerInfo, and ContainerText or ContainerJson formats them together with the acceptance
// verdict. Problems come back as a Failure inside FileInfo, so one bad file does not stop the
// others.
struct RecordInfo
{
    uint32_t type = 0;
    uint32_t length = 0;
    bool parsed = false; // platform or window record long enough to read
    // Filled for a platform record, and of use only while parsed is true; the same holds for
    // window in a window record.
    uint32_t platformCode = 0;
    RECT window{};
    int32_t format = FormatUnknown; // image record
};

// What one pass over a container found. When a record is damaged, records still holds those read
// before it.
struct ContainerInfo
{
    uint32_t version = 0;
    std::vector<RecordInfo> records;
    std::string error; // empty when every container check passes
};

// Turns the error of a container that did open into a Failure; used for the error member in the
// JSON and for the line on stderr, so the two agree.
Failure RecordsFailure(const std::string& path, const ContainerInfo& info)
{
    return Failure{path, "damaged_record", info.error, "", kExitFailure};
}

const char* KindName(uint32_t type)
{
    switch (type) {
    case kRecordPlatform:
        return "platform";
    case kRecordWindow:
        return "window";
    case kRecordImage:
        return "image";
    default:
        return "unknown";
    }
}

// Falls back to the number when the string table has no text for the code, so a message is not
// left blank.
std::string CodeText(uint32_t code)
{
    std::string text = LoadString(code);
    return text.empty() ? "error " + std::to_string(code) : text;
}

// The first 16 bytes of the file, or fewer; false when it cannot be read at all.
bool ReadHead(const std::string& path, std::vector<uint8_t>* head)
{
    CFileHandle file;
    if (file.OpenForRead(path.c_str()) != 0)
        return false;
    // Sized for a full header first and cut to what was read below, so a 5-byte file gives 5 bytes
    // and an empty file gives none, both without counting as an error.
    head->resize(CRecordContainer::kHeaderSize);
    const int64_t got = file.ReadFully(head->data(), head->size());
    if (got < 0)
        return false;
    head->resize(static_cast<size_t>(got));
    return true;
}

// Reads a little-endian value without a bounds check: the caller must make sure that offset + 4
// lies within bytes.
uint32_t U32At(const std::vector<uint8_t>& bytes, size_t offset)
{
    return LoadU32LE(bytes.data() + offset);
}

// Why a header that starts with the magic was refused.
std::string HeaderProblem(const std::vector<uint8_t>& head)
{
    // Must come first, because the version read next needs bytes 4 to 7.
    if (head.size() < CRecordContainer::kHeaderSize)
        return "shorter than the 16-byte header";
    const uint32_t version = U32At(head, 4);
    if (version > CRecordContainer::kVersion)
        return "version " + std::to_string(version) + " is newer than " +
               std::to_string(CRecordContainer::kVersion);
    // Reached by elimination: the magic matched, the length is enough and the version is not too
    // new, which leaves the check word.
    return "wrong check word";
}

// Names the format of an image record's bytes. Data that makes the detection throw counts as an
// unknown format, so one odd record does not end the description of the file.
int32_t DetectRecordFormat(const uint8_t* data, uint32_t length)
{
    try {
        CMemorySource source;
        source.Open(data, length);
        return DetectFormat(&source);
    } catch (CException* e) {
        // The exception is thrown as a pointer, so the handler has to take ownership of it to have
        // it released.
        ExceptionPtr owner(e);
        return FormatUnknown;
    }
}

// Copies out what the later formatting needs and keeps no pointer to data, so the result stays
// valid after the container moves on or is closed. A record of an unknown type keeps its type and
// length.
RecordInfo DescribeRecord(uint32_t type, uint32_t length, const uint8_t* data)
{
    RecordInfo r;
    r.type = type;
    r.length = length;
    if (type == kRecordPlatform)
        r.parsed = ParsePlatformRecord(data, length, &r.platformCode);
    else if (type == kRecordWindow)
        r.parsed = ParseWindowRecord(data, length, &r.window);
    else if (type == kRecordImage)
        r.format = DetectRecordFormat(data, length);
    return r;
}

void ReadRecords(CRecordContainer& container, ContainerInfo* info)
{
    // Ends in one of two ways: a nonzero code, which leaves an error, or type 0 with a zero code,
    // which marks the regular end.
    for (;;) {
        uint32_t type = 0, length = 0;
        const uint8_t* data = nullptr;
        const uint32_t rc = container.NextRecord(&type, &length, &data);
        if (rc != 0) {
            // The damaged record is not in the list, so its number is one past the count: after
            // two good records the text says bad record 3.
            info->error =
                "bad record " + std::to_string(info->records.size() + 1) +
                " (truncated, zero length or longer than the file): " + AsReason(CodeText(rc));
            return;
        }
        if (type == 0)
            return;
        info->records.push_back(DescribeRecord(type, length, data));
    }
}

// Gives a code that FindPlatform does not know a printable name, so the text and the JSON can use
// the result without checking for null.
const char* PlatformName(uint32_t code)
{
    const PlatformSpec* p = FindPlatform(code);
    return p != nullptr ? p->name : "unknown";
}

std::string RecordText(size_t index, const RecordInfo& r)
{
    // The index is for people and starts at 1, to agree with the number in a bad record message.
    std::string text = FormatString("record %zu: type %u (%s), length %u", index, r.type,
                                    KindName(r.type), r.length);
    // The order of the branches matters: records that were parsed are taken first, so the last
    // branch catches just the platform and window records that were too short.
    if (r.type == kRecordPlatform && r.parsed) {
        text += FormatString(", code %u (%s)", r.platformCode, PlatformName(r.platformCode));
    } else if (r.type == kRecordWindow && r.parsed) {
        const RECT& w = r.window;
        // Prints the edges and then the same window as position and size: left 10 and right 70
        // give X 10 and W 60. The casts make the sizes match %lld.
        text += FormatString(", left %d, top %d, right %d, bottom %d; X %d, Y %d, W %lld, H %lld",
                             w.left, w.top, w.right, w.bottom, w.left, w.top,
                             static_cast<long long>(RectWidth(w)),
                             static_cast<long long>(RectHeight(w)));
    } else if (r.type == kRecordImage) {
        text += FormatString(", format %s", FormatName(r.format));
    } else if (r.type == kRecordPlatform || r.type == kRecordWindow) {
        text += ", too short to read";
    }
    return text + "\n";
}

std::string AcceptanceText(const TemplateAcceptance& a)
{
    return a.accepted ? "yes" : "no (" + a.reason + ")";
}

std::string ContainerText(const std::string& path, const ContainerInfo& info,
                          const TemplateAcceptance& acceptance)
{
    // The closing lines are separate verdicts: the checks cover the container's records, while
    // acceptance applies the rules for a template, so one can fail and the other pass.
    std::string text = FormatString("file: %s\ncontainer: JOV, version %u\n",
                                    ShownName(path).c_str(), info.version);
    for (size_t i = 0; i < info.records.size(); ++i)
        text += RecordText(i + 1, info.records[i]);
    if (info.error.empty())
        text += "container checks: pass\n";
    else
        text += "container checks: fail (" + info.error + ")\n";
    return text + "accepted as a template: " + AcceptanceText(acceptance) + "\n";
}

// The JSON counterpart of RecordText, with the same cases in the same order; a new record type has
// to be added to both.
std::string RecordJson(const RecordInfo& r)
{
    std::string out = "{\"type\":" + std::to_string(r.type) + ",\"kind\":\"" + KindName(r.type) +
                      "\",\"length\":" + std::to_string(r.length);
    if (r.type == kRecordPlatform && r.parsed) {
        out += ",\"platform\":{\"code\":" + std::to_string(r.platformCode) +
               ",\"name\":" + JsonString(PlatformName(r.platformCode)) + "}";
    } else if (r.type == kRecordWindow && r.parsed) {
        const RECT& w = r.window;
        out += ",\"window\":{\"left\":" + std::to_string(w.left) +
               ",\"top\":" + std::to_string(w.top) + ",\"right\":" + std::to_string(w.right) +
               ",\"bottom\":" + std::to_string(w.bottom) + ",\"x\":" + std::to_string(w.left) +
               ",\"y\":" + std::to_string(w.top) + ",\"w\":" + std::to_string(RectWidth(w)) +
               ",\"h\":" + std::to_string(RectHeight(w)) + "}";
    } else if (r.type == kRecordImage) {
        out += ",\"format\":" + JsonString(FormatName(r.format));
    } else if (r.type == kRecordPlatform || r.type == kRecordWindow) {
        out += ",\"too_short\":true";
    }
    return out + "}";
}

std::string ContainerJson(const std::string& path, const ContainerInfo& info,
                          const TemplateAcceptance& acceptance)
{
    std::string out = "{" + JsonNameMembers("file", ShownName(path), true) +
                      ",\"container\":\"jov\",\"version\":" + std::to_string(info.version) +
                      ",\"records\":[";
    for (size_t i = 0; i < info.records.size(); ++i)
        out += (i == 0 ? "" : ",") + RecordJson(info.records[i]);
    out += "],\"checks\":";
    // The plus binds tighter than the conditional, so the error member is added to false alone and
    // a passing file gets plain true.
    out += info.error.empty() ? "true" : "false,\"error\":" + ErrorJson(RecordsFailure(path, info));
    out += ",\"accepted\":";
    out += acceptance.accepted ? "true" : "false";
    out += ",\"accepted_reason\":" + JsonString(acceptance.reason);
    return out + "}";
}

// What info says about one file: its description (text lines or one JSON object), and the
// failure that goes with it (a damaged record still has a description).
struct FileInfo
{
    std::string description;
    bool failed = false;
    Failure failure;
};

// In text mode the description stays empty, so RunInfo prints no block and the failure shows on
// stderr alone; in JSON the failure is itself the file's object.
FileInfo Refused(const Failure& failure, bool json)
{
    return FileInfo{json ? FailureObjectJson(failure) : std::string(), true, failure};
}

FileInfo DescribeFile(const std::string& path, bool json)
{
    Failure failure;
    if (!CheckInputFile(path, &failure))
        return Refused(failure, json);
    std::vector<uint8_t> head;
    if (!ReadHead(path, &head))
        return Refused(OpenFailure(path, errno), json);
    FileInfo result;
    // Only a file recognised as a template goes on to the container checks; the rest are tried as
    // pictures, and a refusal there is final.
    if (FileKindOfBytes(head.data(), head.size()) != FileKind::Template) {
        if (!DescribePictureFile(path, json, &result.description, &failure))
            return Refused(failure, json);
        return result;
    }

    CRecordContainer container;
    ContainerInfo info;
    if (const uint32_t rc = container.Open(path.c_str(), &info.version); rc != 0) {
        // This code does not say which header check failed, so HeaderProblem works it out from the
        // bytes read earlier. Other codes already have a text of their own.
        const std::string reason = rc == IDS_ERR_BAD_DATA
                                       ? "the template header is refused: " + HeaderProblem(head)
                                       : AsReason(CodeText(rc));
        return Refused(Failure{path, "not_valid_template", reason, "", kExitFailure}, json);
    }
    // Has to run before the container is closed, since the records are read through it.
    ReadRecords(container, &info);
    container.Close();

    // A damaged record after the three a template needs does not make it unusable, so the
    // acceptance rules are applied whatever the record checks found.
    const TemplateAcceptance acceptance = CheckTemplateAcceptance(path);
    result.description =
        json ? ContainerJson(path, info, acceptance) : ContainerText(path, info, acceptance);
    // The description is kept beside the failure, so a damaged template is described up to the
    // damage and still makes the command fail.
    if (!info.error.empty()) {
        result.failed = true;
        result.failure = RecordsFailure(path, info);
    }
    return result;
}

// One file as before; several as a "files" array in JSON, or blocks with a blank line between
// them in text. Every failure is also its line on stderr.
int RunInfo(const CCommandLine& line)
{
    const bool json = line.Has("--json");
    const bool several = line.Operands().size() > 1;
    int status = kExitOk;
    std::string objects;
    bool blockShown = false;
    for (const std::string& path : line.Operands()) {
        const FileInfo result = DescribeFile(path, json);
        if (json) {
            objects += (objects.empty() ? "" : ", ") + result.description;
        } else if (!result.description.empty()) {
            // The blank line goes before a block, and only once one has been shown, so a refused
            // first file leaves no empty line at the top.
            std::fputs(((blockShown ? "\n" : "") + result.description).c_str(), stdout);
            blockShown = true;
        }
        if (result.failed) {
            // Without the flush, buffered text could appear after the stderr line that refers to
            // it.
            std::fflush(stdout);
            // The highest status wins, so a good file after a bad one does not reset it.
            status = std::max(status, PrintFailureLine(result.failure));
        }
    }
    // The JSON waits until the end because the array can be closed only then. The number of
    // operands decides the shape, so two files give a files array even if both fail.
    if (json)
        std::printf(several ? "{\"files\": [%s]}\n" : "%s\n", objects.c_str());
    std::fflush(stdout);
    return status;
}

// Constructed during static initialisation, tying the command's name and help to RunInfo. The JSON
// shape described here is built by the functions above, so the two have to change together.
const CCommandRegistration kInfo(
    {"info",
     {"info FILE... [--json]"},
     "describe template files (.jov) or pictures",
     "Describes a template file: the header's version, each record (type and length; the "
     "platform code and name; the window as left, top, right, bottom and as X, Y, W, H; the image "
     "record's length and detected format), whether the container checks pass and whether the "
     "file is accepted as a template (and if not, why). A file that is not a template container "
     "is described as a picture: its format, size, frame count, background colour, bits per "
     "pixel and every frame's rectangle, delay, disposal, transparent index and interlaced flag "
     "(for PNG and WebP: format, size, frame count and alpha). Several files are described one "
     "after the other, with a blank line between them. '-' reads standard input.",
     {"FILE", 1, OperandSpec::kAny},
     {{"--json", nullptr,
       "print the same as one JSON object (snake_case keys, colours as \"#RRGGBB\"); a failure "
       "prints {\"file\", \"error\": {\"code\", \"message\"}}; several files print "
       "{\"files\": [...]}, one object each"}},
     RunInfo});
} // namespace
