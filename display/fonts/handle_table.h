#pragma once
// Integer handles for the records of the accelerated display libraries
// (textures, surfaces). Entry 0 is reserved, so handle 0 always means none;
// a freed entry is given out again by the next Add, lowest first.
#include <cstddef>
#include <memory>
#include <vector>

template <typename Record>
class HandleTable {
public:
    HandleTable() : entries_(1) {}

    // Stores the record; returns its handle (at least 1).
    int Add(std::unique_ptr<Record> record) {
        size_t i = 1;
        while (i < entries_.size() && entries_[i]) ++i;
        if (i == entries_.size()) entries_.emplace_back();
        entries_[i] = std::move(record);
        return static_cast<int>(i);
    }
    // The record of a handle; null for 0, a handle out of range or freed.
    Record* Get(int handle) const {
        if (handle < 1 || static_cast<size_t>(handle) >= entries_.size()) return nullptr;
        return entries_[handle].get();
    }
    // Takes the record out and frees the entry; null when there was none.
    std::unique_ptr<Record> Take(int handle) {
        if (!Get(handle)) return nullptr;
        return std::move(entries_[handle]);
    }
    // Calls f(handle, record) for every live record, lowest handle first.
    template <typename F>
    void ForEach(F&& f) {
        for (size_t i = 1; i < entries_.size(); ++i)
            if (entries_[i]) f(static_cast<int>(i), *entries_[i]);
    }
    // Number of entries including the reserved one.
    size_t Size() const { return entries_.size(); }

private:
    std::vector<std::unique_ptr<Record>> entries_;  // null: free (entry 0 stays null)
};
