// The exception base and the file exception.
#include "platform/Exception.h"

#include "platform/StringTable.h"

#include <cctype>
#include <cstring>

// Turns exceptions thrown by pointer into readable text and frees them. DescribeException takes
// the bare system text of a file exception, leaving out the file name; for the rest it calls the
// virtual GetErrorMessage and passes the first line through AsReason. Delete ends the object's
// life only if it was built with automatic deletion, so the pointer must not be used afterwards.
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

std::string AsReason(std::string text)
{
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    // Both letters count: "The data" passes and becomes "the data", while "JPEG data" fails at the
    // P. The casts keep bytes above 127 within what the ctype functions accept.
    if (text.size() > 1 && std::isupper(static_cast<unsigned char>(text[0])) &&
        std::islower(static_cast<unsigned char>(text[1])))
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

ExceptionText DescribeException(CException* e)
{
    ExceptionText out;
    if (const auto* file = dynamic_cast<const CFileException*>(e)) {
        out.words = std::strerror(file->GetOsError());
        return out;
    }
    char text[1024];
    e->GetErrorMessage(text, sizeof text);
    out.words = text;
    // "Bad data.\n38003:33" gives the words "bad data" and the numbers "38003:33".
    const size_t newline = out.words.find('\n');
    if (newline != std::string::npos) {
        out.numbers = out.words.substr(newline + 1);
        out.words.erase(newline);
    }
    out.words = AsReason(std::move(out.words));
    if (out.words.empty())
        out.words = "error";
    return out;
}
