#pragma once
// Read-only record tables from "resbin": fixed-size records found by their
// leading int32 key (binary search) or by index. Read from the disk, never
// from the package archives.
#include <map>
#include <memory>
#include <string>

#include "core/disk_file.h"

class CResTable {
public:
    // Loads "resbin\<name>"; a table that does not load is empty (logged).
    explicit CResTable(const char* name);
    CResTable(const CResTable&) = delete;
    CResTable& operator=(const CResTable&) = delete;

    const void* Find(int key) const;
    const void* GetAt(int index) const;
    bool IsLoaded() const { return records_ != nullptr; }
    // For consumers: false (and a logged error) when a record is smaller than
    // the furthest byte the consumer reads, which then treats the table as missing.
    bool RequireRecordSize(int bytes) const;

    int count = 0;       // records
    int recordSize = 0;  // bytes per record

private:
    DiskBuffer records_;
    std::string path_;
};

// Tables that several places load, by exact file name.
class CResTableCache {
public:
    static CResTableCache& Instance();
    // The cached table, loaded on first use; null when it does not load (a
    // failed load is not cached, so the next call tries again).
    CResTable* GetTable(const char* name);
    void Unload(const char* name);
    void Clear();

private:
    std::map<std::string, std::unique_ptr<CResTable>> tables_;
};

// Each record of a table copied into its own fixed 102,400-byte slot.
class CResChunkFile {
public:
    static constexpr int kSlotSize = 102400;
    CResChunkFile(const char* name, int slots);
    const void* GetAt(int index) const;
    const void* Find(int key) const;
    int count = -1;  // -1 when the file did not load
    int slotSize = kSlotSize;

private:
    std::unique_ptr<char[]> slots_;
};
