// The image library's error type. The library throws a heap-allocated CZEPException by pointer;
// its codes come from the system's one table (platform/ErrorCodes.h).
#pragma once

#include "platform/ErrorCodes.h"
#include "platform/Exception.h"

#include <cstdint>

// The first diagnostic number of every raise: which module raised it.
enum ModuleNumber : uint32_t
{
    kModuleByteSource = 750,
    kModuleReader = 38000,
    kModuleDecode = 30001,
    kModuleSurface = 3003,
    kModuleBmp = 38001,
    kModuleJpeg = 38002,
    kModuleGif = 38003,
    kModuleExif = 700,
};

// An image-library failure: the code and four diagnostic numbers (module, context, the raise
// site's fixed line number, extra). The text is built lazily from the string table.
class CZEPException final : public CException
{
public:
    static constexpr unsigned kMessageSize = 512;

    // With formatArgs non-zero, the code's text is used as a printf template for the optional
    // arguments at once; otherwise the text is produced on the first GetErrorMessage. The flag is
    // an int, not a bool: va_start on a parameter that undergoes promotion is undefined.
    CZEPException(uint32_t code, uint32_t module, uint32_t context, uint32_t line, uint32_t extra,
                  int formatArgs = 0, ...);

    bool GetErrorMessage(char* buffer, unsigned size, unsigned* helpContext = nullptr) override;
    uint32_t GetCode() const noexcept { return m_code; }
    uint32_t GetExtra() const noexcept { return m_extra; }
    uint32_t GetModule() const noexcept { return m_module; }
    uint32_t GetContext() const noexcept { return m_context; }
    uint32_t GetLine() const noexcept { return m_line; }

private:
    void AppendDiagnostics();

    uint32_t m_code;
    uint32_t m_module;
    uint32_t m_context;
    uint32_t m_line;
    uint32_t m_extra;
    char m_message[kMessageSize];
};

// The one raise helper. line is a fixed number per raise site (never __LINE__): tests check it.
[[noreturn]] void RaiseError(uint32_t code, uint32_t module, uint32_t context, uint32_t line);
