#pragma once
// The record-table file: a 16-byte header (magic 0x5566, version 1, record
// size, record count; little-endian int32) and fixed-size records, each
// starting with its int32 key, in ascending key order.
#include <cstdint>

#include "core/disk_file.h"

constexpr int32_t kRecTableMagic = 21862;
constexpr int32_t kRecTableVersion = 1;
constexpr int kRecTableHeaderSize = 16;

struct RecTableHeader {
    int32_t magic = 0;
    int32_t version = 0;
    int32_t recordSize = 0;
    int32_t recordCount = 0;

    bool Read(const void* bytes, int length);  // false when shorter than 16
    void Write(void* bytes16) const;
};

// 0 when magic, version, record size (at least 4, so every record holds its
// key), count >= 0 hold, size x count fits in 31 bits and, when fileLength is
// not -1, the file is exactly 16 + size x count bytes long; else -1.
int RecTableCheckHeader(const RecTableHeader& header, int64_t fileLength);
void RecTableMakeHeader(RecTableHeader* header, int recordSize, int recordCount);

// Reads the header and exactly size x count record bytes (bytes after them are
// ignored). 0 records fail (a read of nothing is a failed read). 0 or -1; on
// -1 nothing stays allocated.
int RecTableLoad(const char* path, DiskBuffer* records, int* byteCount, int* recordCount,
                 int* recordSize = nullptr);
// Copies record i of a file whose length matches its header exactly to
// array + i x stride. The record count, or -1.
int RecTableLoadInto(const char* path, void* array, int capacity, int stride);
// Binary search on the signed int32 key at the start of each record.
const void* RecTableFind(const void* records, int count, int recordSize, int32_t key);
