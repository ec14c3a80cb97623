// The import pipeline's failure type and the one-line reasons made from caught exceptions.
#include "convert/ConvertError.h"

#include "imaging/ZepException.h"
#include "platform/StringTable.h"

#include <cctype>
#include <cstring>

// Failures are raised here as heap-allocated exceptions and later put into words. DescribeFailure
// tells the kinds apart by dynamic_cast: a convert failure passes through unchanged, a file error
// takes the system's text, and the rest have their message tidied into a short phrase. It does not
// delete the exception, which stays with the catcher.
bool CConvertException::GetErrorMessage(char* buffer, unsigned size, unsigned*)
{
    CopyTextTruncated(buffer, size, m_reason.c_str());
    return true;
}

void RaiseConvertError(std::string reason, ImportProblem problem)
{
    throw new CConvertException(problem, std::move(reason));
}

FailureText DescribeFailure(CException* e)
{
    FailureText out;
    if (const auto* convert = dynamic_cast<const CConvertException*>(e)) {
        out.problem = convert->Problem();
        out.reason = convert->Reason();
        return out;
    }
    if (const auto* file = dynamic_cast<const CFileException*>(e)) {
        out.problem = ImportProblem::CannotRead;
        out.reason = std::strerror(file->GetOsError());
        return out;
    }
    char text[CZEPException::kMessageSize];
    e->GetErrorMessage(text, sizeof text);
    out.reason = text;
    // The library's text ends with a line of diagnostic numbers.
    const size_t newline = out.reason.find('\n');
    // Cut before the full stop is removed, which would otherwise not be last: "The data ended too
    // early.\n38003:33:551:0" ends as "the data ended too early".
    if (newline != std::string::npos) {
        out.diagnostic = out.reason.substr(newline + 1);
        out.reason.erase(newline);
    }
    if (!out.reason.empty() && out.reason.back() == '.')
        out.reason.pop_back();
    // The second letter must be lower case, so a leading abbreviation such as "GIF" keeps its
    // capitals.
    if (out.reason.size() > 1 && std::isupper(static_cast<unsigned char>(out.reason[0])) &&
        std::islower(static_cast<unsigned char>(out.reason[1])))
        out.reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(out.reason[0])));
    if (const auto* library = dynamic_cast<const CZEPException*>(e);
        library != nullptr && library->GetCode() == IDS_ERR_OUT_OF_MEMORY)
        out.problem = ImportProblem::TooLarge;
    return out;
}
