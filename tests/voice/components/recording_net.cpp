// The recording network component: records every call, hands out channel
// ids from 100 and calls the session back from a thread of its own.
#include <atomic>
#include <mutex>
#include <new>
#include <thread>

#include "voice/components/component_factory.h"
#include "tests/voice/components/recording_components.h"

namespace {

// Kept outside Control's resettable state: a component that outlives a Reset is still counted, so
// a test can tell whether the session let go of it.
std::atomic<int> g_live{0};

class Control;
Control& TheControl();

// Holds no state of its own. Every instance writes to the one Control, so the calls of two
// components land in one list and share one callback. The methods are defined after Control
// because they need its full type.
class RecordingNet final : public CountedComponent<RecordingNet, VoiceNetComponent> {
public:
    RecordingNet() { ++g_live; }
    ~RecordingNet() override { --g_live; }
    HResult QueryInterface(const Iid& iid, void** object) override {
        return AnswerQuery(this, iid, object, {{kIidVoiceNetComponent, static_cast<VoiceNetComponent*>(this)}});
    }
    HResult Init(const uint8_t* block, int32_t size, VoiceNetCallback* callback) override;
    HResult Uninit() override;
    HResult CreateChannel(int32_t uin, int32_t* channel, uint8_t service, int32_t kind) override;
    HResult CloseNetChannel(int32_t channel) override;
    HResult SendData(int32_t channel, const uint8_t* data, int32_t length) override;
    HResult DetachCallback(VoiceNetCallback* callback, int32_t flags) override;
};

// The lock guards calls and block. The results, the next id and the callback are atomics, so a
// test may change them while the session's threads run.
class Control final : public RecordingNetControl {
public:
    // Leaves callback and the live count as they are, since both belong to components that may
    // still exist.
    void Reset() override {
        std::lock_guard<std::mutex> g(lock);
        calls.clear();
        block.clear();
        initResult = 0;
        createResult = 0;
        nextChannel = 100;
    }
    void SetInitResult(HResult r) override { initResult = r; }
    void SetCreateChannelResult(HResult r) override { createResult = r; }
    std::vector<NetCall> Calls() override {
        std::lock_guard<std::mutex> g(lock);
        return calls;
    }
    void ClearCalls() override {
        std::lock_guard<std::mutex> g(lock);
        calls.clear();
    }
    std::vector<uint8_t> InitBlock() override {
        std::lock_guard<std::mutex> g(lock);
        return block;
    }
    bool HasCallback() override { return callback.load() != nullptr; }
    int Live() override { return g_live.load(); }
    // No lock is held during the callback, so the session may call back into the component, whose
    // Record takes the lock. The caller must not hold a lock that the callback needs, because join
    // would then wait forever. With no callback set the thread just ends.
    void Event(int32_t channel, int32_t event, int32_t w, int32_t l) override {
        std::thread t([=, this] {
            if (VoiceNetCallback* cb = callback.load()) cb->OnChannelMessage(channel, event, w, l);
        });
        t.join();
    }
    void Data(int32_t channel, const std::vector<uint8_t>& bytes) override {
        // Capturing bytes by reference works only because join runs before this method returns.
        std::thread t([&, this] {
            if (VoiceNetCallback* cb = callback.load())
                cb->OnRecvData(channel, bytes.data(), static_cast<int32_t>(bytes.size()));
        });
        t.join();
    }
    void Record(NetCall c) {
        std::lock_guard<std::mutex> g(lock);
        calls.push_back(std::move(c));
    }

    std::mutex lock;
    std::vector<NetCall> calls;
    std::vector<uint8_t> block;
    std::atomic<HResult> initResult{0}, createResult{0};
    std::atomic<int32_t> nextChannel{100};
    std::atomic<VoiceNetCallback*> callback{nullptr};
};

Control& TheControl() {
    static Control c;
    return c;
}

HResult RecordingNet::Init(const uint8_t* block, int32_t size, VoiceNetCallback* callback) {
    Control& c = TheControl();
    {
        // The scope ends before Record, which takes the same non-recursive mutex and would
        // otherwise deadlock.
        std::lock_guard<std::mutex> g(c.lock);
        c.block.assign(block, block + size);
    }
    c.Record({"Init", size, 0, 0, {}});
    // A refused Init is still recorded with its block, but its callback is not stored.
    if (c.initResult != 0) return c.initResult;
    c.callback = callback;
    return kSOk;
}

HResult RecordingNet::Uninit() {
    TheControl().callback = nullptr;
    TheControl().Record({"Uninit", 0, 0, 0, {}});
    return kSOk;
}

HResult RecordingNet::CreateChannel(int32_t uin, int32_t* channel, uint8_t service, int32_t kind) {
    Control& c = TheControl();
    c.Record({"CreateChannel", uin, service, kind, {}});
    // A refused call is recorded yet takes no id and leaves *channel untouched: after 100 and one
    // failure, the next success still gets 101.
    if (c.createResult != 0) return c.createResult;
    *channel = c.nextChannel++;
    return kSOk;
}

HResult RecordingNet::CloseNetChannel(int32_t channel) {
    TheControl().Record({"CloseNetChannel", channel, 0, 0, {}});
    return kSOk;
}

HResult RecordingNet::SendData(int32_t channel, const uint8_t* data, int32_t length) {
    // The bytes are copied, so the record outlives the caller's buffer.
    TheControl().Record({"SendData", channel, length, 0, std::vector<uint8_t>(data, data + length)});
    return kSOk;
}

HResult RecordingNet::DetachCallback(VoiceNetCallback*, int32_t flags) {
    // Here the field a holds the flags. The stored callback stays set until Uninit clears it.
    TheControl().Record({"DetachCallback", flags, 0, 0, {}});
    return kSOk;
}

SingleClassFactory<RecordingNet> g_factory;

}  // namespace

extern "C" __attribute__((visibility("default"))) HResult DllGetClassObject(const Clsid& clsid, const Iid& iid,
                                                                            void** object) {
    return g_factory.GetClassObject(kClsidVoiceNet, clsid, iid, object);
}

// The control is a static of this library, so the caller does not own it, and the pointer ends
// with the library instance.
extern "C" __attribute__((visibility("default"))) RecordingNetControl* YxRecordingNetControl() { return &TheControl(); }
