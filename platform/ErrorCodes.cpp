// Default texts of the error codes.
#include "platform/ErrorCodes.h"

// Hands out one table of default texts, built on the first call and kept as a function-local
// static. Later calls return a reference to the same object, so callers need not free it, and
// building on demand avoids depending on initialisation order between source files.
const StringTable& DefaultErrorTexts()
{
    static const StringTable texts = {
        {IDS_ERR_FAILED, "The operation could not be carried out."},
        {IDS_ERR_GENERIC, "An error occurred."},
        {IDS_ERR_BAD_ARGUMENT, "Invalid argument."},
        {IDS_ERR_NOT_OPEN, "No image reader is open."},
        {IDS_ERR_NO_FILE_NAME, "No file name was given."},
        {IDS_ERR_FILE_NOT_FOUND, "The file was not found."},
        {IDS_ERR_FILE_IO, "The file could not be created, read or written."},
        {IDS_ERR_END_OF_DATA, "The data ended too early."},
        {IDS_ERR_BAD_DATA, "The data is invalid or damaged."},
        {IDS_ERR_UNSUPPORTED_FORMAT, "The image format is not supported."},
        {IDS_ERR_OUT_OF_MEMORY, "Out of memory."},
        {IDS_ERR_NO_FRAMES, "The image has no frames."},
    };
    return texts;
}
