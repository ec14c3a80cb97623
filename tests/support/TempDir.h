// A private temporary folder for a test, removed with everything in it when the test ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Root() const { return m_root; }
    std::string Path(const std::string& name) const { return m_root + "/" + name; }
    // Writes bytes to name inside the folder and returns the full path.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
    // The names in the folder, sorted ("." and ".." left out).
    std::vector<std::string> List() const;

private:
    std::string m_root;
};

// The whole content of a file; empty when it cannot be read.
std::vector<uint8_t> ReadFileBytes(const std::string& path);
