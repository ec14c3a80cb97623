// Byte sources: read-only windows on bytes that lie whole in memory, with a position. Reads hand
// back pointers into the source's own memory and never copy.
//
// Every read and seek is checked before anything moves: a read of n bytes fails when n exceeds
// what remains, a seek is computed in 64 bits and fails below 0 or past the length. A failed
// read or seek throws IDS_ERR_END_OF_DATA and leaves the position and the pointer as they were.
#pragma once

#include "platform/File.h"

#include <cstdint>
#include <string>

// The most bytes a byte source holds: positions and lengths are 32-bit. Every reader of whole
// files (Load GIF, the import) refuses a larger one with the same words.
constexpr uint64_t kMaxSourceBytes = 0xFFFFFFFFu;
constexpr const char kLargerThanSourceText[] = "the file is larger than 4 GiB";

class CByteSource
{
public:
    enum SeekOrigin
    {
        kSeekBegin = 0,
        kSeekCurrent = 1,
        kSeekEnd = 2,
    };

    virtual ~CByteSource() = default;
    CByteSource(const CByteSource&) = delete;
    CByteSource& operator=(const CByteSource&) = delete;

    virtual void SetLength(uint32_t length);
    virtual void Close() = 0;
    virtual const char* GetName() const = 0;
    // Pointer at the position; lowers *count to what remains (0 past the end). Does not move.
    virtual const uint8_t* Peek(uint32_t* count) const;
    virtual const uint8_t* GetPointer() const;
    // The next n bytes; the position moves past them.
    virtual const uint8_t* Read(uint32_t n);
    virtual uint32_t GetPosition() const { return m_position; }
    virtual const uint8_t* SeekToEnd() { return Seek(0, kSeekEnd); }
    virtual const uint8_t* Rewind() { return Seek(0, kSeekBegin); }
    virtual const uint8_t* Seek(int32_t offset, int origin);
    // Moves to an absolute position, also one past 2 GiB, which a single signed Seek cannot
    // reach. Fails as Seek does, with the position unchanged.
    void SeekTo(uint32_t position);

    uint32_t GetLength() const { return m_length; }
    uint32_t Remaining() const { return m_position <= m_length ? m_length - m_position : 0; }
    const uint8_t* ReadByte() { return Read(1); }
    const uint8_t* ReadWord() { return Read(2); }
    const uint8_t* ReadDword() { return Read(4); }
    void Skip(uint32_t n)
    {
        if (n != 0)
            Read(n);
    }

    // Little-endian values read through the source.
    uint8_t ReadU8() { return *Read(1); }
    uint16_t ReadU16LE();
    uint32_t ReadU32LE();

protected:
    CByteSource() = default;
    // The derived class's start address (null when closed).
    void SetStart(const uint8_t* start) { m_start = start; }
    const uint8_t* Start() const { return m_start; }

private:
    uint32_t m_length = 0;
    uint32_t m_position = 0;
    const uint8_t* m_start = nullptr;
};

// A source over a block the caller owns and keeps alive while the source is used.
class CMemorySource final : public CByteSource
{
public:
    CMemorySource() = default;
    ~CMemorySource() override { Close(); }

    // Throws IDS_ERR_BAD_ARGUMENT for a null block or a zero length.
    virtual void Open(const uint8_t* data, uint32_t length);
    void Close() override;
    const char* GetName() const override { return ""; }
};

// A source over a whole file mapped read-only. File-system failures raise CFileException; files
// that are empty, not regular, or larger than 4 GiB - 1 are refused.
class CMappedFileSource final : public CByteSource
{
public:
    CMappedFileSource() = default;
    ~CMappedFileSource() override { Close(); }

    virtual void Open(const char* fileName);
    void Close() override;
    const char* GetName() const override { return m_name.c_str(); }

private:
    std::string m_name;
    CFileHandle m_file;
    CFileMapping m_mapping;
};

// Creates a mapped file source, opens it and stores it in *out (the caller deletes it). When the
// open throws, *out is null and the exception passes on.
void OpenFileSource(const char* fileName, CByteSource** out);
