/*
 * Opens, reads and closes disk files through C streams, after ResolveDiskPath has turned the given
 * path into the real one. ReadWholeDiskFile combines these steps into one zero-terminated buffer.
 */
#include "core/disk_file.h"

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <system_error>

#include "core/disk_path.h"

// The buffers come from calloc, so delete[] would not match.
void FreeDeleter::operator()(void* p) const { std::free(p); }

DiskHandle OpenDiskFile(const char* path, int flags) {
    if (!path || !(flags & 3)) return nullptr;
    std::string real = ResolveDiskPath(path);
    if (flags & 2) {
        // "r+b" keeps existing contents but needs the file to exist; "w+b" creates it.
        std::FILE* f = std::fopen(real.c_str(), "r+b");
        return f ? f : std::fopen(real.c_str(), "w+b");
    }
    return std::fopen(real.c_str(), "rb");
}

int ReadDiskFile(DiskHandle handle, void* buffer, int count) {
    if (!handle || !buffer || count <= 0) return -1;
    size_t n = std::fread(buffer, 1, static_cast<size_t>(count), handle);
    if (n == 0 && std::ferror(handle)) return -1;
    // 0 means the end of the file; fewer bytes than asked is no error.
    return static_cast<int>(n);
}

int CloseDiskFile(DiskHandle handle) {
    if (!handle) return 0;
    return std::fclose(handle) == 0 ? 0 : -1;
}

int ReadWholeDiskFile(const char* path, DiskBuffer* buffer, int* length) {
    if (!path || !buffer || !length) return -1;
    buffer->reset();
    *length = 0;
    std::string real = ResolveDiskPath(path);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(real, ec)) return -1;
    uintmax_t size = std::filesystem::file_size(real, ec);
    if (ec || size >= static_cast<uintmax_t>(std::numeric_limits<int>::max())) return -1;
    // An empty file succeeds with a null buffer.
    if (size == 0) return 0;
    // Takes the unresolved path, because OpenDiskFile resolves it itself.
    DiskHandle f = OpenDiskFile(path, 1);
    if (!f) return -1;
    DiskBuffer block(static_cast<char*>(std::calloc(static_cast<size_t>(size) + 1, 1)));
    int got = block ? ReadDiskFile(f, block.get(), static_cast<int>(size)) : -1;
    CloseDiskFile(f);
    if (got != static_cast<int>(size)) return -1;
    *buffer = std::move(block);
    *length = got;
    return 0;
}
