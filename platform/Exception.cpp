// The exception base and the file exception.
#include "platform/Exception.h"

#include "platform/StringTable.h"

#include <cstring>

// Exceptions live on the heap: ThrowOsError creates one with automatic deletion on, and the
// handler's Delete frees it, after which the pointer is dead. GetErrorMessage returns false with
// an empty text in the base, true with file name and system message in CFileException.
void CException::Delete() noexcept
{
    if (m_autoDelete)
        delete this;
}

bool CException::GetErrorMessage(char* buffer, unsigned size, unsigned*)
{
    if (buffer != nullptr && size > 0)
        buffer[0] = '\0';
    return false;
}

CFileException::CFileException(int osError, std::string fileName)
    : CException(true)
    , m_osError(osError)
    , m_fileName(std::move(fileName))
{}

bool CFileException::GetErrorMessage(char* buffer, unsigned size, unsigned*)
{
    std::string text = m_fileName + ": " + std::strerror(m_osError);
    CopyTextTruncated(buffer, size, text.c_str());
    return true;
}

void CFileException::ThrowOsError(int osError, const char* fileName)
{
    throw new CFileException(osError, fileName != nullptr ? fileName : "");
}
