#pragma once
// The session recorder: a time-stamped list of the input events the game
// takes and the server frames it receives (as they arrived, still
// enciphered), with a compressed copy of the account settings, written to and
// read from replay files (".wqp"). One recorder serves the whole process.
// Playback of a loaded replay belongs to the replay player.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/staged_memory.h"

struct NetLink;
class ByteWriter;

// One recorded event, as read from the recorder's storage. Type 0 input,
// 1 network frame, 2 main-player task, 3 main-player path; 5 marks a
// test-script marker (export only). The byte views point into the
// recorder's storage and stay valid until the recording changes.
struct ReplayEvent {
    enum Type : int32_t { kInput = 0, kNetFrame = 1, kTask = 2, kPath = 3, kMarker = 5 };
    int32_t type = kInput;
    uint32_t tick = 0;   // ms since time 0 of the recording
    uint32_t frame = 0;  // frames counted when it was taken
    // Type 0: the input record as the input manager queues it.
    int32_t kind = 0;
    uint32_t data0 = 0;
    uint32_t data1 = 0;
    // Type 1: the frame as received (header in network order, body enciphered).
    int32_t headerLength = 0;
    int32_t bodyLength = 0;
    int32_t codecVersion = 0;
    std::span<const uint8_t> frameBytes;
    // Type 2 (type 5: taskTypeId is the marker id).
    int32_t taskTypeId = 0;
    int32_t taskUserData[4] = {};
    int32_t taskPushType = 0;
    // Type 3: a movement record in the layout of the move request (255
    // bytes); empty for the other types.
    std::span<const uint8_t> path;

    // The test-script lines of an input or marker event; false (nothing
    // written) for the other types.
    bool WriteMacroLine(std::FILE* out) const;
};

class CGameRecorder;

// The recorded events in order, read in place from the recorder.
class ReplayEvents {
public:
    explicit ReplayEvents(const CGameRecorder& rec) : rec_(&rec) {}
    size_t size() const;
    bool empty() const { return size() == 0; }
    ReplayEvent operator[](size_t i) const;
    ReplayEvent back() const { return (*this)[size() - 1]; }

    class iterator {
    public:
        iterator(const ReplayEvents* list, size_t i) : list_(list), i_(i) {}
        ReplayEvent operator*() const { return (*list_)[i_]; }
        iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator!=(const iterator& o) const { return i_ != o.i_; }

    private:
        const ReplayEvents* list_;
        size_t i_;
    };
    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, size()); }

private:
    const CGameRecorder* rec_;
};

// What the recorder takes from the program around it; tests hand in a fake.
class RecorderHost {
public:
    virtual ~RecorderHost() = default;
    virtual uint32_t GetTick();
    virtual int GetConfigValue(const char* name);
    // The account settings as the account data object writes them.
    virtual std::vector<uint8_t> AccountBytes();
    virtual std::string AccountName();
    // The selected cluster, world and zone; false without a server directory.
    virtual bool ServerNames(std::string& cluster, std::string& world, std::string& zone);
    // The program's folder, ending with a separator.
    virtual std::string ProgramDir();
    // Local date and time: year, month, day, hour, minute, second.
    virtual void LocalTime(int out[6]);
    virtual void ShowSysMsg(const char* text);
    // The main player's position and facing; false without one.
    virtual bool MainPlayerPose(int& x, int& y, float& facing);

    // Playback: a recorded input event for the input manager's queue.
    virtual void PushInput(int32_t kind, uint32_t data0, uint32_t data1);
    // A recorded path (the move record) applied to the main player; false
    // without one.
    virtual bool ApplyPath(const uint8_t* record);
    // Makes the recorded account the current one and waits for the server.
    virtual void BeginSession(const char* accountNumber);
    // Gives every generator that shapes what is drawn the same seed, so a
    // playback draws what the recorded session drew.
    virtual void SeedGenerators(uint32_t seed);
    // The end of a playback: tell the player window, then leave the game.
    virtual void EndSession();
    // The mouse cursor shown and its place in its cycle (ms); false without one.
    virtual bool CurrentCursor(std::string& name, uint32_t& phaseMs);
    // Playback: shows the recorded cursor at its recorded place.
    virtual void RestoreCursor(const std::string& name, uint32_t phaseMs);
};

// A test clock that steps the same time every frame (the game device's, for
// whole-client tests). With one, a recording's time line is tied to the
// device tick: the tick jumps at the start of a recording so that events
// carry the tick a playback of the same clock will show when they fall due,
// and a playback's device tick runs from the same origin.
class RecorderTestClock {
public:
    virtual ~RecorderTestClock() = default;
    virtual uint32_t StepMs() const = 0;
    // The device tick reads `tick` from now on; frame times are unchanged.
    virtual void SetTick(uint32_t tick) = 0;
};

class CGameRecorder {
public:
    enum Mode { kOff = 0, kRecording = 1, kPlayback = 2 };
    // The file is written as version 101 with its 152-byte header. The cursor
    // shown when the recording started follows the events in a trailer of
    // its own (a reader that stops after the counted events never sees it).
    // Files of version 102 (the cursor in a 188-byte header) and 100
    // (without the screen settings) still play.
    static constexpr int32_t kVersion = 101;
    static constexpr size_t kHeaderSize = 152;
    static constexpr size_t kHeaderSize102 = 188;
    static constexpr char kCursorTrailerTag[4] = {'Y', 'X', 'C', 'R'};
    static constexpr size_t kCursorTrailerSize = 4 + 32 + 4;
    // Limits on what a replay file may ask for.
    static constexpr uint32_t kMaxAccountSize = 16u << 20;
    static constexpr int kMaxFrameLength = 150016;
    // A recording stops taking events beyond this many bytes of them.
    static constexpr uint64_t kMaxEventBytes = 256ull << 20;
    void SetEventByteLimit(uint64_t bytes) { eventLimit_ = bytes; }
    // The storage refuses room past this many bytes, as a system out of
    // memory does (tests of that case).
    void SetStorageLimitForTests(size_t bytes) { store_.SetLimit(bytes); }
    // The staging ring's shape from the next recording on (0 chunks: events
    // go straight to the storage); tests make it small so it wraps and fills.
    void SetStagingForTests(size_t chunkBytes, size_t chunks) { store_.SetStaging(chunkBytes, chunks); }

    CGameRecorder();
    ~CGameRecorder();
    CGameRecorder(const CGameRecorder&) = delete;
    CGameRecorder& operator=(const CGameRecorder&) = delete;

    // Null restores the default host (the running client's).
    void SetHost(RecorderHost* host);
    // Null: the device clock follows real time (the ordinary case).
    void SetTestClock(RecorderTestClock* clock) { testClock_ = clock; }
    // Under a test clock, the device tick at time 0 of a recording or a
    // playback; small enough that ticks stay positive as 32-bit integers.
    static constexpr uint32_t kTestClockOrigin = 1000000000u;

    void SetMode(int mode);
    int GetMode() const { return mode_; }
    bool IsRecording() const { return mode_ == kRecording && active_; }
    bool IsPlaying() const { return mode_ == kPlayback && active_; }
    void Clear();

    // Recording.
    void StartRecording();
    void SetKey(const uint8_t* key, int length);
    void AddInputEvent(int32_t kind, uint32_t data0, uint32_t data1);
    void AddNetEvent(const NetLink& link);
    // A null point list (count 0) records a stop at the main player's place.
    void AddPathEvent(int32_t sequence, const int32_t (*points)[2], int count);
    void AdjustStartTick(int32_t ms);
    void SetInputMasked(bool masked) { inputMasked_ = masked ? 1 : 0; }
    bool IsInputMasked() const { return inputMasked_ != 0; }
    // Whether an input event of this kind is left out of the recording: any
    // while the lock's dialogs mask input, and every key while a password
    // edit has the focus (a replay must not type a password again).
    bool MasksInput(int32_t kind) const;
    void Tick(uint32_t frameMs);
    void EndRecording();
    // True when the replay was written whole (its success line shown).
    bool WriteFile();
    std::string WriteTextLog();
    // The recorded input as a test script beside the replay (".spt").
    bool ExportInputMacro();
    // The script's events: chosen input, F10 presses as numbered markers.
    std::vector<ReplayEvent> BuildMacroEvents();

    // Playback of a loaded recording (mode 2).
    void BeginPlayback();
    // The next network frame due this frame, placed in the link's receive
    // area with its codec version; false when none is due.
    bool NextNetMessage(NetLink& link);
    void Pause() { paused_ = true; }
    void Resume() { paused_ = false; }
    bool IsPaused() const { return paused_; }
    void SpeedUp();
    void SlowDown();
    int GetSpeed() const { return speed_; }
    // Ends the playback at the next Tick, on the client's own frame (safe
    // from the player window's handlers).
    void RequestEndPlayback() { endRequested_ = true; }
    void EndPlayback();
    // The player window's end notice: called by EndPlayback before the game
    // is left, so the window knows its client run is ending.
    void SetPlaybackEndNotice(std::function<void()> notice) { endNotice_ = std::move(notice); }
    int32_t cursor() const { return cursor_; }

    // Loading and the recorded values.
    bool ReadFile(const std::string& path);
    // Reads a replay from memory (ReadFile reads the file whole, then this).
    bool ReadBytes(const uint8_t* data, size_t size);
    // The account data, decompressed; empty when it does not decompress to
    // exactly its recorded size.
    std::vector<uint8_t> ExtractAccountBytes() const;
    // What a playback's account data takes: the account copy, and the
    // cluster, world and zone names of the header it files characters under.
    std::vector<uint8_t> ReplayAccount(std::string& cluster, std::string& world, std::string& zone) const;
    // The same as an open stream at its start (a private, already unlinked
    // file in the program's folder); null on failure. The caller closes it.
    std::FILE* ExtractAccountFile() const;
    const char* GetAccountNumber() const { return accountNumber_; }
    const char* GetClusterName() const { return clusterName_; }
    const char* GetWorldName() const { return worldName_; }
    const char* GetZoneName() const { return zoneName_; }
    void CopyKeyTo(uint8_t* out, int length) const;
    void GetScreenSettings(int& screenType, int& fullScreen) const {
        screenType = screenType_;
        fullScreen = fullScreen_;
    }
    // The cursor shown when the recording started (empty: not recorded).
    const char* GetStartCursor() const { return cursorName_; }
    uint32_t GetStartCursorPhaseMs() const { return cursorPhaseMs_; }

    // For the player window, the export and tests.
    ReplayEvents events() const { return ReplayEvents(*this); }
    size_t EventCount() const {
        if (indexed_ < store_.size()) IndexEvents();
        return offsets_.size();
    }
    ReplayEvent EventAt(size_t i) const;
    int32_t version() const { return version_; }
    uint32_t packedAccountSize() const { return static_cast<uint32_t>(packedAccount_.size()); }
    uint32_t accountSize() const { return accountSize_; }
    int32_t clock() const { return clock_; }
    int32_t frame() const { return frame_; }
    const std::string& filePath() const { return filePath_; }
    void SetFilePath(const std::string& path) { filePath_ = path; }
    // The replay file's bytes as WriteFile writes them.
    std::vector<uint8_t> Serialize() const;

private:
    RecorderHost& host() const { return host_ ? *host_ : RunningHost(); }
    static RecorderHost& RunningHost();
    bool Taking() const { return mode_ == kRecording && active_ && !full_; }
    // Room for one event of payload bytes at the end of the storage, its
    // head written; null (nothing taken) when memory ran out.
    uint8_t* Append(int32_t type, size_t payload);
    // The recording reached its size limit: it takes nothing more.
    void NoteFull();
    void WriteHead(ByteWriter& out) const;
    void WriteCursorTrailer(ByteWriter& out) const;
    void IndexEvents() const;

    RecorderHost* host_ = nullptr;
    RecorderTestClock* testClock_ = nullptr;
    int32_t version_ = kVersion;
    uint32_t accountSize_ = 0;
    std::vector<uint8_t> packedAccount_;
    char accountNumber_[16] = {};
    char clusterName_[32] = {};
    char worldName_[32] = {};
    char zoneName_[32] = {};
    uint8_t sessionKey_[16] = {};
    // The cursor at time 0: a playback shows the same cursor at the same
    // place in its cycle, so its pictures match the recorded ones.
    char cursorName_[32] = {};
    uint32_t cursorPhaseMs_ = 0;
    // The events as the replay file holds them, back to back in one growing
    // area (no allocation per event; written and read as one block; its
    // pages handed out ahead of the recording; staged in a small ring the
    // recording thread keeps in its cache, moved on by a thread of its own),
    // and where each one starts: found when first asked for, so a recording
    // writes to one area only. Reading waits for the staged events.
    mutable platform::StagedMemory store_;
    mutable std::vector<size_t> offsets_;
    mutable size_t indexed_ = 0;  // the bytes of store_ offsets_ covers
    int32_t mode_ = kOff;
    bool active_ = false;
    int32_t clock_ = 0;
    int32_t cursor_ = 0;
    std::vector<size_t> dueNetEvents_;  // indexes of events
    size_t dueNext_ = 0;
    // Read by the client's frame, set by the player window's buttons.
    std::atomic<int32_t> speed_{1};
    std::atomic<bool> paused_{false};
    std::atomic<bool> endRequested_{false};
    bool startSeeded_ = false;
    int32_t frame_ = 0;
    std::string filePath_;
    int32_t markerCount_ = 0;
    int32_t inputMasked_ = 0;
    int32_t screenType_ = 0;
    int32_t fullScreen_ = 0;
    uint64_t eventBytes_ = 0;
    uint64_t eventLimit_ = kMaxEventBytes;
    bool full_ = false;
    std::function<void()> endNotice_;
};

CGameRecorder& GameRecorder();

// The player's recording option: the account's "record" flag (false without
// account data).
bool RecordingOptionOn();
void SetRecordingOption(bool on);
