// `jovtool info FILE [--json]`: what a template file holds, record by record, and whether its
// container checks pass. A file that is not a container at all is described as a picture.
#include "app/FileKind.h"
#include "cli/CliSupport.h"
#include "cli/Command.h"
#include "cli/ImageInfo.h"
#include "cli/PictureInput.h"
#include "cli/Report.h"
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

#include <array>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace {
// One record as plain values copied out of the container's bytes, so the printers can use it after
// the container is closed. The type decides which of the later fields mean anything; the others
// keep their defaults.
struct RecordInfo
{
    uint32_t type = 0;
    uint32_t length = 0;
    bool parsed = false; // platform or window record long enough to read
    uint32_t platformCode = 0;
    RECT window{};
    int32_t format = FormatUnknown; // image record
};

struct ContainerInfo
{
    uint32_t version = 0;
    std::vector<RecordInfo> records;
    std::string error; // empty when every container check passes
};

// Builds the failure for a bad record. The JSON report and the closing failure line both take it
// from here, so they give the same code and message.
Failure RecordsFailure(const std::string& path, const ContainerInfo& info)
{
    return Failure{path, "damaged_record", info.error, "", kExitFailure};
}

// RecordJson puts this name between quotes without escaping it, so a new name must not contain a
// quote or a backslash.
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

// Falls back to the number when the string table has no text for the code, so 7 without a text
// becomes "error 7" and a reason is never blank.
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
    // The buffer is sized for a whole header first and then cut to what was read, so a 5-byte file
    // leaves a head of 5 bytes. Callers must look at the size before they index into it.
    head->resize(CRecordContainer::kHeaderSize);
    const int64_t got = file.ReadFully(head->data(), head->size());
    if (got < 0)
        return false;
    head->resize(static_cast<size_t>(got));
    return true;
}

// Does no bounds check: offset + 4 must not exceed bytes.size(). HeaderProblem meets this by
// testing the size first.
uint32_t U32At(const std::vector<uint8_t>& bytes, size_t offset)
{
    return LoadU32LE(bytes.data() + offset);
}

// Why a header that starts with the magic was refused.
std::string HeaderProblem(const std::vector<uint8_t>& head)
{
    // The order of the tests matters. The size comes first because the version is read from bytes
    // 4 to 7. The check word is not computed here: it is blamed by elimination, once the length
    // and the version are ruled out, so the answer holds only for a header the container has
    // already refused as bad data.
    if (head.size() < CRecordContainer::kHeaderSize)
        return "shorter than the 16-byte header";
    const uint32_t version = U32At(head, 4);
    if (version > CRecordContainer::kVersion)
        return "version " + std::to_string(version) + " is newer than " +
               std::to_string(CRecordContainer::kVersion);
    return "wrong check word";
}

// Looks at the record's bytes in memory through the same detection that files get. An exception
// becomes FormatUnknown, so one image record that cannot be examined does not end the listing of
// the others.
int32_t DetectRecordFormat(const uint8_t* data, uint32_t length)
{
    try {
        CMemorySource source;
        source.Open(data, length);
        return DetectFormat(&source);
    } catch (CException* e) {
        // The exception is thrown as a pointer, so the handler has to take it over.
        ExceptionPtr owner(e);
        return FormatUnknown;
    }
}

// Reads the record's bytes while they are at hand and keeps only values, not the data pointer. A
// type outside the three known kinds leaves parsed false and the format unknown, and is listed by
// type and length alone.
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

// Walks the container from its current position until NextRecord reports an error or the end.
// Records read before an error stay in the list, so a damaged file is still described up to the
// damage.
void ReadRecords(CRecordContainer& container, ContainerInfo* info)
{
    for (;;) {
        uint32_t type = 0, length = 0;
        const uint8_t* data = nullptr;
        const uint32_t rc = container.NextRecord(&type, &length, &data);
        if (rc != 0) {
            // The bad record is not in the list, so its number is the count of good ones plus one:
            // after two good records the message says "bad record 3".
            info->error =
                "bad record " + std::to_string(info->records.size() + 1) +
                " (truncated, zero length or longer than the file): " + AsReason(CodeText(rc));
            return;
        }
        // Success with type 0 marks the end of the records, not a record. The error text stays
        // empty, which the rest of the command takes as a pass.
        if (type == 0)
            return;
        info->records.push_back(DescribeRecord(type, length, data));
    }
}

const char* PlatformName(uint32_t code)
{
    const PlatformSpec* p = FindPlatform(code);
    return p != nullptr ? p->name : "unknown";
}

// The index is printed as given, and PrintText counts from 1 to match the numbers in the error
// text. The parsed cases are tested first, so the last branch catches only platform and window
// records that could not be read.
void PrintRecordText(size_t index, const RecordInfo& r)
{
    std::printf("record %zu: type %u (%s), length %u", index, r.type, KindName(r.type), r.length);
    if (r.type == kRecordPlatform && r.parsed) {
        std::printf(", code %u (%s)", r.platformCode, PlatformName(r.platformCode));
    } else if (r.type == kRecordWindow && r.parsed) {
        const RECT& w = r.window;
        // X and Y repeat left and top. The casts make the width and height match %lld whatever
        // integer type the helpers return.
        std::printf(", left %d, top %d, right %d, bottom %d; X %d, Y %d, W %lld, H %lld", w.left,
                    w.top, w.right, w.bottom, w.left, w.top, static_cast<long long>(RectWidth(w)),
                    static_cast<long long>(RectHeight(w)));
    } else if (r.type == kRecordImage) {
        std::printf(", format %s", FormatName(r.format));
    } else if (r.type == kRecordPlatform || r.type == kRecordWindow) {
        std::printf(", too short to read");
    }
    std::printf("\n");
}

// There are three outcomes: the bare reason when the rules were not applied, "yes", or "no" with
// the reason in brackets.
std::string AcceptanceText(const TemplateAcceptance& a)
{
    if (!a.checked)
        return a.reason;
    return a.accepted ? "yes" : "no (" + a.reason + ")";
}

// A null acceptance leaves out the last line; the container result is printed either way.
void PrintText(const std::string& path, const ContainerInfo& info,
               const TemplateAcceptance* acceptance)
{
    std::printf("file: %s\ncontainer: JOV, version %u\n", path.c_str(), info.version);
    for (size_t i = 0; i < info.records.size(); ++i)
        PrintRecordText(i + 1, info.records[i]);
    if (info.error.empty())
        std::printf("container checks: pass\n");
    else
        std::printf("container checks: fail (%s)\n", info.error.c_str());
    if (acceptance != nullptr)
        std::printf("accepted as a template: %s\n", AcceptanceText(*acceptance).c_str());
}

// Follows the same cases as PrintRecordText, so a new record kind has to be added in both. A
// platform or window record that could not be read gets "too_short" in place of its object.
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

void PrintJson(const std::string& path, const ContainerInfo& info,
               const TemplateAcceptance* acceptance)
{
    std::string out = "{\"file\":" + JsonString(path) +
                      ",\"container\":\"jov\",\"version\":" + std::to_string(info.version) +
                      ",\"records\":[";
    // The comma goes before each record but the first, so an empty list gives "[]".
    for (size_t i = 0; i < info.records.size(); ++i)
        out += (i == 0 ? "" : ",") + RecordJson(info.records[i]);
    out += "],\"checks\":";
    // The + binds tighter than the ?:, so the error object is added only on failure: either
    // "checks":true or "checks":false,"error":{...}.
    out += info.error.empty() ? "true" : "false,\"error\":" + ErrorJson(RecordsFailure(path, info));
    if (acceptance != nullptr) {
        out += ",\"accepted\":";
        // null means the acceptance rules were not applied, which a reader must tell apart from
        // false.
        out += !acceptance->checked ? "null" : acceptance->accepted ? "true" : "false";
        out += ",\"accepted_reason\":" + JsonString(acceptance->reason);
    }
    std::printf("%s}\n", out.c_str());
}

// The head decides which way the file is described. For a container, the records are read and the
// container closed before the acceptance check goes back to the file by its path.
int RunInfo(const CCommandLine& line)
{
    const std::string& path = line.Operand(0);
    const bool json = line.Has("--json");
    Failure failure;
    if (!CheckInputFile(path, &failure))
        return Fail(failure);
    std::vector<uint8_t> head;
    if (!ReadHead(path, &head))
        return Fail(OpenFailure(path, errno));
    if (FileKindOfBytes(head.data(), head.size()) != FileKind::Template)
        return PrintImageInfo(path, json);

    CRecordContainer container;
    ContainerInfo info;
    if (const uint32_t rc = container.Open(path.c_str(), &info.version); rc != 0) {
        // Only the bad-data code can be explained from the header bytes; for any other code the
        // string table's text is used.
        const std::string reason = rc == IDS_ERR_BAD_DATA
                                       ? "the template header is refused: " + HeaderProblem(head)
                                       : AsReason(CodeText(rc));
        return Fail(Failure{path, "not_valid_template", reason, "", kExitFailure});
    }
    ReadRecords(container, &info);
    container.Close();

    // A damaged record after the three a template needs does not make it unusable, so the
    // acceptance rules are applied whatever the record checks found.
    const TemplateAcceptance acceptance = CheckTemplateAcceptance(path);
    if (json)
        PrintJson(path, info, &acceptance);
    else
        PrintText(path, info, &acceptance);
    // Pushes the report out before PrintFailureLine writes, so the two keep their order.
    std::fflush(stdout);
    // The result depends on the container checks alone: a file whose records all read well but
    // which is not accepted as a template still returns kExitOk.
    return info.error.empty() ? kExitOk : PrintFailureLine(RecordsFailure(path, info));
}

// RunInfo is reached only through this object. The option name must stay the same as the one
// RunInfo asks for with Has.
const CCommandRegistration kInfo(
    {"info",
     {"info FILE [--json]"},
     "describe a template file (.jov) or a picture",
     "Describes a template file: the header's version, each record (type and length; the "
     "platform code and name; the window as left, top, right, bottom and as X, Y, W, H; the image "
     "record's length and detected format), whether the container checks pass and whether the "
     "file is accepted as a template (and if not, why). A file that is not a template container "
     "is described as a picture: its format, size, frame count, background colour, bits per "
     "pixel and every frame's rectangle, delay, disposal, transparent index and interlaced flag.",
     {"FILE"},
     {{"--json", nullptr,
       "print the same as one JSON object (snake_case keys, colours as \"#RRGGBB\"); a failure "
       "prints {\"file\", \"error\": {\"code\", \"message\"}}"}},
     RunInfo});
} // namespace
