// The import pipeline's failure type and the one-line reasons made from caught exceptions.
#include "convert/ConvertError.h"

#include "imaging/ZepException.h"
#include "platform/StringTable.h"

#include <cstring>

bool CConvertException::GetErrorMessage(char* buffer, unsigned size, unsigned*)
{
    CopyTextTruncated(buffer, size, m_reason.c_str());
    return true;
}

void RaiseConvertError(std::string reason)
{
    throw new CConvertException(std::move(reason));
}

std::string DescribeFailure(CException* e)
{
    if (const auto* convert = dynamic_cast<const CConvertException*>(e))
        return convert->Reason();
    if (const auto* file = dynamic_cast<const CFileException*>(e))
        return std::strerror(file->GetOsError());
    char text[CZEPException::kMessageSize];
    e->GetErrorMessage(text, sizeof text);
    std::string out = text;
    // The library's text ends with a line of diagnostic numbers; keep them on the same line.
    const size_t newline = out.find('\n');
    if (newline != std::string::npos) {
        std::string numbers = out.substr(newline + 1);
        out.erase(newline);
        out += " [" + numbers + "]";
    }
    return out;
}
