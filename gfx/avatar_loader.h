#pragma once
// The image library: loads, shares and unloads AvatarImage pictures by
// resource id. Missing pictures load on a worker thread so the frame loop
// never waits on file reads; RequestNow loads one at once. Pictures nobody
// has asked for in ten seconds are unloaded by Sweep.
//
// Reference counting: the loader holds one reference to every loaded entry;
// each successful Request/RequestNow adds one and Release gives one back. A
// failed load is remembered as a null entry and never retried.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "gfx/avatar_image.h"

class AvatarLoader {
public:
    static constexpr uint32_t kSweepIntervalMs = 2000;
    static constexpr uint32_t kUnusedMs = 10000;

    // startWorker false: no thread; requests load on the caller's thread.
    explicit AvatarLoader(bool startWorker = true);
    virtual ~AvatarLoader();
    AvatarLoader(const AvatarLoader&) = delete;
    AvatarLoader& operator=(const AvatarLoader&) = delete;

    // The entry's new use count after taking a reference, or 0 (not loaded
    // yet: queued once; or its load failed). Callers ask again next frame.
    virtual int Request(uint32_t id);
    // As Request, but waits until the picture is loaded (or failed).
    virtual int RequestNow(uint32_t id);
    virtual int GetUseCount(uint32_t id);
    // Gives one reference back (or cancels a pending request); the new count.
    virtual int Release(uint32_t id);
    virtual int GetDirectionCount(uint32_t id);
    virtual int GetFrameCount(uint32_t id);
    virtual int GetFramesPerDirection(uint32_t id, int direction);
    virtual const AvatarImageInfo* GetInfo(uint32_t id);
    // The loaded picture (header flags, frames); null when not loaded.
    virtual const AvatarImage* GetImage(uint32_t id);
    // The frame at direction x frames per direction + frame, null outside
    // 0..frame count - 1 (a frame beyond its direction's reaches the next).
    virtual const FrameInfo* GetFrame(uint32_t id, int direction, int frame);
    virtual const AvatarDirectionInfo* GetDirectionInfo(uint32_t id, int direction);
    // Whether the picture's file exists in a package or on the disk.
    virtual bool Exists(uint32_t id);
    // Unloads unused pictures; acts at most once every 2000 ms.
    virtual void Sweep();

    // Stops and joins the worker (the destructor does it too); afterwards
    // requests load on the caller's thread.
    void Shutdown();

    // For tests and diagnostics.
    size_t QueuedCount();
    size_t RetiredCount();
    size_t EntryCount();
    bool HasEntry(uint32_t id);

protected:
    // Makes and loads the entry of an id; null when the load fails. Runs on
    // the worker without the lock.
    virtual std::unique_ptr<AvatarImage> LoadEntry(uint32_t id);

private:
    AvatarImage* Find(uint32_t id);  // under the lock; null when absent or failed
    int TakeReference(AvatarImage* image);
    void LoadOnCaller(uint32_t id);
    void WorkerMain();

    std::mutex lock_;
    std::condition_variable workCv_;
    std::condition_variable doneCv_;
    bool workSet_ = false;  // manual-reset work event
    bool doneSet_ = false;  // auto-reset done event
    bool quit_ = false;
    bool hasWorker_ = false;
    uint32_t lastSweep_;
    std::deque<uint32_t> queue_;
    uint32_t urgent_ = 0;
    std::map<uint32_t, std::unique_ptr<AvatarImage>> entries_;
    std::list<std::unique_ptr<AvatarImage>> retired_;
    std::thread worker_;
};

// The image library of the game device; null when it cannot be made.
AvatarLoader* CreateImageLib();
void DestroyImageLib(AvatarLoader* loader);
