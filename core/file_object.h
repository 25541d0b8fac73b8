#pragma once
// Files handed out by the file manager. An open object belongs to the thread
// that opened it until Close; callers never delete one.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

constexpr int kFileRead = 1;
constexpr int kFileWrite = 2;
constexpr int kFileText = 4;
constexpr int kSeekBegin = 5;
constexpr int kSeekCurrent = 6;
constexpr int kSeekEnd = 7;

class FileObject {
public:
    virtual ~FileObject() = default;
    virtual void Close() { flags.store(0, std::memory_order_release); }
    virtual bool Read(void* buffer, int length) = 0;
    virtual bool Write(const void* data, int length) = 0;
    // Origins 5 start, 6 current, other values the end. Returns the new position.
    virtual int Seek(int offset, int origin) = 0;

    std::string GetPath() const { return path; }
    std::string GetFileName() const;
    std::string GetTitle() const;
    std::string GetDirectory() const;
    bool IsFree() const { return flags.load(std::memory_order_acquire) == 0; }

    std::atomic<int> flags{0};  // open flags; 0 while the object is free
    std::string path;           // package key, or the caller's text for a disk file
    int size = 0;               // content length, fixed at open
};

class DiskFile : public FileObject {
public:
    ~DiskFile() override;
    bool OpenOnDisk(const std::string& callerPath, int openFlags);
    void Close() override;
    bool Read(void* buffer, int length) override;
    bool Write(const void* data, int length) override;
    int Seek(int offset, int origin) override;

private:
    std::FILE* stream_ = nullptr;
};

class PackEntryFile : public FileObject {
public:
    static constexpr size_t kKeepCapacity = 1048576;
    // Makes room for the content; the buffer is reused by the next open.
    uint8_t* Prepare(uint32_t bytes);
    void Opened(const std::string& key, int openFlags, int contentSize);
    void Close() override;
    bool Read(void* buffer, int length) override;
    bool Write(const void* data, int length) override;
    int Seek(int offset, int origin) override;
    size_t capacity() const { return capacity_; }
    int position() const { return position_; }

private:
    std::unique_ptr<uint8_t[]> buffer_;
    size_t capacity_ = 0;
    int position_ = 0;
};
