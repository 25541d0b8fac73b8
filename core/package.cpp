/*
 * Reads package archives and builds or extends them. The reader's Open checks the header,
 * FirstEntry and NextEntry walk the directory, and ReadEntry takes an entry's offset and sizes and
 * unpacks it through one shared buffer. The writer keeps the directory in memory: AddEntry puts
 * new bytes where the old directory began and moves dirOffset past them. Finish therefore has to
 * end each session, since only it writes the directory and the header that points to it.
 */
#include "core/package.h"

#include <filesystem>
#include <system_error>

#include "core/byte_reader.h"
#include "core/disk_path.h"
#include "core/log.h"
#include "core/package_codec.h"

// The order of the reads is the file layout and has to match Write. bytes16 must hold 16 bytes.
bool PackageHeader::Read(const void* bytes16) {
    ByteReader r(bytes16, kPackHeaderSize);
    return r.U32(method) && r.U32(entryCount) && r.U32(dirOffset) && r.U32(dirSize);
}

std::string PackageHeader::Write() const {
    std::string out;
    bytes::AppendLe32(out, method);
    bytes::AppendLe32(out, entryCount);
    bytes::AppendLe32(out, dirOffset);
    bytes::AppendLe32(out, dirSize);
    return out;
}

// The range is tested by subtraction after the offset is known to be inside the file, so no sum
// can overflow. In a 100-byte file, offset 90 with size 20 fails because 20 > 10. A size of 0
// succeeds without reading.
bool PackageReader::ReadAt(uint64_t offset, void* out, size_t size) {
    if (!file_ || offset > fileSize_ || size > fileSize_ - offset) return false;
    if (std::fseek(file_.get(), static_cast<long>(offset), SEEK_SET) != 0) return false;
    return size == 0 || std::fread(out, 1, size, file_.get()) == size;
}

bool PackageReader::Open(const char* path) {
    Close();
    if (!path) return false;
    std::string real = ResolveDiskPath(path);
    file_.reset(std::fopen(real.c_str(), "rb"));
    std::error_code ec;
    // On POSIX systems fopen can succeed on a directory in read mode, so the path is tested
    // separately.
    if (!file_ || std::filesystem::is_directory(real, ec)) {
        file_.reset();
        LogError("open package(%s) failed", path);
        return false;
    }
    uintmax_t size = std::filesystem::file_size(real, ec);
    // Offsets and sizes in the format are 32 bits wide, so a larger file could not be addressed.
    if (ec || size == 0 || size > 0xFFFFFFFFu) {
        Close();
        return false;
    }
    fileSize_ = static_cast<uint32_t>(size);
    // No stored entry is larger than its archive, so a small archive needs
    // no more than its own size to unpack any entry without allocating.
    capacity_ = fileSize_ < kPackReadBufferSize ? fileSize_ : kPackReadBufferSize;
    buffer_ = std::make_unique_for_overwrite<uint8_t[]>(capacity_);
    uint8_t head[kPackHeaderSize];
    // A file shorter than 16 bytes fails in ReadAt, before any header field is looked at.
    if (!ReadAt(0, head, sizeof head) || !header_.Read(head)) {
        LogError("package %s: no header", path);
        Close();
        return false;
    }
    if (header_.method != kPackMethodZlib && header_.method != kPackMethodLzma) {
        LogError("package %s: unknown method %u", path, header_.method);
        Close();
        return false;
    }
    // dirOffset may equal the file size: a newly created archive is 16 bytes long with its
    // directory offset at 16.
    if (header_.dirOffset < kPackHeaderSize || header_.dirOffset > fileSize_) {
        LogError("package %s: directory offset %u outside the file", path, header_.dirOffset);
        Close();
        return false;
    }
    return true;
}

// Also run at the start of Open, so a reused reader keeps no state that could pass for the new
// archive's. next_ is left alone because FirstEntry sets it; a walk has to begin there.
void PackageReader::Close() {
    file_.reset();
    buffer_.reset();
    capacity_ = 0;
    fileSize_ = 0;
    header_ = PackageHeader();
    index_ = -1;
    damaged_ = false;
}

bool PackageReader::FirstEntry(PackageEntry* entry) {
    // Cleared before the empty test, so an archive without entries does not report the damage of
    // an earlier walk.
    damaged_ = false;
    if (!file_ || header_.entryCount == 0) return false;
    index_ = -1;
    next_ = header_.dirOffset;
    return NextEntry(entry);
}

// A record is a 2-byte little-endian name length, the name and four 32-bit words, so a 5-byte name
// moves next_ on by 2 + 5 + 16 = 23. Once damaged_ is set, further calls fail until FirstEntry
// restarts the walk.
bool PackageReader::NextEntry(PackageEntry* entry) {
    if (!file_ || damaged_) return false;
    if (++index_ >= static_cast<int64_t>(header_.entryCount)) return false;
    uint8_t len2[2];
    if (!ReadAt(next_, len2, 2)) {
        damaged_ = true;
        return false;
    }
    uint32_t nameLength = static_cast<uint32_t>(len2[0] | (len2[1] << 8));
    char name[kPackMaxNameLength + 1];
    uint8_t words[16];
    // The length test must come first: it keeps the read inside name, whose extra byte is for the
    // terminator.
    if (nameLength > kPackMaxNameLength || !ReadAt(next_ + 2, name, nameLength) ||
        !ReadAt(next_ + 2 + nameLength, words, sizeof words)) {
        damaged_ = true;
        return false;
    }
    name[nameLength] = 0;
    entry->name.assign(name);  // the name ends at its first zero byte
    ByteReader r(words, sizeof words);
    r.U32(entry->extra);
    r.U32(entry->offset);
    r.U32(entry->unpackedSize);
    r.U32(entry->storedSize);
    next_ += 2 + nameLength + sizeof words;
    return true;
}

// Testing offset against dirOffset first keeps the subtraction from wrapping. With dirOffset 1000
// and offset 900, a stored size of 100 fits and 101 does not. ReadEntry bounds the range by the
// file's end only, so this is the stricter test.
bool PackageReader::EntryFits(const PackageEntry& e) const {
    return e.offset >= kPackHeaderSize && e.offset <= header_.dirOffset &&
           e.storedSize <= header_.dirOffset - e.offset && e.unpackedSize <= kPackMaxEntrySize;
}

bool PackageReader::ReadEntry(void* dest, uint32_t unpackedSize, uint32_t offset,
                              uint32_t storedSize) {
    // A null dest is accepted for an empty entry only.
    if (!file_ || (!dest && unpackedSize) || unpackedSize > kPackMaxEntrySize) return false;
    if (static_cast<uint64_t>(offset) + storedSize > fileSize_) return false;
    std::unique_ptr<uint8_t[]> temp;
    uint8_t* in = buffer_.get();
    // An entry larger than the shared buffer gets a temporary one, freed on return, so a single
    // big entry does not raise the memory held while the archive is open.
    if (storedSize > capacity_) {
        temp = std::make_unique_for_overwrite<uint8_t[]>(storedSize);
        in = temp.get();
    }
    if (!ReadAt(offset, in, storedSize)) return false;
    uint8_t* out = static_cast<uint8_t*>(dest);
    if (header_.method == kPackMethodZlib) return ZlibUnpack(out, unpackedSize, in, storedSize);
    if (header_.method == kPackMethodLzma) return LzmaUnpack(out, unpackedSize, in, storedSize);
    return false;
}

// Unlike ReadEntry, this enlarges the shared buffer and keeps it. The result points into that
// buffer, so a later ReadEntry may overwrite it and Close frees it.
const uint8_t* PackageReader::ReadRaw(uint32_t offset, uint32_t size) {
    if (!file_ || static_cast<uint64_t>(offset) + size > fileSize_) return nullptr;
    if (capacity_ < size) {
        buffer_ = std::make_unique_for_overwrite<uint8_t[]>(size);
        capacity_ = size;
    }
    return ReadAt(offset, buffer_.get(), size) ? buffer_.get() : nullptr;
}

// The method argument counts only for a new archive; an existing one keeps the method in its
// header, because its entries are already packed that way.
bool PackageWriter::Open(const char* path, uint32_t method) {
    file_.reset();
    entries_.clear();
    header_ = PackageHeader();
    header_.method = method;
    if (!path) return false;
    std::string real = ResolveDiskPath(path);
    FilePtr in(std::fopen(real.c_str(), "rb"));
    if (!in) {
        // The new file gets its header and is closed at the end of this block, so the bytes are on
        // file before it is reopened below.
        FilePtr out(std::fopen(real.c_str(), "wb"));
        std::string head = header_.Write();
        if (!out || std::fwrite(head.data(), 1, head.size(), out.get()) != head.size()) return false;
    } else {
        // Extend: keep the existing directory, so replaced names keep one entry.
        PackageReader reader;
        if (!reader.Open(path)) return false;
        header_ = reader.header();
        PackageEntry e;
        for (bool more = reader.FirstEntry(&e); more; more = reader.NextEntry(&e))
            entries_.push_back(e);
        if (reader.Damaged()) {
            LogError("package %s: directory damaged", path);
            return false;
        }
        header_.entryCount = static_cast<uint32_t>(entries_.size());
    }
    // Mode "r+b" allows writing at any position and keeps the contents; "wb" would empty the
    // archive.
    file_.reset(std::fopen(real.c_str(), "r+b"));
    return file_ != nullptr;
}

// With dirOffset 16 and 40 stored bytes, the entry gets offset 16 and dirOffset becomes 56.
// Replacing a name keeps its place in the directory; its former bytes stay in the file with no
// entry pointing to them.
bool PackageWriter::AddEntry(const std::string& name, const void* stored, uint32_t unpackedSize,
                             uint32_t storedSize, uint32_t extra) {
    if (!file_ || name.size() > kPackMaxNameLength || (!stored && storedSize)) return false;
    if (static_cast<uint64_t>(header_.dirOffset) + storedSize > 0xFFFFFFFFu) return false;
    PackageEntry* e = nullptr;
    for (PackageEntry& x : entries_)
        if (x.name == name) e = &x;
    if (!e) {
        entries_.emplace_back();
        e = &entries_.back();
        header_.entryCount = static_cast<uint32_t>(entries_.size());
    }
    e->name = name;
    e->extra = extra;
    e->unpackedSize = unpackedSize;
    e->storedSize = storedSize;
    e->offset = header_.dirOffset;
    if (std::fseek(file_.get(), static_cast<long>(header_.dirOffset), SEEK_SET) != 0) return false;
    if (storedSize && std::fwrite(stored, 1, storedSize, file_.get()) != storedSize) return false;
    header_.dirOffset += storedSize;
    return true;
}

// Writes the records in the layout NextEntry reads. The name length fits 16 bits because both
// AddEntry and NextEntry limit it to 1023. The header goes last, when the directory's size is
// known.
bool PackageWriter::Finish() {
    if (!file_) return false;
    std::string dir;
    for (const PackageEntry& e : entries_) {
        bytes::AppendLe16(dir, static_cast<uint16_t>(e.name.size()));
        dir += e.name;
        bytes::AppendLe32(dir, e.extra);
        bytes::AppendLe32(dir, e.offset);
        bytes::AppendLe32(dir, e.unpackedSize);
        bytes::AppendLe32(dir, e.storedSize);
    }
    header_.dirSize = static_cast<uint32_t>(dir.size());
    header_.entryCount = static_cast<uint32_t>(entries_.size());
    std::FILE* f = file_.get();
    if (std::fseek(f, static_cast<long>(header_.dirOffset), SEEK_SET) != 0) return false;
    if (!dir.empty() && std::fwrite(dir.data(), 1, dir.size(), f) != dir.size()) return false;
    std::string head = header_.Write();
    if (std::fseek(f, 0, SEEK_SET) != 0 || std::fwrite(head.data(), 1, head.size(), f) != head.size())
        return false;
    // Buffered writes can still fail here after fwrite accepted them. The file is closed either
    // way, so more entries need a new Open.
    bool ok = std::fflush(f) == 0;
    file_.reset();
    return ok;
}

// Packs with the codec ReadEntry will choose from the header's method. Content above
// kPackMaxEntrySize is refused because ReadEntry would not unpack it.
bool PackageAddFile(PackageWriter* writer, const std::string& name, const std::string& content) {
    std::string stored;
    const uint8_t* in = reinterpret_cast<const uint8_t*>(content.data());
    bool packed = writer->header().method == kPackMethodLzma
                      ? LzmaPack(in, content.size(), &stored)
                      : ZlibPack(in, content.size(), &stored);
    if (!packed || content.size() > kPackMaxEntrySize) return false;
    return writer->AddEntry(name, stored.data(), static_cast<uint32_t>(content.size()),
                            static_cast<uint32_t>(stored.size()));
}
