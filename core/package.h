#pragma once
// Package archives: a 16-byte header, the stored bytes of every entry, then a
// directory of named entries. One method per archive: 100 zlib, 101 LZMA.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

constexpr uint32_t kPackMethodZlib = 100;
constexpr uint32_t kPackMethodLzma = 101;
constexpr uint32_t kPackHeaderSize = 16;
constexpr uint32_t kPackMaxNameLength = 1023;
constexpr uint32_t kPackReadBufferSize = 1048576;
// Larger entries are refused: no game file comes near it, and a damaged
// directory must not make the client allocate gigabytes.
constexpr uint32_t kPackMaxEntrySize = 256u * 1024 * 1024;

struct PackageHeader {
    uint32_t method = kPackMethodZlib;
    uint32_t entryCount = 0;
    uint32_t dirOffset = kPackHeaderSize;
    uint32_t dirSize = 0;
    bool Read(const void* bytes16);
    std::string Write() const;
};

struct PackageEntry {
    std::string name;  // as stored: any case, '/' or '\'
    uint32_t extra = 0;
    uint32_t offset = 0;
    uint32_t unpackedSize = 0;
    uint32_t storedSize = 0;
};

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

class PackageReader {
public:
    // Opens an existing archive; logs "open package(%s) failed" when the file
    // cannot be opened. An empty file or a bad header does not open.
    bool Open(const char* path);
    void Close();
    bool FirstEntry(PackageEntry* entry);
    // False at the end of the directory, or when it is damaged (see Damaged).
    bool NextEntry(PackageEntry* entry);
    // True when the last walk stopped on a directory that does not fit the file.
    bool Damaged() const { return damaged_; }
    // Whether an entry's stored bytes lie inside the data area and its size is sane.
    bool EntryFits(const PackageEntry& entry) const;
    // Unpacks one entry into dest (at least unpackedSize bytes). True only when
    // the stored bytes are in the file and give exactly unpackedSize bytes.
    bool ReadEntry(void* dest, uint32_t unpackedSize, uint32_t offset, uint32_t storedSize);
    // The bytes of a range of the file, valid until the next call; null on failure.
    const uint8_t* ReadRaw(uint32_t offset, uint32_t size);

    const PackageHeader& header() const { return header_; }
    uint32_t fileSize() const { return fileSize_; }
    size_t bufferCapacity() const { return capacity_; }

private:
    bool ReadAt(uint64_t offset, void* out, size_t size);
    FilePtr file_;
    std::unique_ptr<uint8_t[]> buffer_;  // shared by every entry of the archive
    size_t capacity_ = 0;
    uint32_t fileSize_ = 0;
    PackageHeader header_;
    int64_t index_ = -1;
    uint64_t next_ = 0;
    bool damaged_ = false;
};

class PackageWriter {
public:
    // Opens an archive to extend, or creates the empty one {100, 0, 16, 0}.
    bool Open(const char* path, uint32_t method = kPackMethodZlib);
    // Stores bytes the caller has already packed. A name already present
    // (exact text) is pointed at the new bytes.
    bool AddEntry(const std::string& name, const void* stored, uint32_t unpackedSize,
                  uint32_t storedSize, uint32_t extra = 0);
    bool Finish();
    const PackageHeader& header() const { return header_; }
    const std::vector<PackageEntry>& entries() const { return entries_; }

private:
    FilePtr file_;
    PackageHeader header_;
    std::vector<PackageEntry> entries_;
};

// Packs content with the archive's method and adds it.
bool PackageAddFile(PackageWriter* writer, const std::string& name, const std::string& content);
