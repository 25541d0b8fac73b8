// The recording talker component: records the operations the voice module
// calls, keeps its sink and pitch sink, and calls the sink from threads of
// its own, which Uninit joins before it drops them.
#include <atomic>
#include <mutex>
#include <new>
#include <thread>

#include "voice/components/component_factory.h"
#include "tests/voice/components/recording_components.h"

namespace {

class RecordingTalker;

// A component is named by its position in made, so entries are set to null on release and keep
// their place.
class Control final : public RecordingTalkerControl {
public:
    void Reset() override;
    void SetInitResult(HResult r) override { initResult = r; }
    void SetJoinResult(HResult r) override { joinResult = r; }
    void SetConnectResult(HResult r) override { connectResult = r; }
    std::vector<TalkerCall> Calls() override {
        std::lock_guard<std::mutex> g(lock);
        return calls;
    }
    void ClearCalls() override {
        std::lock_guard<std::mutex> g(lock);
        calls.clear();
    }
    // Counts released components too, because their slots remain; only Reset brings it back to 0.
    int Made() override {
        std::lock_guard<std::mutex> g(lock);
        return static_cast<int>(made.size());
    }
    int Live() override { return live.load(); }
    VoiceNetComponent* NetOf(int component) override;
    AudioProcessSink* SinkOf(int component) override;
    void Event(int component, int32_t event, intptr_t p1, intptr_t p2) override;
    void EventBurst(int component, int32_t event, intptr_t p1, int count) override;
    void Record(TalkerCall c) {
        std::lock_guard<std::mutex> g(lock);
        calls.push_back(std::move(c));
    }
    // Gives null for a negative index, one past the end or a released component. The lock ends on
    // return and no reference is taken, so the caller must keep the component alive while using
    // the pointer.
    RecordingTalker* At(int component) {
        std::lock_guard<std::mutex> g(lock);
        return component >= 0 && component < static_cast<int>(made.size()) ? made[static_cast<size_t>(component)] : nullptr;
    }
    int Add(RecordingTalker* t) {
        // Push and size share one lock, so two components made at once get different indexes.
        std::lock_guard<std::mutex> g(lock);
        made.push_back(t);
        return static_cast<int>(made.size()) - 1;
    }
    void Forget(RecordingTalker* t) {
        std::lock_guard<std::mutex> g(lock);
        for (auto& m : made) {
            // Erasing the slot would shift the later ones: with three made, releasing component 1
            // must leave the last at index 2.
            if (m == t) m = nullptr;
        }
    }

    std::mutex lock;
    std::vector<TalkerCall> calls;
    std::vector<RecordingTalker*> made;  // null once released
    std::atomic<HResult> initResult{0}, joinResult{0}, connectResult{0};
    std::atomic<int> live{0};
};

Control& TheControl() {
    static Control c;
    return c;
}

// Keeps the talker's index, not a pointer, so a media object that outlives its talker finds null
// through At.
class Media final : public CountedComponent<Media, TalkerMediaObject> {
public:
    explicit Media(int index) : index_(index) {}
    HResult QueryInterface(const Iid& iid, void** object) override {
        return AnswerQuery(this, iid, object, {{kIidTalkerMediaObject, static_cast<TalkerMediaObject*>(this)}});
    }
    HResult SetAudioProcess(int32_t a, int32_t b, intptr_t value, AudioProcessSink* sink) override;

private:
    int index_;
};

// Two locks with separate jobs: sinkLock_ guards the sink and threadLock_ the list of threads.
// Neither is held while a thread is joined or OnEvent runs.
class RecordingTalker final : public CountedComponent<RecordingTalker, TalkerComponent> {
public:
    RecordingTalker() : index_(TheControl().Add(this)) { ++TheControl().live; }
    ~RecordingTalker() override {
        // The threads use this object, so they must end before anything else is torn down.
        Join();
        TheControl().Forget(this);
        --TheControl().live;
    }
    HResult QueryInterface(const Iid& iid, void** object) override {
        return AnswerQuery(this, iid, object, {{kIidTalkerComponent, static_cast<TalkerComponent*>(this)}});
    }
    HResult Init(const uint8_t* params, int32_t size, VoiceNetComponent* net) override {
        // Stored without a reference and before the result is chosen, so NetOf answers even after
        // a failed Init.
        net_ = net;
        Rec("Init", size, 0, std::vector<uint8_t>(params, params + size));
        return TheControl().initResult;
    }
    HResult Uninit() override {
        Rec("Uninit");
        // Joining comes before sinkLock_ is taken, because each event takes that lock and would
        // otherwise block forever. Events of a running burst are thus delivered before the sink is
        // dropped. OnEvent of a burst must not call Uninit, as the thread could end up joining
        // itself.
        Join();
        std::lock_guard<std::mutex> g(sinkLock_);
        if (sink_) sink_->Release();
        sink_ = nullptr;
        pitch_ = nullptr;
        return kSOk;
    }
    HResult Connect(const char* server, const char* port, int32_t localPort, int32_t flags) override {
        // Server and port are joined into one text: "host" and "8000" are recorded as "host:8000".
        Rec("Connect", localPort, flags, {}, std::string(server) + ":" + port);
        return TheControl().connectResult;
    }
    HResult Hangup(int32_t flags) override { return Rec("Hangup", flags); }
    HResult SetEventSink(TalkerEventSink* sink) override {
        std::lock_guard<std::mutex> g(sinkLock_);
        // The new sink gains its reference before the old one loses its own, so setting the same
        // sink again cannot destroy it. Null just clears the sink.
        if (sink) sink->AddRef();
        if (sink_) sink_->Release();
        sink_ = sink;
        return Rec("SetEventSink");
    }
    HResult StartSending(int32_t what, int32_t flags) override { return Rec("StartSending", what, flags); }
    HResult StopSending(int32_t what, int32_t flags) override { return Rec("StopSending", what, flags); }
    HResult SetTalkerOption(int32_t option, const uint8_t* data, int32_t size) override {
        return Rec("SetTalkerOption", option, size, std::vector<uint8_t>(data, data + size));
    }
    HResult JoinConference() override {
        Rec("JoinConference");
        return TheControl().joinResult;
    }
    HResult LeaveConference() override { return Rec("LeaveConference"); }
    HResult SetAudioEnabled(int32_t on) override { return Rec("SetAudioEnabled", on); }
    // Each call makes a new Media; all of them lead back to this talker through its index.
    HResult GetMediaObject(TalkerMediaObject** out) override {
        Rec("GetMediaObject");
        *out = new Media(index_);
        (*out)->AddRef();
        return kSOk;
    }

    void SetPitch(AudioProcessSink* sink) { pitch_ = sink; }
    AudioProcessSink* Pitch() { return pitch_; }
    VoiceNetComponent* Net() { return net_; }
    // One thread makes all count calls in turn, so the events of one burst never overlap. A count
    // of 0 calls nothing.
    void Fire(int32_t event, intptr_t p1, intptr_t p2, int count) {
        std::lock_guard<std::mutex> g(threadLock_);
        threads_.emplace_back([=, this] {
            for (int i = 0; i < count; ++i) {
                TalkerEventSink* sink = nullptr;
                {
                    // The sink is read afresh for each event and held by its own reference.
                    // OnEvent then runs without the lock, so it may call SetEventSink, and a sink
                    // replaced meanwhile lives until its call returns.
                    std::lock_guard<std::mutex> s(sinkLock_);
                    sink = sink_;
                    if (sink) sink->AddRef();
                }
                // Clearing the sink ends the rest of a burst here.
                if (!sink) return;
                sink->OnEvent(event, p1, p2);
                sink->Release();
            }
        });
    }
    void Join() {
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> g(threadLock_);
            // The list is emptied under the lock and joined outside it, so a callback that starts
            // another burst does not deadlock. Threads started after the swap are left for the
            // next Join.
            threads.swap(threads_);
        }
        for (auto& t : threads) t.join();
    }

private:
    HResult Rec(const char* op, int32_t a = 0, int32_t b = 0, std::vector<uint8_t> data = {}, std::string text = {}) {
        TheControl().Record({index_, op, a, b, std::move(data), std::move(text)});
        // The constant result lets methods without a settable result record and return in one
        // line.
        return kSOk;
    }

    int index_;
    VoiceNetComponent* net_ = nullptr;
    std::mutex sinkLock_;
    TalkerEventSink* sink_ = nullptr;
    std::atomic<AudioProcessSink*> pitch_{nullptr};
    std::mutex threadLock_;
    std::vector<std::thread> threads_;
};

HResult Media::SetAudioProcess(int32_t a, int32_t b, intptr_t value, AudioProcessSink* sink) {
    // The value is recorded as decimal text because intptr_t can be wider than the 32-bit fields.
    // The call is recorded even if the talker is gone.
    TheControl().Record({index_, "SetAudioProcess", a, b, {}, std::to_string(value)});
    if (RecordingTalker* t = TheControl().At(index_)) t->SetPitch(sink);
    return kSOk;
}

// Indexes start again at 0, while a component still alive keeps its old one, which At may then
// resolve to null or to a newer component. The live count is not touched.
void Control::Reset() {
    std::lock_guard<std::mutex> g(lock);
    calls.clear();
    made.clear();
    initResult = 0;
    joinResult = 0;
    connectResult = 0;
}

VoiceNetComponent* Control::NetOf(int component) {
    // Null means either no such component or one that was given no network component.
    RecordingTalker* t = At(component);
    return t ? t->Net() : nullptr;
}

AudioProcessSink* Control::SinkOf(int component) {
    RecordingTalker* t = At(component);
    return t ? t->Pitch() : nullptr;
}

void Control::Event(int component, int32_t event, intptr_t p1, intptr_t p2) {
    if (RecordingTalker* t = At(component)) {
        t->Fire(event, p1, p2, 1);
        // Waits for all threads of the component, so an earlier burst is finished too.
        t->Join();
    }
}

void Control::EventBurst(int component, int32_t event, intptr_t p1, int count) {
    if (RecordingTalker* t = At(component)) t->Fire(event, p1, 0, count);
}

SingleClassFactory<RecordingTalker> g_factory;

}  // namespace

extern "C" __attribute__((visibility("default"))) HResult DllGetClassObject(const Clsid& clsid, const Iid& iid,
                                                                            void** object) {
    return g_factory.GetClassObject(kClsidTalker, clsid, iid, object);
}

extern "C" __attribute__((visibility("default"))) RecordingTalkerControl* YxRecordingTalkerControl() {
    return &TheControl();
}
