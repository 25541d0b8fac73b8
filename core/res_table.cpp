/*
 * Owns loaded record tables and hands out pointers to their records. CResTable keeps a table
 * packed as in its file, CResTableCache shares such tables by name, and CResChunkFile gives each
 * record a wide fixed slot. The constructors do the loading; on failure they log and leave an
 * object whose lookups return null. Returned records lie in the owner's buffer and must not be
 * used after it is gone.
 */
#include "core/res_table.h"

#include "core/log.h"
#include "core/rec_table.h"
#include "core/text_util.h"

CResTable::CResTable(const char* name) {
    char path[256];
    SafeSprintf(path, sizeof path, "resbin\\%s", name ? name : "");
    path_ = path;
    int bytes = 0;
    int records = 0;
    int size = 0;
    if (name && RecTableLoad(path, &records_, &bytes, &records, &size) == 0) {
        count = records;
        recordSize = size;
    } else {
        records_.reset();
        LogError("load %s error", path);
    }
}

const void* CResTable::Find(int key) const {
    if (!records_ || count <= 0) return nullptr;
    return RecTableFind(records_.get(), count, recordSize, key);
}

const void* CResTable::GetAt(int index) const {
    if (!records_ || index < 0 || index >= count) return nullptr;
    return records_.get() + static_cast<int64_t>(index) * recordSize;
}

bool CResTable::RequireRecordSize(int bytes) const {
    if (!records_) return false;
    // Larger records pass: with 44 bytes needed, 48 is accepted and 40 is refused.
    if (recordSize < bytes) {
        LogError("%s: record size %d, %d needed", path_.c_str(), recordSize, bytes);
        return false;
    }
    return true;
}

CResTableCache& CResTableCache::Instance() {
    static CResTableCache cache;
    return cache;
}

CResTable* CResTableCache::GetTable(const char* name) {
    if (!name) return nullptr;
    auto it = tables_.find(name);
    if (it != tables_.end()) return it->second.get();
    auto table = std::make_unique<CResTable>(name);
    if (!table->IsLoaded()) return nullptr;
    CResTable* raw = table.get();
    // The map owns the table, and adding others does not move it, so the raw pointer stays valid
    // until Unload or Clear destroys it.
    tables_.emplace(name, std::move(table));
    return raw;
}

void CResTableCache::Unload(const char* name) {
    if (name) tables_.erase(name);
}

void CResTableCache::Clear() { tables_.clear(); }

CResChunkFile::CResChunkFile(const char* name, int slots) {
    char path[256];
    SafeSprintf(path, sizeof path, "resbin/%s", name ? name : "");
    // 64-bit, since 20972 slots already exceed the int limit checked below, while 20971 take
    // 2147430400 bytes and fit.
    int64_t bytes = static_cast<int64_t>(slots > 0 ? slots : 0) * kSlotSize;
    if (name && bytes <= 0x7FFFFFFF) {
        // make_unique zeroes the slots, so the bytes after a record shorter than its slot read as
        // 0.
        slots_ = std::make_unique<char[]>(static_cast<size_t>(bytes > 0 ? bytes : 1));
        count = RecTableLoadInto(path, slots_.get(), static_cast<int>(bytes), kSlotSize);
    }
    if (count < 0) {
        count = -1;
        LogError("load %s error", path);
    }
}

const void* CResChunkFile::GetAt(int index) const {
    if (!slots_ || index < 0 || index >= count) return nullptr;
    return slots_.get() + static_cast<int64_t>(index) * kSlotSize;
}

const void* CResChunkFile::Find(int key) const {
    if (!slots_ || count <= 0) return nullptr;
    return RecTableFind(slots_.get(), count, kSlotSize, key);
}
