/*
 * Loads record tables from disk and searches them by key. Both loaders decode the header and pass
 * it through RecTableCheckHeader before using its sizes: RecTableLoad reads the records packed
 * into a new buffer, RecTableLoadInto spreads them over the caller's array. RecTableFind searches
 * either layout when given the distance between records as recordSize. The key order has to be
 * right in the file, since neither loader sorts or checks it.
 */
#include "core/rec_table.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/byte_reader.h"
#include "core/disk_path.h"

bool RecTableHeader::Read(const void* bytes, int length) {
    if (length < kRecTableHeaderSize) return false;
    ByteReader r(bytes, static_cast<size_t>(length));
    return r.I32(magic) && r.I32(version) && r.I32(recordSize) && r.I32(recordCount);
}

void RecTableHeader::Write(void* bytes16) const {
    uint8_t* b = static_cast<uint8_t*>(bytes16);
    bytes::StoreLe32(b, static_cast<uint32_t>(magic));
    bytes::StoreLe32(b + 4, static_cast<uint32_t>(version));
    bytes::StoreLe32(b + 8, static_cast<uint32_t>(recordSize));
    bytes::StoreLe32(b + 12, static_cast<uint32_t>(recordCount));
}

int RecTableCheckHeader(const RecTableHeader& h, int64_t fileLength) {
    if (h.magic != kRecTableMagic || h.version != kRecTableVersion) return -1;
    if (h.recordSize < 4 || h.recordCount < 0) return -1;
    // Multiplied in 64 bits because a product such as 65536 x 65536 does not fit in 32. The limit
    // leaves room for the header, so the whole file length still fits in an int.
    int64_t bytes = static_cast<int64_t>(h.recordSize) * h.recordCount;
    if (bytes > 0x7FFFFFFF - kRecTableHeaderSize) return -1;
    if (fileLength != -1 && fileLength != kRecTableHeaderSize + bytes) return -1;
    return 0;
}

void RecTableMakeHeader(RecTableHeader* h, int recordSize, int recordCount) {
    h->magic = kRecTableMagic;
    h->version = kRecTableVersion;
    h->recordSize = recordSize;
    h->recordCount = recordCount;
}

int RecTableLoad(const char* path, DiskBuffer* records, int* byteCount, int* recordCount,
                 int* recordSize) {
    if (!path || !records || !byteCount || !recordCount) return -1;
    // Earlier contents are dropped before the file is opened, so a failed load leaves the buffer
    // empty and both counts 0; recordSize is written on success alone.
    records->reset();
    *byteCount = 0;
    *recordCount = 0;
    DiskHandle f = OpenDiskFile(path, 1);
    if (!f) return -1;
    uint8_t head[kRecTableHeaderSize];
    RecTableHeader h;
    int result = -1;
    if (ReadDiskFile(f, head, sizeof head) == kRecTableHeaderSize && h.Read(head, sizeof head) &&
        RecTableCheckHeader(h, -1) == 0) {
        // The header's size is checked against the file before anything is
        // allocated, so a hostile count never asks for more than the file holds.
        std::error_code ec;
        int64_t fileLength =
            static_cast<int64_t>(std::filesystem::file_size(ResolveDiskPath(path), ec));
        int64_t bytes = static_cast<int64_t>(h.recordSize) * h.recordCount;
        // 100 records of 12 bytes need 1200 bytes, so the file must be at least 1216 long. A count
        // of 0 stops here and the load fails.
        if (!ec && bytes > 0 && bytes <= fileLength - kRecTableHeaderSize) {
            DiskBuffer block(static_cast<char*>(std::malloc(static_cast<size_t>(bytes))));
            if (block && ReadDiskFile(f, block.get(), static_cast<int>(bytes)) == bytes) {
                *records = std::move(block);
                *byteCount = static_cast<int>(bytes);
                *recordCount = h.recordCount;
                if (recordSize) *recordSize = h.recordSize;
                result = 0;
            }
        }
    }
    CloseDiskFile(f);
    return result;
}

int RecTableLoadInto(const char* path, void* array, int capacity, int stride) {
    if (!path || !array || capacity < 0) return -1;
    DiskBuffer file;
    int length = 0;
    if (ReadWholeDiskFile(path, &file, &length) != 0 || !file) return -1;
    RecTableHeader h;
    if (!h.Read(file.get(), length) || RecTableCheckHeader(h, length) != 0) return -1;
    if (stride < h.recordSize) return -1;
    // capacity and stride are in bytes, and the last record needs a full stride too: 3 records at
    // stride 100 need 300, even if a record is 40 bytes.
    if (static_cast<int64_t>(h.recordCount) * stride > capacity) return -1;
    const char* src = file.get() + kRecTableHeaderSize;
    char* dst = static_cast<char*>(array);
    // Bytes between the end of a record and the next stride keep what the array held before.
    for (int i = 0; i < h.recordCount; ++i)
        std::memcpy(dst + static_cast<int64_t>(i) * stride,
                    src + static_cast<int64_t>(i) * h.recordSize, static_cast<size_t>(h.recordSize));
    return h.recordCount;
}

const void* RecTableFind(const void* records, int count, int recordSize, int32_t key) {
    if (!records || count <= 0 || recordSize < 4) return nullptr;
    const char* base = static_cast<const char*>(records);
    int lo = 0, hi = count - 1;
    while (lo <= hi) {
        // With keys 10, 20, 30, 40, 50 and key 40, mid is 2, then lo becomes 3 and mid 3 hits.
        // Among equal keys the first one probed is returned, which need not be the first in the
        // table.
        int mid = lo + (hi - lo) / 2;
        const char* rec = base + static_cast<int64_t>(mid) * recordSize;
        int32_t k = bytes::LoadLeI32(rec);
        if (key == k) return rec;
        if (key < k)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return nullptr;
}
