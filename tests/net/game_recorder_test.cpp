// The session recorder: what it takes while recording, the replay file it
// writes and reads back, its text dump, and what damaged files and failed
// writes leave behind.
#include "net/game_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <numeric>
#include <thread>

#include <zlib.h>

#include "core/byte_reader.h"
#include "core/random.h"
#include "core/session_seed.h"
#include "world/world_context.h"
#include "net/proto/net_link.h"
#include "platform/gbk.h"
#include "platform/safe_file.h"
#include "tests/support/logged_test.h"

namespace {

namespace fs = std::filesystem;

class FakeHost : public RecorderHost {
public:
    uint32_t tick = 50000;
    std::vector<uint8_t> account;
    std::string dir;
    std::vector<std::string> lines;
    bool hasPlayer = false;
    uint32_t GetTick() override { return tick; }
    int GetConfigValue(const char* name) override { return std::string(name) == "screentype" ? 3 : 1; }
    std::vector<uint8_t> AccountBytes() override { return account; }
    std::string AccountName() override { return "4001"; }
    bool ServerNames(std::string& c, std::string& w, std::string& z) override {
        c = "电信区";
        w = "demo world";
        z = "G1";
        return true;
    }
    std::string ProgramDir() override { return dir + "/"; }
    void LocalTime(int out[6]) override {
        const int t[6] = {2026, 12, 3, 9, 5, 7};
        std::copy(t, t + 6, out);
    }
    void ShowSysMsg(const char* text) override { lines.push_back(text); }
    bool MainPlayerPose(int& x, int& y, float& facing) override {
        x = 320;
        y = 240;
        facing = 91;
        return hasPlayer;
    }
    std::string cursor = "Click";
    uint32_t cursorPhase = 350;
    bool CurrentCursor(std::string& name, uint32_t& phaseMs) override {
        name = cursor;
        phaseMs = cursorPhase;
        return !cursor.empty();
    }
};

// What a playback does: input handed on, paths applied, sessions begun and ended.
class PlaybackHost : public FakeHost {
public:
    std::vector<std::string> calls;
    void PushInput(int32_t kind, uint32_t d0, uint32_t) override {
        calls.push_back("input " + std::to_string(kind) + " " + std::to_string(d0));
    }
    bool ApplyPath(const uint8_t* r) override {
        calls.push_back("path " + std::to_string(bytes::LoadLe32(r)));
        return true;
    }
    void BeginSession(const char* number) override { calls.push_back(std::string("begin ") + number); }
    void EndSession() override { calls.push_back("end"); }
    void RestoreCursor(const std::string& name, uint32_t phaseMs) override {
        calls.push_back("cursor " + name + " " + std::to_string(phaseMs));
    }
};

class GameRecorderTest : public yxtest::LoggedTest {
protected:
    void SetUp() override {
        LoggedTest::SetUp();
        host.dir = dir_.str();
        host.account.resize(5000);
        std::iota(host.account.begin(), host.account.end(), 0);
        rec.SetHost(&host);
    }
    void TearDown() override {
        platform::SafeFileWriter::SetFaultsForTests(-1, false);
        LoggedTest::TearDown();
    }
    void Start() {
        rec.SetMode(CGameRecorder::kRecording);
        rec.StartRecording();
        const uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        rec.SetKey(key, 16);
    }
    // A frame of header + body bytes "as received".
    void AddFrame(int body, uint8_t fill, int version = 614) {
        NetLink link(LinkRole::kClient);
        link.headerLength = kMessageHeaderSize;
        link.bodyLength = body;
        link.codecVersion = version;
        std::fill(link.receiveArea.begin(), link.receiveArea.begin() + kMessageHeaderSize + body, fill);
        rec.AddNetEvent(link);
    }
    // One event of each type, over three frames.
    void RecordSession() {
        Start();
        rec.AddInputEvent(10, 0, (200u << 16) | 100u);
        AddFrame(40, 0xAB);
        rec.Tick(29);
        host.tick += 29;
        rec.AddInputEvent(16, 'a', 0);
        const int32_t pts[3][2] = {{10, 20}, {30, 40}, {50, 60}};
        rec.AddPathEvent(7, pts, 3);
        host.hasPlayer = true;
        rec.AddPathEvent(8, nullptr, 0);
        rec.Tick(29);
        host.tick += 29;
        AddFrame(0, 0x11, 0);
    }
    std::vector<fs::path> FilesUnder(const fs::path& p) {
        std::vector<fs::path> out;
        if (!fs::exists(p)) return out;
        for (auto& e : fs::recursive_directory_iterator(p))
            if (e.is_regular_file() && e.path().filename() != "client.log") out.push_back(e.path());
        return out;
    }

    FakeHost host;
    CGameRecorder rec;
};

TEST_F(GameRecorderTest, RecordsEachEventKindWithItsTickAndFrame) {
    RecordSession();
    const ReplayEvents ev = rec.events();
    ASSERT_EQ(ev.size(), 6u);
    // Time 0 lies 3000 ms before the start, so the first event is at 3000.
    EXPECT_EQ(ev[0].tick, 3000u);
    EXPECT_EQ(ev[0].frame, 0u);
    EXPECT_EQ(ev[0].kind, 10);
    EXPECT_EQ(ev[0].data1, (200u << 16) | 100u);
    EXPECT_EQ(ev[1].type, ReplayEvent::kNetFrame);
    EXPECT_EQ(ev[1].frameBytes.size(), 56u);
    EXPECT_EQ(ev[1].codecVersion, 614);
    EXPECT_EQ(ev[2].tick, 3029u);
    EXPECT_EQ(ev[2].frame, 1u);
    // Path with points: sequence, kind 0, first point, count of the rest.
    const std::span<const uint8_t> p = ev[3].path;
    EXPECT_EQ(bytes::LoadLe32(p.data()), 7u);
    EXPECT_EQ(p[4], 0);
    EXPECT_EQ(bytes::LoadLe32(p.data() + 5), 10u);
    EXPECT_EQ(bytes::LoadLe32(p.data() + 9), 20u);
    EXPECT_EQ(p[13], 2);
    EXPECT_EQ(bytes::LoadLe32(p.data() + 22), 50u);
    EXPECT_EQ(bytes::LoadLe32(p.data() + 26), 60u);
    // A stop: kind 99 at the player's place, facing halved.
    const std::span<const uint8_t> s = ev[4].path;
    EXPECT_EQ(s[4], 99);
    EXPECT_EQ(bytes::LoadLe32(s.data() + 5), 320u);
    EXPECT_EQ(s[13], 45);
    EXPECT_EQ(ev[5].frame, 2u);
    EXPECT_EQ(ev[5].frameBytes.size(), 16u);
}

TEST_F(GameRecorderTest, MapEntryTimeMovesLaterEventsToLeaveTenSeconds) {
    struct Case {
        int32_t ms;
        uint32_t later;
    } cases[] = {{2500, 3000 + 7500}, {12000, 3000}, {10000, 3000}, {0, 13000}};
    for (const Case& c : cases) {
        host.tick = 50000;
        Start();
        rec.AdjustStartTick(c.ms);
        rec.AddInputEvent(2, 0, 0);
        EXPECT_EQ(rec.events().back().tick, c.later) << c.ms;
    }
    // Not recording: nothing moves.
    CGameRecorder idle;
    idle.SetHost(&host);
    idle.AdjustStartTick(0);
    EXPECT_EQ(idle.clock(), 0);
}

// A test clock of 50 ms frames: the device tick jumps at the start so that
// every event's tick is the device tick of its frame less the origin and one
// step (where a playback of the same clock shows it), and map entries leave
// no room.
TEST_F(GameRecorderTest, UnderATestClockTheTimeLineIsTheDeviceTick) {
    struct StepClock : RecorderTestClock {
        FakeHost* host = nullptr;
        uint32_t StepMs() const override { return 50; }
        void SetTick(uint32_t tick) override { host->tick = tick; }
    } clock;
    clock.host = &host;
    rec.SetTestClock(&clock);
    host.tick = 123456;
    Start();
    EXPECT_EQ(host.tick, CGameRecorder::kTestClockOrigin + 3000 + 50);
    rec.AddInputEvent(12, 0, 0);
    EXPECT_EQ(rec.events().back().tick, 3000u);
    for (int frame = 0; frame < 3; ++frame) {
        host.tick += 50;
        rec.Tick(50);
    }
    rec.AdjustStartTick(0);
    AddFrame(8, 1);
    EXPECT_EQ(rec.events().back().tick, host.tick - CGameRecorder::kTestClockOrigin - 50);
    EXPECT_EQ(rec.events().back().tick, 3150u);
    rec.SetTestClock(nullptr);
}

TEST_F(GameRecorderTest, MaskedInputIsNotRecordedButFramesAre) {
    Start();
    rec.SetInputMasked(true);
    rec.AddInputEvent(16, '1', 0);
    AddFrame(8, 1);
    rec.SetInputMasked(false);
    rec.AddInputEvent(16, '2', 0);
    ASSERT_EQ(rec.events().size(), 2u);
    EXPECT_EQ(rec.events()[0].type, ReplayEvent::kNetFrame);
    EXPECT_EQ(rec.events()[1].data0, uint32_t('2'));
    // Nothing is taken outside a recording, or after its end.
    rec.EndRecording();
    rec.AddInputEvent(16, '3', 0);
    EXPECT_EQ(rec.events().size(), 2u);
}

TEST_F(GameRecorderTest, ASecondStartDropsTheFirstRecording) {
    RecordSession();
    Start();
    EXPECT_TRUE(rec.events().empty());
    EXPECT_TRUE(rec.IsRecording());
}

TEST_F(GameRecorderTest, WrittenReplayReadsBackWhole) {
    RecordSession();
    rec.EndRecording();
    const std::string path = dir_.str() + "/record/2026_12_03/09_05_07.wqp";
    EXPECT_EQ(rec.filePath(), path);
    ASSERT_TRUE(rec.WriteFile());
    EXPECT_EQ(host.lines.back(), "游戏录像成功，存储为" + path);
    // Only the replay is left: no working or temporary file.
    EXPECT_EQ(FilesUnder(dir_.path()), std::vector<fs::path>{fs::path(path)});
    const std::vector<uint8_t> written = rec.Serialize();
    EXPECT_EQ(yxtest::ReadFile(path), std::string(written.begin(), written.end()));

    CGameRecorder back;
    back.SetHost(&host);
    ASSERT_TRUE(back.ReadFile(path));
    EXPECT_EQ(back.Serialize(), written);
    EXPECT_STREQ(back.GetAccountNumber(), "4001");
    EXPECT_EQ(std::string(back.GetClusterName()), "电信区");
    EXPECT_STREQ(back.GetZoneName(), "G1");
    int type = 0, full = 0;
    back.GetScreenSettings(type, full);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(full, 1);
    uint8_t key[16];
    back.CopyKeyTo(key, 16);
    EXPECT_EQ(key[15], 16);
    EXPECT_EQ(back.ExtractAccountBytes(), host.account);
    ASSERT_EQ(back.events().size(), 6u);
    const std::span<const uint8_t> read = back.events()[1].frameBytes, taken = rec.events()[1].frameBytes;
    EXPECT_EQ(std::vector<uint8_t>(read.begin(), read.end()), std::vector<uint8_t>(taken.begin(), taken.end()));
}

// The bytes of a replay, laid out field by field as the format's table
// gives them: the recorder's storage must write exactly this.
TEST_F(GameRecorderTest, TheWrittenBytesFollowTheFileLayout) {
    RecordSession();
    const std::span<const uint8_t> path7 = rec.events()[3].path, path8 = rec.events()[4].path;
    ASSERT_EQ(path7.size(), 255u);
    ASSERT_EQ(path8.size(), 255u);
    const std::vector<uint8_t> written = rec.Serialize();
    ASSERT_GT(written.size(), CGameRecorder::kHeaderSize);
    const uint32_t packed = rec.packedAccountSize();
    ByteWriter w;
    w.I32(101);
    w.I32(3);
    w.I32(1);
    w.U32(packed);
    w.U32(5000);
    w.U32(6);
    w.FixedText("4001", 16);
    w.FixedText("电信区", 32);
    w.FixedText("demo world", 32);
    w.FixedText("G1", 32);
    for (int i = 1; i <= 16; ++i) w.U8(uint8_t(i));
    w.Bytes(written.data() + 152, packed);
    auto head = [&](int32_t type, uint32_t tick, uint32_t frame) {
        w.I32(type);
        w.U32(tick);
        w.U32(frame);
    };
    head(0, 3000, 0);
    w.I32(10);
    w.U32(0);
    w.U32((200u << 16) | 100u);
    head(1, 3000, 0);
    w.I32(16);
    w.I32(40);
    w.I32(614);
    w.Bytes(std::vector<uint8_t>(56, 0xAB).data(), 56);
    head(0, 3029, 1);
    w.I32(16);
    w.U32('a');
    w.U32(0);
    head(3, 3029, 1);
    w.Bytes(path7.data(), 255);
    head(3, 3029, 1);
    w.Bytes(path8.data(), 255);
    head(1, 3058, 2);
    w.I32(16);
    w.I32(0);
    w.I32(0);
    w.Bytes(std::vector<uint8_t>(16, 0x11).data(), 16);
    // After the events: the cursor shown when the recording started.
    w.Bytes("YXCR", 4);
    w.FixedText("Click", 32);
    w.U32(350);
    EXPECT_EQ(written, w.Buffer());
}

// A reader that knows only the version-101 layout (a 152-byte header, the
// account copy, then the counted events) reads the file the recorder writes:
// each field where it looks, the account copy a zlib stream, and the
// counted events ending where the cursor trailer begins.
TEST_F(GameRecorderTest, AReaderOfTheVersion101LayoutReadsTheWrittenFile) {
    RecordSession();
    const std::vector<uint8_t> file = rec.Serialize();
    ByteReader in(file.data(), file.size());
    int32_t version = 0, screen = 0, full = 0;
    uint32_t packed = 0, account = 0, count = 0;
    in.I32(version);
    in.I32(screen);
    in.I32(full);
    in.U32(packed);
    in.U32(account);
    in.U32(count);
    EXPECT_EQ(version, 101);
    EXPECT_EQ(count, 6u);
    in.Skip(16 + 32 * 3 + 16);
    ASSERT_TRUE(in.Ok());
    std::vector<uint8_t> plain(account);
    uLongf plainSize = account;
    ASSERT_EQ(uncompress(plain.data(), &plainSize, in.Rest().data(), packed), Z_OK);
    EXPECT_EQ(plain, host.account);
    in.Skip(packed);
    for (uint32_t i = 0; i < count; ++i) {
        int32_t type = 0;
        uint32_t tick = 0, frame = 0;
        in.I32(type);
        in.U32(tick);
        in.U32(frame);
        if (type == 1) {
            int32_t h = 0, b = 0, v = 0;
            in.I32(h);
            in.I32(b);
            in.I32(v);
            in.Skip(size_t(h) + size_t(b));
        } else {
            in.Skip(type == 0 ? 12 : type == 2 ? 24 : type == 3 ? 255 : 0);
        }
        ASSERT_TRUE(in.Ok()) << i;
    }
    EXPECT_EQ(in.Remaining(), CGameRecorder::kCursorTrailerSize);
    EXPECT_EQ(std::memcmp(in.Rest().data(), "YXCR", 4), 0);
}

// Many megabytes of frames: the storage grows past its small steps and
// its first huge region, every frame reads back as it was taken, and a new
// recording in the same storage starts empty.
TEST_F(GameRecorderTest, ALongRecordingGrowsItsStorageAndReadsBackWhole) {
    Start();
    const int frames = 1100;  // about 4.7 MiB
    for (int i = 0; i < frames; ++i) AddFrame(4000 + i % 600, uint8_t(i));
    ASSERT_EQ(rec.events().size(), size_t(frames));
    const std::vector<uint8_t> written = rec.Serialize();
    EXPECT_GT(written.size(), size_t(4) << 20);
    CGameRecorder back;
    back.SetHost(&host);
    ASSERT_TRUE(back.ReadBytes(written.data(), written.size()));
    ASSERT_EQ(back.events().size(), size_t(frames));
    for (int i = 0; i < frames; i += 97) {
        const ReplayEvent e = back.events()[size_t(i)];
        ASSERT_EQ(e.frameBytes.size(), size_t(16 + 4000 + i % 600)) << i;
        EXPECT_EQ(e.frameBytes.front(), uint8_t(i)) << i;
        EXPECT_EQ(e.frameBytes.back(), uint8_t(i)) << i;
    }
    EXPECT_EQ(back.Serialize(), written);

    Start();
    EXPECT_TRUE(rec.events().empty());
    AddFrame(8, 0x5A);
    ASSERT_EQ(rec.events().size(), 1u);
    EXPECT_EQ(rec.events()[0].frameBytes.back(), 0x5A);
    EXPECT_EQ(rec.Serialize().size(),
              CGameRecorder::kHeaderSize + rec.packedAccountSize() + 12 + 12 + 24 + CGameRecorder::kCursorTrailerSize);
}

// The events are found in the storage when asked for: asking between the
// events taken gives each one, in order, with what it carried.
TEST_F(GameRecorderTest, EventsAskedForWhileRecordingComeInOrder) {
    Start();
    for (int i = 0; i < 40; ++i) {
        switch (i % 3) {
        case 0: AddFrame(i * 13, uint8_t(i)); break;
        case 1: rec.AddInputEvent(16, uint32_t(i), 0); break;
        default: {
            const int32_t pts[1][2] = {{i, -i}};
            rec.AddPathEvent(i, pts, 1);
        }
        }
        if (i % 4 == 3) continue;  // some asked for in pairs
        ASSERT_EQ(rec.EventCount(), size_t(i + 1));
        const ReplayEvent e = rec.EventAt(size_t(i));
        switch (i % 3) {
        case 0:
            EXPECT_EQ(e.type, ReplayEvent::kNetFrame) << i;
            ASSERT_EQ(e.frameBytes.size(), size_t(16 + i * 13)) << i;
            EXPECT_EQ(e.frameBytes.back(), uint8_t(i)) << i;
            break;
        case 1:
            EXPECT_EQ(e.type, ReplayEvent::kInput) << i;
            EXPECT_EQ(e.data0, uint32_t(i)) << i;
            break;
        default: EXPECT_EQ(e.type, ReplayEvent::kPath) << i;
        }
    }
    CGameRecorder back;
    back.SetHost(&host);
    const std::vector<uint8_t> written = rec.Serialize();
    ASSERT_TRUE(back.ReadBytes(written.data(), written.size()));
    EXPECT_EQ(back.EventCount(), 40u);
    EXPECT_EQ(back.Serialize(), written);
}

TEST_F(GameRecorderTest, AccountCopyOpensAsAPrivateStreamThatLeavesNoFile) {
    RecordSession();
    std::FILE* f = rec.ExtractAccountFile();
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> got(host.account.size() + 10);
    EXPECT_EQ(std::fread(got.data(), 1, got.size(), f), host.account.size());
    std::fclose(f);
    got.resize(host.account.size());
    EXPECT_EQ(got, host.account);
    EXPECT_TRUE(FilesUnder(dir_.path()).empty());
}

TEST_F(GameRecorderTest, VersionHundredFileHasNoScreenFields) {
    RecordSession();
    std::vector<uint8_t> bytes = rec.Serialize();
    bytes::StoreLe32(bytes.data(), 100);
    bytes.erase(bytes.begin() + 4, bytes.begin() + 12);
    CGameRecorder old;
    old.SetHost(&host);
    ASSERT_TRUE(old.ReadBytes(bytes.data(), bytes.size()));
    EXPECT_EQ(old.version(), 100);
    EXPECT_EQ(old.events().size(), 6u);
    EXPECT_EQ(old.ExtractAccountBytes(), host.account);
}

TEST_F(GameRecorderTest, DamagedFilesDoNotLoadAndLeaveTheRecorderEmpty) {
    RecordSession();
    const std::vector<uint8_t> good = rec.Serialize();
    const size_t accountEnd = CGameRecorder::kHeaderSize + rec.packedAccountSize();
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"cut inside an event", [](auto& b) { b.erase(b.end() - CGameRecorder::kCursorTrailerSize - 5, b.end()); }},
        {"cut inside the header", [](auto& b) { b.resize(100); }},
        {"account copy longer than the file", [](auto& b) { bytes::StoreLe32(b.data() + 12, 0x7FFFFFF0); }},
        {"account over 16 MiB", [](auto& b) { bytes::StoreLe32(b.data() + 16, (16u << 20) + 1); }},
        {"a billion events", [](auto& b) { bytes::StoreLe32(b.data() + 20, 1000000000); }},
        {"frame header under 16", [&](auto& b) { bytes::StoreLe32(b.data() + accountEnd + 24 + 12, 8); }},
        {"frame beyond the receive area", [&](auto& b) { bytes::StoreLe32(b.data() + accountEnd + 24 + 16, 200000); }},
        {"negative body", [&](auto& b) { bytes::StoreLe32(b.data() + accountEnd + 24 + 16, uint32_t(-20)); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = good;
        c.damage(b);
        CGameRecorder r;
        r.SetHost(&host);
        EXPECT_FALSE(r.ReadBytes(b.data(), b.size())) << c.what;
        EXPECT_TRUE(r.events().empty()) << c.what;
        EXPECT_EQ(r.packedAccountSize(), 0u) << c.what;
    }
    // A file that cannot be opened keeps the loaded recording.
    EXPECT_FALSE(rec.ReadFile(dir_.str() + "/missing.wqp"));
    EXPECT_EQ(rec.events().size(), 6u);
    // Account data that does not decompress to its size extracts nothing.
    std::vector<uint8_t> b = good;
    bytes::StoreLe32(b.data() + 16, 4999);
    CGameRecorder r;
    r.SetHost(&host);
    ASSERT_TRUE(r.ReadBytes(b.data(), b.size()));
    EXPECT_TRUE(r.ExtractAccountBytes().empty());
    EXPECT_EQ(r.ExtractAccountFile(), nullptr);
}

TEST_F(GameRecorderTest, FailedWritesShowTheFailureLineAndLeaveNoFile) {
    struct Case {
        const char* what;
        int64_t failAfter;  // -1: none; -2: all but the last byte
        bool failClose;
        bool blockFolder;
    } cases[] = {
        {"folder cannot be made", -1, false, true},
        {"disk full in the header", 100, false, false},
        {"failure on the last event", -2, false, false},
        {"failure on close", -1, true, false},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir_ / "record");
        host.lines.clear();
        RecordSession();
        rec.EndRecording();
        const int64_t size = int64_t(rec.Serialize().size());
        if (c.blockFolder) yxtest::WriteFile(dir_ / "record", "a file where the folder goes");
        platform::SafeFileWriter::SetFaultsForTests(c.failAfter == -2 ? size - 1 : c.failAfter, c.failClose);
        EXPECT_FALSE(rec.WriteFile()) << c.what;
        platform::SafeFileWriter::SetFaultsForTests(-1, false);
        ASSERT_EQ(host.lines.size(), 1u) << c.what;
        EXPECT_EQ(host.lines[0], "游戏录像失败，请检查重新录制!") << c.what;
        std::vector<fs::path> left = FilesUnder(dir_.path());
        if (c.blockFolder) std::erase(left, dir_ / "record");
        EXPECT_TRUE(left.empty()) << c.what << ": " << (left.empty() ? "" : left[0].string());
        fs::remove_all(dir_ / "record");
        // The recording is still there and can be written afterwards.
        EXPECT_TRUE(rec.WriteFile()) << c.what;
    }
}

TEST_F(GameRecorderTest, RecordingStopsTakingEventsAtItsLimitAndStillWrites) {
    rec.SetEventByteLimit(1000);
    Start();
    for (int i = 0; i < 100; ++i) AddFrame(100, uint8_t(i));
    const size_t kept = rec.events().size();
    EXPECT_LT(kept, 10u);
    EXPECT_EQ(host.lines.size(), 1u);
    rec.AddInputEvent(16, 'x', 0);
    EXPECT_EQ(rec.events().size(), kept);
    rec.EndRecording();
    EXPECT_TRUE(rec.WriteFile());
}

// The system refusing memory mid-recording ends the taking as the size limit
// does: one line, a logged error, what was taken kept and written.
TEST_F(GameRecorderTest, RecordingStopsTakingEventsWhenMemoryIsRefusedAndStillWrites) {
    rec.SetStorageLimitForTests(3000);
    Start();
    for (int i = 0; i < 100; ++i) AddFrame(100, uint8_t(i));
    const size_t kept = rec.events().size();
    EXPECT_GT(kept, 5u);
    EXPECT_LT(kept, 100u);
    ASSERT_EQ(host.lines.size(), 1u);
    EXPECT_EQ(host.lines[0], "游戏录像已达到最大长度，之后的内容不再录制");
    EXPECT_NE(Log().find("no memory for more events"), std::string::npos);
    rec.AddInputEvent(16, 'x', 0);
    EXPECT_EQ(rec.events().size(), kept);
    for (size_t i = 0; i < kept; ++i) EXPECT_EQ(rec.events()[i].frameBytes.back(), uint8_t(i)) << i;
    rec.EndRecording();
    ASSERT_TRUE(rec.WriteFile());
    CGameRecorder back;
    back.SetHost(&host);
    ASSERT_TRUE(back.ReadFile(rec.filePath()));
    EXPECT_EQ(back.events().size(), kept);
}

TEST_F(GameRecorderTest, TextDumpListsHeaderAndEventsButNeverTheKey) {
    RecordSession();
    rec.EndRecording();
    EXPECT_EQ(rec.WriteTextLog(), rec.filePath());
    // The dump goes to a new file beside the replay (its folder exists once written).
    ASSERT_TRUE(rec.WriteFile());
    rec.WriteTextLog();
    const std::string text = yxtest::ReadFile(rec.filePath() + ".txt");
    const std::string packed = std::to_string(rec.packedAccountSize());
    EXPECT_EQ(text,
              "版本号:101\nScreenType:3\nFullScreen:1\n压缩后的account大小:" + packed +
                  "\n压缩之前的原始account大小:5000\n总录像记录数:6\n录像的Yx号码:4001\ncluster:电信区\n"
                  "world:demo world\nzone:G1\nkey:略\n"
                  "时序: 3000 帧序: 0 输入操作: type=10 data[0]=0 data[1]=13107300\n"
                  "时序: 3000 帧序: 0 网络操作: HeadLen=16 BodyLen=40 Version=614 包缓存内容略\n"
                  "时序: 3029 帧序: 1 输入操作: type=16 data[0]=97 data[1]=0\n"
                  "时序: 3029 帧序: 1 主玩家移动路径: 略\n"
                  "时序: 3029 帧序: 1 主玩家移动路径: 略\n"
                  "时序: 3058 帧序: 2 网络操作: HeadLen=16 BodyLen=0 Version=0 包缓存内容略\n");
    EXPECT_EQ(host.lines.back(), "游戏录像成功，录像LOG存储为" + rec.filePath() + ".txt");
}

// ---- the staging ring: events pass a small ring the recording thread keeps
// in its cache before they reach the storage ----

// A second recorder taking the same calls straight into its storage (no
// ring), with a host of its own that keeps the same time.
struct PlainTwin {
    explicit PlainTwin(const fs::path& dir, const FakeHost& like) {
        fs::create_directories(dir);
        host.dir = dir.string();
        host.account = like.account;
        host.tick = like.tick;
        rec.SetHost(&host);
        rec.SetStagingForTests(0, 0);
    }
    FakeHost host;
    CGameRecorder rec;
};

// One event of a thread's sequence, taken by a recorder: frames of many
// sizes (some larger than the ring's chunks), input, paths.
void TakeEvent(CGameRecorder& r, NetLink& link, uint32_t thread, uint32_t i) {
    const uint32_t id = thread << 20 | i;
    switch (i % 3) {
    case 0:
        link.headerLength = kMessageHeaderSize;
        link.bodyLength = int((i * 37) % 900);
        link.codecVersion = int(thread);
        std::memcpy(link.receiveArea.data(), &id, 4);
        std::fill(link.receiveArea.begin() + 4, link.receiveArea.begin() + kMessageHeaderSize + link.bodyLength,
                  uint8_t(id));
        r.AddNetEvent(link);
        break;
    case 1: r.AddInputEvent(16, id, i); break;
    default: {
        const int32_t pts[2][2] = {{int32_t(id), 1}, {2, 3}};
        r.AddPathEvent(int32_t(id), pts, 2);
    }
    }
}

// Two threads record in turn (the mutex stands for the one game thread
// that records; events keep the order the threads took it), the file is
// read back while they run, and the recording is stopped and written
// between rounds: no event is lost and every file equals the file of the
// same events recorded without the ring.
TEST_F(GameRecorderTest, EventsFromTwoThreadsWithStopsAndWritesBetweenGiveTheFileOfNoRing) {
    PlainTwin plain(dir_ / "plain", host);
    rec.SetStagingForTests(300, 3);
    std::mutex turn;
    constexpr uint32_t kEach = 1500;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (CGameRecorder* r : {&rec, &plain.rec}) {
            r->SetMode(CGameRecorder::kRecording);
            r->StartRecording();
        }
        auto record = [&](uint32_t thread) {
            NetLink link(LinkRole::kClient);
            for (uint32_t i = 0; i < kEach; ++i) {
                std::lock_guard<std::mutex> lock(turn);
                TakeEvent(rec, link, thread, i);
                TakeEvent(plain.rec, link, thread, i);
                host.tick += 3;
                plain.host.tick += 3;
                if (i % 50 == 0) {
                    rec.Tick(16);
                    plain.rec.Tick(16);
                }
                if (thread == 1 && i % 400 == 200) {
                    ASSERT_EQ(rec.EventCount(), plain.rec.EventCount());
                    ASSERT_EQ(rec.Serialize(), plain.rec.Serialize());
                }
            }
        };
        std::thread a(record, 0), b(record, 1);
        a.join();
        b.join();
        rec.EndRecording();
        plain.rec.EndRecording();
        ASSERT_TRUE(rec.WriteFile());
        ASSERT_TRUE(plain.rec.WriteFile());
        const std::string written = yxtest::ReadFile(rec.filePath());
        ASSERT_EQ(rec.EventCount(), 2 * kEach);
        EXPECT_EQ(written, yxtest::ReadFile(plain.rec.filePath()));
        // Each thread's events, in its own order.
        uint32_t next[2] = {0, 0};
        for (const ReplayEvent e : rec.events()) {
            uint32_t id = 0;
            if (e.type == ReplayEvent::kNetFrame) std::memcpy(&id, e.frameBytes.data(), 4);
            if (e.type == ReplayEvent::kInput) id = e.data0;
            if (e.type == ReplayEvent::kPath) id = bytes::LoadLe32(e.path.data());
            ASSERT_LT(id >> 20, 2u);
            ASSERT_EQ(id & 0xFFFFF, next[id >> 20]++);
        }
        EXPECT_EQ(next[0], kEach);
        EXPECT_EQ(next[1], kEach);
    }
}

// The size limit and refused memory reached with events still in the ring:
// the same events kept, the same one line, a file equal to the one recorded
// without the ring.
TEST_F(GameRecorderTest, TheLimitAndRefusedMemoryWithEventsInTheRingKeepWhatNoRingKeeps) {
    struct Case {
        const char* what;
        bool refuse;
    };
    for (const Case c : {Case{"size limit", false}, Case{"memory refused", true}}) {
        SCOPED_TRACE(c.what);
        CGameRecorder ringed;
        FakeHost ringHost;
        ringHost.dir = (dir_ / c.what / "ring").string();
        ringHost.account = host.account;
        fs::create_directories(ringHost.dir);
        ringed.SetHost(&ringHost);
        ringed.SetStagingForTests(1024, 4);
        PlainTwin plain(dir_ / c.what / "plain", host);
        for (CGameRecorder* r : {&ringed, &plain.rec}) {
            if (c.refuse) r->SetStorageLimitForTests(30000);
            else r->SetEventByteLimit(30000);
            r->SetMode(CGameRecorder::kRecording);
            r->StartRecording();
        }
        NetLink link(LinkRole::kClient);
        for (uint32_t i = 0; i < 400; ++i) {
            TakeEvent(ringed, link, 0, i);
            TakeEvent(plain.rec, link, 0, i);
        }
        EXPECT_EQ(ringHost.lines, std::vector<std::string>{"游戏录像已达到最大长度，之后的内容不再录制"});
        EXPECT_EQ(plain.host.lines, ringHost.lines);
        const size_t kept = ringed.EventCount();
        EXPECT_GT(kept, 50u);
        EXPECT_LT(kept, 400u);
        EXPECT_EQ(kept, plain.rec.EventCount());
        ringed.EndRecording();
        plain.rec.EndRecording();
        ASSERT_TRUE(ringed.WriteFile());
        ASSERT_TRUE(plain.rec.WriteFile());
        EXPECT_EQ(yxtest::ReadFile(ringed.filePath()), yxtest::ReadFile(plain.rec.filePath()));
    }
}

class PlaybackTest : public GameRecorderTest {
protected:
    // Loads the recorded session into a player and begins it.
    void Load() {
        RecordSession();
        const std::vector<uint8_t> bytes = rec.Serialize();
        player.SetHost(&ph);
        ASSERT_TRUE(player.ReadBytes(bytes.data(), bytes.size()));
        player.SetMode(CGameRecorder::kPlayback);
        player.BeginPlayback();
    }
    // Frames handed to a link this frame (ids of their bodies' first byte).
    int DueFrames() {
        NetLink link(LinkRole::kClient);
        int n = 0;
        while (player.NextNetMessage(link)) {
            EXPECT_EQ(link.headerLength + link.bodyLength, int(link.headerLength + link.bodyLength));
            ++n;
        }
        return n;
    }
    PlaybackHost ph;
    CGameRecorder player;
};

TEST_F(PlaybackTest, EventsPlayWhenThePlaybackTimePassesThem) {
    Load();
    EXPECT_EQ(ph.calls, std::vector<std::string>{"begin 4001"});
    EXPECT_TRUE(player.IsPlaying());
    // 3000 ms exactly: an event whose tick equals the time waits.
    player.Tick(3000);
    EXPECT_EQ(DueFrames(), 0);
    EXPECT_EQ(ph.calls.size(), 1u);
    player.Tick(1);
    EXPECT_EQ(ph.calls.back(), "input 10 0");
    EXPECT_EQ(DueFrames(), 1);
    // Frames due in a frame whose pump did not run are gone the next frame.
    player.Tick(29);
    EXPECT_EQ(DueFrames(), 0);
    EXPECT_EQ(ph.calls, (std::vector<std::string>{"begin 4001", "cursor Click 350", "input 10 0", "input 16 97", "path 7", "path 8"}));
    player.Tick(29);
    EXPECT_EQ(DueFrames(), 1);
    // The last event played: the playback ends and can begin again.
    EXPECT_EQ(ph.calls.back(), "end");
    EXPECT_FALSE(player.IsPlaying());
    player.BeginPlayback();
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_EQ(player.cursor(), 0);
}

TEST_F(PlaybackTest, FramesCarryTheirRecordedCodecVersion) {
    Load();
    player.Tick(3001);
    NetLink link(LinkRole::kClient);
    ASSERT_TRUE(player.NextNetMessage(link));
    EXPECT_EQ(link.codecVersion, 614);
    EXPECT_EQ(link.bodyLength, 40);
    EXPECT_EQ(link.receiveArea[17], 0xAB);
}

TEST_F(PlaybackTest, SpeedPauseAndStop) {
    Load();
    player.SlowDown();
    EXPECT_EQ(player.GetSpeed(), 1);
    player.SpeedUp();
    player.SpeedUp();
    EXPECT_EQ(player.GetSpeed(), 2);
    player.SlowDown();
    EXPECT_EQ(player.GetSpeed(), 1);
    // Paused: the time stands.
    player.Pause();
    player.Tick(5000);
    EXPECT_EQ(ph.calls.size(), 1u);
    player.Resume();
    player.Tick(3001);
    EXPECT_EQ(ph.calls.back(), "input 10 0");
    // A stop asked for between frames happens at the next frame.
    player.RequestEndPlayback();
    EXPECT_TRUE(player.IsPlaying());
    player.Tick(29);
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(ph.calls.back(), "end");
    // Nothing changes speed without a playback.
    player.SpeedUp();
    EXPECT_EQ(player.GetSpeed(), 1);
}

// The recording seeded its generators where its time line starts (3000 ms);
// its playback seeds them at its beginning and again when it gets there.
TEST_F(PlaybackTest, ThePlaybackSeedsAgainWhereTheRecordingStarted) {
    struct SeedCount : PlaybackHost {
        int seeds = 0;
        void SeedGenerators(uint32_t seed) override {
            ++seeds;
            PlaybackHost::SeedGenerators(seed);
        }
    } counting;
    RecordSession();
    rec.EndRecording();
    const std::vector<uint8_t> bytes = rec.Serialize();
    player.SetHost(&counting);
    ASSERT_TRUE(player.ReadBytes(bytes.data(), bytes.size()));
    player.SetMode(CGameRecorder::kPlayback);
    player.BeginPlayback();
    EXPECT_EQ(counting.seeds, 1);
    player.Tick(3000);
    EXPECT_EQ(counting.seeds, 1);
    YxRand();
    player.Tick(29);
    EXPECT_EQ(counting.seeds, 2);
    const int first = YxRand();
    SetFixedSeeding(true);
    YxSrand(kSessionSeed);
    EXPECT_EQ(YxRand(), first);
    player.Tick(29);
    EXPECT_EQ(counting.seeds, 2);
    player.EndPlayback();
    player.SetHost(nullptr);
    SetFixedSeeding(false);
}

// The cursor shown when the recording started is shown again, at its place
// in its cycle, where the playback reaches the start of the time line: from
// the trailer after the events, or from the header of a version-102 replay;
// a replay with neither leaves the cursor alone.
TEST_F(PlaybackTest, TheRecordedCursorReturnsWhereTheTimeLineStarts) {
    RecordSession();
    rec.EndRecording();
    const std::vector<uint8_t> current = rec.Serialize();
    const size_t trailer = current.size() - CGameRecorder::kCursorTrailerSize;
    std::vector<uint8_t> bare(current.begin(), current.begin() + static_cast<std::ptrdiff_t>(trailer));
    // Version 102: the cursor's 36 bytes at the end of a 188-byte header.
    std::vector<uint8_t> v102 = bare;
    bytes::StoreLe32(v102.data(), 102);
    v102.insert(v102.begin() + CGameRecorder::kHeaderSize, current.begin() + static_cast<std::ptrdiff_t>(trailer + 4), current.end());
    struct Case {
        const char* what;
        const std::vector<uint8_t>& bytes;
        int32_t version;
        std::vector<std::string> calls;  // after the frame that reaches 3000 ms
    } cases[] = {
        {"version 101 with the trailer", current, 101, {"begin 4001", "cursor Click 350", "input 10 0"}},
        {"version 102", v102, 102, {"begin 4001", "cursor Click 350", "input 10 0"}},
        {"version 101 without a trailer", bare, 101, {"begin 4001", "input 10 0"}},
    };
    for (const Case& c : cases) {
        PlaybackHost host2;
        CGameRecorder p;
        p.SetHost(&host2);
        ASSERT_TRUE(p.ReadBytes(c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_EQ(p.version(), c.version) << c.what;
        EXPECT_EQ(p.events().size(), 6u) << c.what;
        EXPECT_EQ(p.ExtractAccountBytes(), host.account) << c.what;
        p.SetMode(CGameRecorder::kPlayback);
        p.BeginPlayback();
        p.Tick(3000);
        EXPECT_EQ(host2.calls, std::vector<std::string>{"begin 4001"}) << c.what;
        p.Tick(29);
        EXPECT_EQ(host2.calls, c.calls) << c.what;
        // Once only: later frames take no cursor.
        p.Tick(29);
        EXPECT_EQ(std::count(host2.calls.begin(), host2.calls.end(), "cursor Click 350"), c.calls.size() == 3 ? 1 : 0);
        p.EndPlayback();
    }
    SetFixedSeeding(false);
    // A recording with no cursor shown writes an empty name: nothing is restored.
    host.cursor.clear();
    RecordSession();
    EXPECT_STREQ(rec.GetStartCursor(), "");
    EXPECT_EQ(rec.GetStartCursorPhaseMs(), 0u);
}

TEST_F(PlaybackTest, AnEmptyRecordingEndsAtTheFirstFrame) {
    Start();
    rec.EndRecording();
    const std::vector<uint8_t> bytes = rec.Serialize();
    player.SetHost(&ph);
    ASSERT_TRUE(player.ReadBytes(bytes.data(), bytes.size()));
    player.SetMode(CGameRecorder::kPlayback);
    player.BeginPlayback();
    player.Tick(29);
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(ph.calls.back(), "end");
}

// Generators that shape the picture start from one seed when a recording
// starts and when its playback begins, and clock seeds are fixed meanwhile.
TEST_F(PlaybackTest, RecordingAndPlaybackSeedTheGeneratorsAlike) {
    auto draws = [] {
        std::vector<int> v;
        for (int i = 0; i < 4; ++i) v.push_back(YxRand());
        for (int i = 0; i < 4; ++i) v.push_back(World().Rand());
        return v;
    };
    YxSrand(77);
    rec.SetMode(CGameRecorder::kRecording);
    rec.StartRecording();
    const std::vector<int> live = draws();
    EXPECT_TRUE(FixedSeeding());
    EXPECT_EQ(ClockSeed(12345), kSessionSeed);
    for (int i = 0; i < 3; ++i) YxRand();  // the session draws on
    rec.EndRecording();
    EXPECT_FALSE(FixedSeeding());
    EXPECT_EQ(ClockSeed(12345), 12345u);

    YxSrand(99);
    const std::vector<uint8_t> bytes = rec.Serialize();
    player.SetHost(&ph);
    ASSERT_TRUE(player.ReadBytes(bytes.data(), bytes.size()));
    player.SetMode(CGameRecorder::kPlayback);
    player.BeginPlayback();
    EXPECT_EQ(draws(), live);
    EXPECT_TRUE(FixedSeeding());
    player.EndPlayback();
    EXPECT_FALSE(FixedSeeding());
}

TEST_F(PlaybackTest, TheEndNoticeComesBeforeTheGameIsLeft) {
    Load();
    std::vector<std::string> order;
    player.SetPlaybackEndNotice([&] { order.push_back("notice:" + std::to_string(ph.calls.size())); });
    player.RequestEndPlayback();
    player.Tick(29);
    ASSERT_EQ(order.size(), 1u);
    EXPECT_EQ(ph.calls.back(), "end");
    // The notice ran before the session's end was asked for.
    EXPECT_EQ(order[0], "notice:" + std::to_string(ph.calls.size() - 1));
    EXPECT_FALSE(player.IsPlaying());
}

// A recording made through a small ring (frames larger than its chunks
// among them) plays back exactly as the same recording made without one.
TEST_F(PlaybackTest, ARecordingMadeThroughTheRingPlaysAsOneMadeWithout) {
    PlainTwin plain(dir_ / "plain", host);
    rec.SetStagingForTests(256, 2);
    for (CGameRecorder* r : {&rec, &plain.rec}) {
        r->SetMode(CGameRecorder::kRecording);
        r->StartRecording();
    }
    NetLink link(LinkRole::kClient);
    for (uint32_t i = 0; i < 600; ++i) {
        TakeEvent(rec, link, 0, i);
        TakeEvent(plain.rec, link, 0, i);
        host.tick += 7;
        plain.host.tick += 7;
    }
    rec.EndRecording();
    plain.rec.EndRecording();
    auto play = [](const std::vector<uint8_t>& bytes) {
        PlaybackHost h;
        CGameRecorder p;
        p.SetHost(&h);
        EXPECT_TRUE(p.ReadBytes(bytes.data(), bytes.size()));
        p.SetMode(CGameRecorder::kPlayback);
        p.BeginPlayback();
        NetLink to(LinkRole::kClient);
        while (p.IsPlaying()) {
            p.Tick(29);
            while (p.NextNetMessage(to)) {
                h.calls.push_back("frame " + std::to_string(to.bodyLength) + " " + std::to_string(to.codecVersion) +
                                  " " + std::to_string(to.receiveArea[0]) + " " +
                                  std::to_string(to.receiveArea[size_t(to.headerLength + to.bodyLength) - 1]));
            }
        }
        return h.calls;
    };
    const std::vector<std::string> ringed = play(rec.Serialize());
    EXPECT_EQ(ringed.size(), 1u + 1u + 400u + 200u + 1u);  // begin, the cursor, inputs and frames, paths, end
    EXPECT_EQ(ringed, play(plain.rec.Serialize()));
}

// Without a main player a recorded path is skipped; the running client's
// host says so by its answer.
TEST(RecorderHostTest, APathWithoutAMainPlayerIsSkipped) {
    RecorderHost host;
    std::array<uint8_t, 255> record{};
    record[4] = 99;
    EXPECT_FALSE(host.ApplyPath(record.data()));
    int x = 0, y = 0;
    float facing = 0;
    EXPECT_FALSE(host.MainPlayerPose(x, y, facing));
}

// A file may put events at any tick up to 2^32 ms: big steps stop the
// playback clock at its top instead of overflowing it.
TEST_F(PlaybackTest, ThePlaybackClockStopsAtItsTop) {
    rec.SetMode(CGameRecorder::kRecording);
    rec.StartRecording();
    host.tick += 4000000000u;
    rec.AddInputEvent(0, 7, 0);
    const std::vector<uint8_t> bytes = rec.Serialize();
    player.SetHost(&ph);
    ASSERT_TRUE(player.ReadBytes(bytes.data(), bytes.size()));
    ASSERT_GT(player.events()[0].tick, uint32_t(INT32_MAX));
    player.SetMode(CGameRecorder::kPlayback);
    player.BeginPlayback();
    for (int i = 0; i < 3; ++i) player.Tick(2000000000u);
    EXPECT_EQ(player.clock(), INT32_MAX);
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_EQ(player.cursor(), 0);
}

}  // namespace
