#pragma once
// File-system helpers with plain types. Paths may use '\' or '/'. Functions
// that take an existing path resolve it case-insensitively first (see
// ResolvePath), so names written for Windows find their files.
//
// Threads: any thread (the name-resolution cache is locked).
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// '\' -> '/', repeated separators folded.
std::string NormalizeSeparators(const std::string& path);

// The on-disk spelling of a path whose letters may differ in case from the
// real names. Each folder's listing is cached and refreshed when the folder
// changes, so repeated look-ups cost one stat when the spelling is exact and
// little more otherwise. "." and ".." are kept as written. True when the whole
// path exists; otherwise *out holds the resolved prefix and the rest as given.
bool ResolvePath(const std::string& path, std::string* out);
// The resolved path, or the normalised input when nothing matches.
std::string ResolvePath(const std::string& path);

bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);
bool IsRegularFile(const std::string& path);
int64_t FileSize(const std::string& path);       // -1 when missing
int64_t FileModifiedTime(const std::string& path);  // seconds since 1970, -1 when missing

// Clears read-only marks: makes the file writable by its owner.
bool SetNormalAttributes(const std::string& path);

bool DeleteFile(const std::string& path);
// Moves or renames, replacing an existing destination (across file systems too).
bool MoveFile(const std::string& from, const std::string& to);
bool CopyFile(const std::string& from, const std::string& to, bool overwrite = true);
// Creates every missing folder along the path (true when it exists afterwards).
bool MakeDirs(const std::string& path);
bool RemoveDir(const std::string& path);        // an empty folder
bool RemoveTree(const std::string& path);       // a folder and all it holds

struct DirEntry {
    std::string name;
    bool isDir = false;
    uint64_t size = 0;
    int64_t mtime = 0;  // seconds since 1970
};
// The folder's entries without "." and "..", sorted by name. ok (when given)
// tells whether the folder could be listed.
std::vector<DirEntry> ListDir(const std::string& path, bool* ok = nullptr);

// The system's temporary folder, and a fresh unique file path inside it.
std::string TempFolder();
std::string MakeTempPath(const std::string& prefix);

// Whole-file helpers.
bool ReadWholeFile(const std::string& path, std::string* bytes);

// A whole file mapped read-only for reading in place (large files: no copy,
// no fresh memory to fill). Empty files and failures give an empty view.
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    bool Open(const std::string& path);
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};
// Writes through a temporary file and a rename, so readers never see half a file.
bool WriteFileAtomic(const std::string& path, const std::string& bytes);

}  // namespace platform
