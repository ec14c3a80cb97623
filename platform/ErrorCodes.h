// The system's one table of error codes. The image library throws them inside CZEPException; the
// template container returns them as results. Each code is also the number of its text in the
// string table.
#pragma once

#include "platform/StringTable.h"

#include <cstdint>

enum ErrorCode : uint32_t
{
    IDS_ERR_FAILED = 46000,
    IDS_ERR_GENERIC = 46001,
    IDS_ERR_BAD_ARGUMENT = 46002,
    IDS_ERR_NOT_OPEN = 46003,
    IDS_ERR_NO_FILE_NAME = 46010,
    IDS_ERR_FILE_NOT_FOUND = 46011,
    IDS_ERR_FILE_IO = 46014,
    IDS_ERR_END_OF_DATA = 46023,
    IDS_ERR_BAD_DATA = 46024,
    IDS_ERR_UNSUPPORTED_FORMAT = 46025,
    IDS_ERR_OUT_OF_MEMORY = 46040,
    IDS_ERR_NO_FRAMES = 46130,
};

// The default English texts of the error codes, as the application installs them.
const StringTable& DefaultErrorTexts();
