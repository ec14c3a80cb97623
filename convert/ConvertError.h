// Failures of the import pipeline. Its steps raise a CConvertException by pointer, as the image
// library does, carrying a one-line reason written for the user ("the crop ... lies outside the
// 640x480 picture"); the entry points in Import.h catch it, and every library or memory failure
// beneath, and hand back the reason instead. Nothing here prints.
#pragma once

#include "platform/Exception.h"

#include <string>

class CConvertException final : public CException
{
public:
    explicit CConvertException(std::string reason)
        : CException(true)
        , m_reason(std::move(reason))
    {}

    bool GetErrorMessage(char* buffer, unsigned size, unsigned* helpContext = nullptr) override;
    const std::string& Reason() const noexcept { return m_reason; }

private:
    std::string m_reason;
};

// The one raise helper of this layer.
[[noreturn]] void RaiseConvertError(std::string reason);

// A one-line reason for any exception the pipeline or the image library raised: a convert
// failure's own reason, a library error's text with its diagnostic numbers in brackets, a file
// error's system text.
std::string DescribeFailure(CException* e);
