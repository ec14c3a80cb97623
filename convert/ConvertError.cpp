// The import pipeline's failure type and the one-line reasons made from caught exceptions.
#include "convert/ConvertError.h"

#include "imaging/ZepException.h"
#include "platform/StringTable.h"

#include <cctype>
#include <cstring>

// Import failures travel as heap-allocated exceptions thrown by pointer. DescribeFailure later
// sorts the caught pointer by its dynamic type into a problem, a reason and diagnostic text, and
// leaves deleting it to others.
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
    // Only this path fills the diagnostic; the two returns above leave it empty.
    ExceptionText text = DescribeException(e);
    out.reason = std::move(text.words);
    out.diagnostic = std::move(text.numbers);
    // The library running out of memory counts as TooLarge; anything else arriving here keeps
    // FailureText's default, Damaged.
    if (const auto* library = dynamic_cast<const CZEPException*>(e);
        library != nullptr && library->GetCode() == IDS_ERR_OUT_OF_MEMORY)
        out.problem = ImportProblem::TooLarge;
    return out;
}
