/*
 * Shares loaded pictures among callers by id, with one worker thread doing the file reads. Request
 * and RequestNow pass ids to WorkerMain through queue_ and urgent_ under lock_; it loads with the
 * lock released and stores the result in entries_, where null stands for a failed load. Without a
 * worker the caller loads. Release lowers the count, and Sweep, which has to be called regularly,
 * takes out idle pictures and parks those with pieces in use on retired_.
 */
#include "gfx/avatar_loader.h"

#include <algorithm>
#include <new>

#include "core/log.h"
#include "core/disk_path.h"
#include "core/file_mgr.h"
#include "gfx/resource_id.h"
#include "platform/clock.h"
#include "platform/thread.h"

AvatarLoader::AvatarLoader(bool startWorker) : lastSweep_(platform::NowMs()) {
    if (!startWorker) return;
    try {
        worker_ = platform::StartThread([this] { WorkerMain(); });
        hasWorker_ = true;
    } catch (const std::exception& e) {
        LogError("avatar loader: no worker thread (%s); pictures load on request", e.what());
    }
}

AvatarLoader::~AvatarLoader() {
    Shutdown();
    entries_.clear();
    retired_.clear();
    queue_.clear();
}

// workSet_ is set along with quit_ because the worker's wait tests workSet_ alone. The lock is
// given up before the join, since the worker needs it to finish a load in progress.
void AvatarLoader::Shutdown() {
    {
        std::lock_guard<std::mutex> g(lock_);
        quit_ = true;
        workSet_ = true;
    }
    workCv_.notify_all();
    doneCv_.notify_all();
    // The worker only ever blocks on the work event, so it always ends.
    if (worker_.joinable()) worker_.join();
    std::lock_guard<std::mutex> g(lock_);
    hasWorker_ = false;
    urgent_ = 0;
    queue_.clear();
}

// AddRef leaves the count at 1, the loader's own reference, so the first successful Request
// returns 2.
std::unique_ptr<AvatarImage> AvatarLoader::LoadEntry(uint32_t id) {
    auto image = std::make_unique<AvatarImage>(id);
    if (!image->AddRef()) image.reset();
    return image;
}

AvatarImage* AvatarLoader::Find(uint32_t id) {
    auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : it->second.get();
}

int AvatarLoader::TakeReference(AvatarImage* image) {
    image->lastUse = platform::NowMs();
    return ++image->useCount;
}

int AvatarLoader::Request(uint32_t id) {
    std::unique_lock<std::mutex> g(lock_);
    auto it = entries_.find(id);
    if (it != entries_.end()) return it->second ? TakeReference(it->second.get()) : 0;
    if (!hasWorker_) {
        // LoadOnCaller takes the lock itself and std::mutex is not recursive, so it must be
        // released here.
        g.unlock();
        LoadOnCaller(id);
        g.lock();
        AvatarImage* image = Find(id);
        return image ? TakeReference(image) : 0;
    }
    if (std::find(queue_.begin(), queue_.end(), id) == queue_.end()) queue_.push_back(id);
    workSet_ = true;
    workCv_.notify_one();
    return 0;
}

int AvatarLoader::RequestNow(uint32_t id) {
    std::unique_lock<std::mutex> g(lock_);
    if (!entries_.count(id)) {
        if (!hasWorker_) {
            g.unlock();
            LoadOnCaller(id);
            g.lock();
        } else {
            auto q = std::find(queue_.begin(), queue_.end(), id);
            // Taken off the queue so it is not loaded a second time. If the worker is already
            // loading this id, it finds urgent_ set to it afterwards and that load ends the wait.
            if (q != queue_.end()) queue_.erase(q);
            urgent_ = id;
            // Cleared before the wait so an older signal cannot end it.
            doneSet_ = false;
            workSet_ = true;
            workCv_.notify_one();
            doneCv_.wait(g, [&] { return doneSet_ || quit_; });
            doneSet_ = false;
        }
    }
    AvatarImage* image = Find(id);
    return image ? TakeReference(image) : 0;
}

void AvatarLoader::LoadOnCaller(uint32_t id) {
    std::unique_ptr<AvatarImage> image = LoadEntry(id);
    std::lock_guard<std::mutex> g(lock_);
    if (entries_.count(id)) return;  // someone else finished it meanwhile
    if (image) image->lastUse = platform::NowMs();
    entries_[id] = std::move(image);
}

AvatarImage* AvatarLoader::LoadDirect(uint32_t id) {
    if (!entries_.count(id)) entries_[id] = LoadEntry(id);
    return Find(id);
}

int AvatarLoader::GetUseCount(uint32_t id) {
    std::lock_guard<std::mutex> g(lock_);
    AvatarImage* image = Find(id);
    return image ? image->useCount : 0;
}

// For an id without an entry, removing the pending request makes the worker drop a load already
// under way. A loaded picture stays in the map after its last caller lets go, until Sweep takes
// it.
int AvatarLoader::Release(uint32_t id) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = entries_.find(id);
    if (it == entries_.end()) {
        if (urgent_ == id) urgent_ = 0;
        auto q = std::find(queue_.begin(), queue_.end(), id);
        if (q != queue_.end()) queue_.erase(q);
        return 0;
    }
    if (!it->second) return 0;
    return it->second->Release();
}

int AvatarLoader::GetDirectionCount(uint32_t id) {
    std::lock_guard<std::mutex> g(lock_);
    AvatarImage* image = Find(id);
    return image ? image->directionCount : 0;
}

int AvatarLoader::GetFrameCount(uint32_t id) {
    std::lock_guard<std::mutex> g(lock_);
    AvatarImage* image = Find(id);
    return image ? image->frameCount : 0;
}

// The direction is ignored, as one value serves the whole picture; GetDirectionInfo has the
// records for each direction.
int AvatarLoader::GetFramesPerDirection(uint32_t id, int) {
    std::lock_guard<std::mutex> g(lock_);
    AvatarImage* image = Find(id);
    return image ? image->framesPerDirection : 0;
}

// The pointer leads into the entry and is used after the lock is released, so callers should hold
// a reference, which keeps Sweep from unloading the picture.
const AvatarImageInfo* AvatarLoader::GetInfo(uint32_t id) {
    std::lock_guard<std::mutex> g(lock_);
    AvatarImage* image = Find(id);
    return image ? &image->info : nullptr;
}

const AvatarImage* AvatarLoader::GetImage(uint32_t id) {
    std::lock_guard<std::mutex> g(lock_);
    return Find(id);
}

const FrameInfo* AvatarLoader::GetFrame(uint32_t id, int direction, int frame) {
    std::lock_guard<std::mutex> g(lock_);
    AvatarImage* image = Find(id);
    if (!image) return nullptr;
    // With 8 frames per direction, direction 2 and frame 3 give index 19.
    const int64_t index = int64_t{direction} * image->framesPerDirection + frame;
    if (index < 0 || index >= image->frameCount || index >= static_cast<int64_t>(image->m_FrameInfo.size()))
        return nullptr;
    return &image->m_FrameInfo[static_cast<size_t>(index)];
}

const AvatarDirectionInfo* AvatarLoader::GetDirectionInfo(uint32_t id, int direction) {
    std::lock_guard<std::mutex> g(lock_);
    AvatarImage* image = Find(id);
    if (!image || direction < 0 || direction >= static_cast<int>(image->directions.size())) return nullptr;
    return &image->directions[static_cast<size_t>(direction)];
}

bool AvatarLoader::Exists(uint32_t id) {
    char path[256];
    ResourcePath(id, path, sizeof path);
    return GameFileExists(path);
}

void AvatarLoader::Sweep() {
    const uint32_t now = platform::NowMs();
    // Unsigned subtraction stays right when the millisecond clock wraps: from 0xFFFFFF38 to 5 is
    // 205 ms.
    if (now - lastSweep_ < kSweepIntervalMs) return;
    lastSweep_ = now;
    std::lock_guard<std::mutex> g(lock_);
    for (auto it = entries_.begin(); it != entries_.end();) {
        AvatarImage* image = it->second.get();
        // A count below 2 means no caller holds a reference. Null entries fail the first test and
        // stay, which keeps a failed id from being loaded again.
        if (image && image->useCount < 2 && now - image->lastUse > kUnusedMs) {
            // Moved out before the erase, which would otherwise destroy the picture along with
            // pieces still in use.
            std::unique_ptr<AvatarImage> taken = std::move(it->second);
            it = entries_.erase(it);
            // Pieces a display still holds keep the picture on the retired list.
            if (!taken->TryFree()) retired_.push_back(std::move(taken));
        } else {
            ++it;
        }
    }
    for (auto it = retired_.begin(); it != retired_.end();) {
        if ((*it)->TryFree()) it = retired_.erase(it);
        else ++it;
    }
}

void AvatarLoader::WorkerMain() {
    // File reads give way to the frame loop.
    if (!platform::LowerThreadPriority()) LogError("avatar loader: the worker runs at normal priority");
    std::unique_lock<std::mutex> g(lock_);
    for (;;) {
        // workSet_ stays set until there is neither an urgent nor a queued id, so one wake-up
        // serves several requests.
        workCv_.wait(g, [&] { return workSet_; });
        if (quit_) return;
        uint32_t id = urgent_;
        if (!id && !queue_.empty()) id = queue_.front();
        if (!id) {
            workSet_ = false;
            continue;
        }
        // A queued id stays at the front during its load, so Request does not add it twice and
        // Release can still cancel it.
        g.unlock();
        std::unique_ptr<AvatarImage> image = LoadEntry(id);
        g.lock();
        if (image) image->lastUse = platform::NowMs();
        // A failed load is stored as null and still signals, so RequestNow wakes and returns 0.
        if (urgent_ == id) {
            entries_[id] = std::move(image);
            urgent_ = 0;
            doneSet_ = true;
            doneCv_.notify_all();
        } else if (!queue_.empty() && queue_.front() == id) {
            entries_[id] = std::move(image);
            queue_.pop_front();
        }
        // Otherwise the request was cancelled meanwhile: the picture goes.
    }
}

size_t AvatarLoader::QueuedCount() {
    std::lock_guard<std::mutex> g(lock_);
    return queue_.size();
}
size_t AvatarLoader::RetiredCount() {
    std::lock_guard<std::mutex> g(lock_);
    return retired_.size();
}
// Failed loads count too, through their null entries; retired pictures do not.
size_t AvatarLoader::EntryCount() {
    std::lock_guard<std::mutex> g(lock_);
    return entries_.size();
}
bool AvatarLoader::HasEntry(uint32_t id) {
    std::lock_guard<std::mutex> g(lock_);
    return entries_.count(id) != 0;
}

AvatarLoader* CreateImageLib() { return new (std::nothrow) AvatarLoader(); }

void DestroyImageLib(AvatarLoader* loader) { delete loader; }
