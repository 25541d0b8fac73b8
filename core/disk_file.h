#pragma once
// Plain disk-file access for the record-table loaders, which read "resbin"
// straight from the disk rather than through the file manager.
#include <cstdio>
#include <memory>

using DiskHandle = std::FILE*;  // null is the invalid handle

// flags: 1 read, 2 write (3 both). The path may use '\' and any letter case.
DiskHandle OpenDiskFile(const char* path, int flags);
// One read of count bytes: the number read, or -1 when count <= 0 or it fails.
int ReadDiskFile(DiskHandle handle, void* buffer, int count);
// 0 on success (and for the invalid handle), -1 when closing fails.
int CloseDiskFile(DiskHandle handle);

struct FreeDeleter {
    void operator()(void* p) const;
};
using DiskBuffer = std::unique_ptr<char[], FreeDeleter>;
// Reads a whole file into size + 1 zeroed bytes (the last one a terminator).
// An empty file gives a null buffer, length 0 and 0; any failure -1.
int ReadWholeDiskFile(const char* path, DiskBuffer* buffer, int* length);
