// Temporary folders for tests.
#include "support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <ftw.h>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace {
// Visitor for nftw(). remove() deletes files as well as empty folders; when it fails, its non-zero
// result ends the walk and the remaining entries stay.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return remove(path);
}
} // namespace

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp() overwrites the six X in place, so the pattern
    // must be a writable string, and afterwards it holds the real folder name.
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/jov-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    m_root = pattern;
}

TempDir::~TempDir()
{
    // FTW_DEPTH visits a folder after its content, since remove() refuses a folder that is not
    // empty. FTW_PHYS deletes symbolic links themselves instead of following them out of the
    // folder.
    nftw(m_root.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string TempDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const
{
    const std::string path = Path(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::vector<std::string> TempDir::List() const
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(m_root.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    // readdir() promises no order; sorting lets tests compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}
