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
