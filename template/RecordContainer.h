// The tagged-record container of template files (.jov): a 16-byte header, records of type,
// length and data padded to four bytes, and an end marker 0. All numbers are 32-bit
// little-endian.
#pragma once

#include "platform/File.h"
#include "platform/SafeFile.h"

#include <cstdint>
#include <string>

// Writes a container in one pass and reads one through a read-only mapping. One object serves
// one file at a time; the commands keep it as a local object. Every operation returns 0 or a
// code of the error table (IDS_ERR_*) and never throws.
//
// Writing never puts the earlier file at risk: Create opens a temporary file beside the
// destination, WriteRecord appends to it, and only Finish(true) puts it in the destination's
// place once it is complete and synced. Any failure, Finish(false), Close while writing and the
// destructor remove the temporary and leave the destination as it was.
//
// Reading hands out records as pointers into the mapped view; they stay valid until Close.
class CRecordContainer
{
public:
    enum class State
    {
        Closed,
        Writing,
        Reading,
    };

    static constexpr uint32_t kMagic = 0x6B72626F; // "obrk"
    static constexpr uint32_t kVersion = 4097;
    // Mixed into the check word with the version. Files written with another mask are refused.
    static constexpr uint32_t kHeaderMask = 0x3A5C9E17;
    static constexpr uint32_t kHeaderSize = 16;
    static constexpr uint32_t kEndMarker = 0;

    // The check word for a header with this nonce and version.
    static constexpr uint32_t CheckWord(uint32_t nonce, uint32_t version)
    {
        return ~nonce | (kHeaderMask & ~version);
    }

    CRecordContainer() = default;
    ~CRecordContainer() { Close(); }
    CRecordContainer(const CRecordContainer&) = delete;
    CRecordContainer& operator=(const CRecordContainer&) = delete;

    // Starts a new file at path: refuses (46014, touching nothing) a missing or empty path, a
    // directory, a file that cannot be written and a folder that does not exist. Then writes the
    // header with a fresh nonce.
    [[nodiscard]] uint32_t Create(const char* path);
    // Appends one record. A type of 0, a length of 0, missing data or a record that would make
    // the file too large to read back is refused (46014) and nothing is written. A failed write
    // ends the save: the temporary is removed and the object is closed.
    [[nodiscard]] uint32_t WriteRecord(uint32_t type, uint32_t length, const void* data);
    // commit: append the end marker, sync, close and replace the destination; 0 or 46014.
    // Without commit: remove the temporary this object created (never anything else); 0.
    [[nodiscard]] uint32_t Finish(bool commit);

    // Maps path and checks the header. *version (may be null) receives the header's version
    // whenever the file holds at least 16 bytes. 46010 for a missing name, 46011 when nothing or
    // a directory is there, 46014 when the file cannot be opened or mapped (an empty file, or
    // one above 4 GiB - 1), 46024 for a bad header.
    [[nodiscard]] uint32_t Open(const char* path, uint32_t* version);
    // The next record: type 0 with result 0 at the end. 46024 for a truncated record header, a
    // zero length or a length beyond the end of the file.
    [[nodiscard]] uint32_t NextRecord(uint32_t* type, uint32_t* length, const uint8_t** data);

    // Releases the view, the mapping and the file, and removes an unfinished temporary.
    void Close();

    State GetState() const noexcept { return m_state; }
    const std::string& GetPath() const noexcept { return m_path; }
    // The size of the file being read, in bytes.
    uint64_t GetFileSize() const noexcept { return m_fileSize; }

private:
    [[nodiscard]] uint32_t CheckHeader(uint32_t* version);
    [[nodiscard]] uint32_t FailWrite();
    uint32_t ReadU32At(uint64_t offset) const;

    State m_state = State::Closed;
    std::string m_path;
    // Writing.
    CSafeFile m_output;
    // Reading: the file, its size, the view and the cursor (an offset into the view, 64-bit so
    // that no record length can wrap it).
    CFileHandle m_input;
    CFileMapping m_mapping;
    uint64_t m_fileSize = 0;
    uint64_t m_cursor = 0;
};
