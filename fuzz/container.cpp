// Fuzz target for the template container reader: any bytes, written to a file (the reader maps
// files), opened and read record by record, with the template records parsed as the document
// would parse them.
#include "FuzzSupport.h"
#include "template/RecordContainer.h"
#include "template/TemplateRecords.h"

#include <cstdint>
#include <cstdlib>

namespace {
// One scratch file for the whole run, rewritten for each input.
const fuzz::CScratchFile& Scratch()
{
    static const fuzz::CScratchFile file("container", "");
    return file;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!Scratch().Write(data, size))
        std::abort();
    CRecordContainer container;
    uint32_t version = 0;
    if (container.Open(Scratch().Path().c_str(), &version) != 0)
        return 0;
    volatile uint32_t sink = 0;
    for (;;) {
        uint32_t type = 0, length = 0;
        const uint8_t* record = nullptr;
        if (container.NextRecord(&type, &length, &record) != 0 || type == 0)
            break;
        // Touch every byte handed out: ASan catches a record that reaches past the view.
        for (uint32_t i = 0; i < length; ++i)
            sink = sink + record[i];
        uint32_t code = 0;
        RECT window{};
        if (type == kRecordPlatform && ParsePlatformRecord(record, length, &code))
            sink = sink + (FindPlatform(code) != nullptr);
        if (type == kRecordWindow && ParseWindowRecord(record, length, &window))
            sink = sink + static_cast<uint32_t>(window.left);
    }
    container.Close();
    return 0;
}
