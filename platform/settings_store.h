#pragma once
// A small key=value store standing in for registry values: one text file (for
// example "registry.cfg" in the program folder). Keys compare without regard
// to ASCII case, as registry names do. Every change is written at once,
// atomically (a temporary file renamed over the old one).
//
// Threads: one store object is not locked; use it from one thread.
#include <map>
#include <string>

namespace platform {

class SettingsStore {
public:
    SettingsStore() = default;
    explicit SettingsStore(const std::string& path) { Load(path); }

    // Reads the file. A missing file is an empty store (true). Damaged lines
    // are reported and skipped; the good ones are kept (false is returned).
    bool Load(const std::string& path);
    bool Save();  // rewrites the whole file atomically
    const std::string& Path() const { return path_; }

    bool Has(const std::string& key) const;
    std::string GetString(const std::string& key, const std::string& fallback = std::string()) const;
    int GetInt(const std::string& key, int fallback = 0) const;
    bool SetString(const std::string& key, const std::string& value);
    bool SetInt(const std::string& key, int value);
    bool Remove(const std::string& key);
    // Holding changes in memory only (false) or writing each at once (true, the default).
    void SetAutoSave(bool on) { autoSave_ = on; }
    size_t Count() const { return values_.size(); }

private:
    struct CaseLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    bool Changed();
    std::string path_;
    std::map<std::string, std::string, CaseLess> values_;
    bool autoSave_ = true;
};

}  // namespace platform
