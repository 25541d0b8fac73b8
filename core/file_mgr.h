#pragma once
// Every game file is opened here: from the package archives listed in
// data\package.cfg, or from the disk. Paths may use '\' or '/' and any
// letter case. Open and Exists may be called from any thread.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/file_object.h"
#include "core/package.h"

class FileMgr {
public:
    static constexpr int kPoolSize = 10;
    static constexpr int kExistsInPackage = 1;
    static constexpr int kExistsOnDisk = 2;

    // Opens the archives of data\package.cfg (missing ones are skipped).
    FileMgr();
    // Opens the given archives in order, later ones overriding earlier ones.
    explicit FileMgr(const std::vector<std::string>& packages);
    ~FileMgr();
    FileMgr(const FileMgr&) = delete;
    FileMgr& operator=(const FileMgr&) = delete;

    // The one file manager, null when none exists.
    static FileMgr* Instance();

    // Null when the file cannot be opened (or all ten objects of its kind are
    // open). Close the object when done; never delete it.
    FileObject* Open(const char* path, int flags);
    bool Exists(const char* path, int flags);
    bool OpenPackage(const char* path);

    // Package keys in order, with their unpacked sizes (for tools).
    void ForEachEntry(const std::function<void(const std::string&, uint32_t)>& fn);
    size_t EntryCount();
    const PackEntryFile& PackPoolObject(int i) const { return *packPool_[static_cast<size_t>(i)]; }

private:
    struct EntryRef {
        PackageReader* reader;
        uint32_t extra, offset, unpackedSize, storedSize;
    };
    struct Package {
        std::string path;
        std::unique_ptr<PackageReader> reader;
    };
    void MakePools();

    std::mutex lock_;
    std::vector<Package> packages_;
    std::map<std::string, EntryRef> entries_;
    std::array<std::unique_ptr<DiskFile>, kPoolSize> diskPool_;
    std::array<std::unique_ptr<PackEntryFile>, kPoolSize> packPool_;
};

extern FileMgr* g_pFileMgr;

// Whole game files: from the package archives or the disk through the file
// manager, or from the disk alone when there is none (tools, tests, settings
// read before the device exists). Paths may use '\\' as the original scripts do.

// Replaces out with the file's bytes; false (out empty) when it does not exist
// or cannot be read. Callers log their own reason.
bool ReadGameFileBytes(const std::string& path, std::vector<uint8_t>& out);
// The same into text (keeping the buffer's capacity); logs "%s open error" or
// "%s read error" once when it fails.
bool ReadGameFile(const char* path, std::string& out);
bool GameFileExists(const std::string& path);
// Writes bytes to a disk file, creating missing folders when asked.
bool WriteDiskFile(const std::string& path, const void* bytes, size_t size, bool createDirs = false);
// Saves a whole disk file through a working file beside it and a rename,
// creating missing folders: a failed or interrupted save leaves the old file
// whole and no working file behind. Callers log their own reason.
bool SaveDiskFile(const std::string& path, const void* bytes, size_t size);
