// Failures of the import pipeline. Its steps raise a CConvertException by pointer, as the image
// library does, carrying a one-line reason written for the user ("the crop ... lies outside the
// 640x480 picture"); the entry points in Import.h catch it, and every library or memory failure
// beneath, and hand back the reason instead. Nothing here prints.
#pragma once

#include "platform/Exception.h"

#include <string>

// What kind of failure stopped an import, for a caller that words or codes it its own way.
enum class ImportProblem
{
    None,
    CannotRead,    // the file could not be read
    NotAPicture,   // empty, or no format the import reads
    Damaged,       // the picture's data does not decode
    TooLarge,      // past the import's limits
    BadOption,     // a crop outside the picture, a colour count out of range
    WindowOutside, // a transparent window that does not lie inside the platform's image
    OutOfMemory,
    NotReduced, // the colour reduction failed on a picture that decoded
    DoesNotFit, // no GIF within the bytes allowed
    Cancelled,
};

class CConvertException final : public CException
{
public:
    CConvertException(ImportProblem problem, std::string reason)
        : CException(true)
        , m_problem(problem)
        , m_reason(std::move(reason))
    {}

    bool GetErrorMessage(char* buffer, unsigned size, unsigned* helpContext = nullptr) override;
    const std::string& Reason() const noexcept { return m_reason; }
    ImportProblem Problem() const noexcept { return m_problem; }

private:
    ImportProblem m_problem;
    std::string m_reason;
};

// The one raise helper of this layer.
[[noreturn]] void RaiseConvertError(std::string reason,
                                    ImportProblem problem = ImportProblem::Damaged);

// A caught exception of the pipeline or the image library in words: a convert failure's own
// reason, a library error's text ("the data ended too early"), a file error's system text. The
// library's diagnostic numbers ("38003:33:551:0") go to *diagnostic, empty for the others.
struct FailureText
{
    ImportProblem problem = ImportProblem::Damaged;
    std::string reason;
    std::string diagnostic;
};
FailureText DescribeFailure(CException* e);
