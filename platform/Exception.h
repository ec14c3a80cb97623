// The one exception base of the system. Exceptions are thrown by pointer to a heap object; the
// handler that finishes with one calls Delete() (or hands it to an ExceptionPtr, which does).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CException
{
public:
    explicit CException(bool autoDelete = true) noexcept
        : m_autoDelete(autoDelete)
    {}
    virtual ~CException() = default;
    CException(const CException&) = delete;
    CException& operator=(const CException&) = delete;

    // Frees a heap exception that was created with automatic deletion on.
    void Delete() noexcept;

    // Copies a text for the exception into buffer (at most size - 1 bytes and a zero).
    virtual bool GetErrorMessage(char* buffer, unsigned size, unsigned* helpContext = nullptr);

    // Whether this exception is of class T or derives from it.
    template <class T> bool IsKindOf() const noexcept
    {
        return dynamic_cast<const T*>(this) != nullptr;
    }

private:
    bool m_autoDelete;
};

struct ExceptionDeleter
{
    void operator()(CException* e) const noexcept
    {
        if (e != nullptr)
            e->Delete();
    }
};
// The owner a catch site hands a caught exception to, so every path frees it.
using ExceptionPtr = std::unique_ptr<CException, ExceptionDeleter>;

// A file-system failure: the OS error (errno) and the file name it concerns.
class CFileException final : public CException
{
public:
    CFileException(int osError, std::string fileName);

    int GetOsError() const noexcept { return m_osError; }
    const std::string& GetFileName() const noexcept { return m_fileName; }
    bool GetErrorMessage(char* buffer, unsigned size, unsigned* helpContext = nullptr) override;

    [[noreturn]] static void ThrowOsError(int osError, const char* fileName);

private:
    int m_osError;
    std::string m_fileName;
};

// "Text." as a reason inside a sentence: the full stop dropped, and a capital that starts a plain
// word lowered ("The data ended too early." becomes "the data ended too early"; "JPEG data ..."
// keeps its capitals).
std::string AsReason(std::string text);

// A caught exception in words and numbers, the one reading every command shows a failure by: a
// file error's system text; otherwise the exception's own text up to its first newline, as a
// reason (AsReason), and the diagnostic numbers the image library puts after it. Empty words are
// never given: "error" stands in.
struct ExceptionText
{
    std::string words;
    std::string numbers; // "38003:33:551:0", or empty
};
ExceptionText DescribeException(CException* e);
