/*
 * Prepares a crash report block in memory while the program is healthy, and completes, saves and
 * hands it over when it crashes. RegisterCrashReport builds the block, opens the file, lays out
 * the reporter's arguments and installs OnCrash last; SetCrashReportUser may then add the user. At
 * a crash OnCrash patches the fault into the block in place, writes the file and starts the
 * reporter. One process-wide CrashState links these steps. ReadCrashBlock is the reverse
 * direction, checking a block and turning its texts into UTF-8.
 */
#include "core/crash_report.h"

#include <atomic>
#include <cstring>

#include "core/byte_reader.h"
#include "core/log.h"
#include "platform/crash_handler.h"
#include "platform/gbk.h"
#include "platform/process.h"

namespace {

constexpr int kCrashwenWaitMs = 30000;  // a hung reporter must not keep a dead client around

// Everything the handler touches is prepared beforehand: it may not allocate.
struct CrashState {
    std::vector<uint8_t> block;
    // Stays negative until a report file is open.
    int fd = -1;
    std::string filePath;
    std::string reporterPath;
    std::string reporterArg0 = "crashwen";
    std::string reporterArg1;
    // Points into the buffers of reporterArg0 and reporterArg1, so it must be set again whenever
    // one of those strings changes.
    char* argv[3] = {nullptr, nullptr, nullptr};
};

CrashState& State() {
    // Built on the first call, which registration makes before it installs the handler, so the
    // handler does not have to construct it.
    static CrashState s;
    return s;
}

// Neither this nor Put64 checks bounds: the caller must know that the block reaches past at.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { bytes::StoreLe32(b.data() + at, v); }
void Put64(std::vector<uint8_t>& b, size_t at, uint64_t v) { bytes::StoreLe64(b.data() + at, v); }

// Writes no terminator; it relies on the bytes after the text being zero already.
void PutUnits(std::vector<uint8_t>& b, size_t at, const std::u16string& s, size_t maxUnits) {
    size_t n = s.size() < maxUnits ? s.size() : maxUnits;
    for (size_t i = 0; i < n; ++i) bytes::StoreLe16(b.data() + at + 2 * i, s[i]);
}

// Names come as GBK (log-in names) or UTF-8 (paths); valid UTF-8 is taken as it is.
std::u16string TextToUtf16(const char* text) {
    if (!text) return {};
    std::string s(text);
    std::u16string u = Utf8ToUtf16(s);
    // A replacement character is the sign that the text was not UTF-8. The GBK bytes C4 E3 look
    // like a two-byte lead, but E3 is no continuation byte, so the text is decoded again as GBK.
    // GBK bytes that happen to form valid UTF-8 stay read as UTF-8.
    if (u.find(u'\uFFFD') != std::u16string::npos) u = Utf8ToUtf16(platform::GbkToUtf8(s));
    return u;
}

void OnCrash(const platform::CrashInfo& info, void*) {
    CrashState& s = State();
    // The order matters: the fault must be in the block before the file is written, and the file
    // must be written before the reporter that is given its name starts.
    FillCrashReport(info, 0);
    platform::RewriteCrashFile(s.fd, s.block.data(), s.block.size());
    if (!s.reporterPath.empty()) platform::SpawnAndWait(s.reporterPath.c_str(), s.argv, kCrashwenWaitMs);
}

}  // namespace

// Decodes one sequence at a time. A bad lead byte or a broken sequence yields one U+FFFD and moves
// on a single byte, so decoding picks up again at the next valid lead byte.
std::u16string Utf8ToUtf16(const std::string& in) {
    std::u16string out;
    size_t i = 0;
    while (i < in.size()) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        char32_t cp;
        size_t len;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            len = 4;
        } else {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        // A sequence cut off by the end of the text fails here, before the loop could read past
        // it.
        bool ok = i + len <= in.size();
        for (size_t k = 1; ok && k < len; ++k) {
            unsigned char t = static_cast<unsigned char>(in[i + k]);
            if ((t & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (t & 0x3F);
        }
        // Surrogate values and values above U+10FFFF are not characters, even when the byte
        // pattern is well formed.
        if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // Splits the 20 bits left into two halves: U+1F600 leaves 0xF600, giving 0xD83D and
            // 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

std::string Utf16ToUtf8(const std::u16string& in) {
    std::string out;
    for (size_t i = 0; i < in.size(); ++i) {
        char32_t cp = in[i];
        // Joins a high and a low surrogate: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
        // 0x1F600. The extra ++i skips the second unit; a surrogate without its partner becomes
        // U+FFFD.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// Builds a new block aside and puts it in the shared state only when complete. The size is
// computed first, since the texts follow the fixed part one after another.
bool CreateCrashReportBlock(const char* productId, const char* displayName, const char* programPath,
                            const char* processFileName, uint16_t major, uint16_t minor, uint32_t build,
                            bool flag1, bool flag2, int language, int extra, intptr_t faultAddress) {
    using namespace crashblock;
    const std::u16string strings[kCrashStringCount] = {
        TextToUtf16(productId), TextToUtf16(displayName), TextToUtf16(programPath), TextToUtf16(processFileName),
        Utf8ToUtf16(platform::ProgramPath())};
    size_t size = kFixedSize;
    // Two bytes for each unit and two for the terminator.
    for (const std::u16string& s : strings) size += 2 * s.size() + 2;
    // The zero fill supplies the string terminators and the value of fields not set below.
    std::vector<uint8_t> b(size, 0);
    Put32(b, kSize, static_cast<uint32_t>(size));
    Put32(b, kProcessId, static_cast<uint32_t>(platform::ProcessId()));
    Put32(b, kBuilderThread, static_cast<uint32_t>(platform::CurrentThreadId()));
    Put32(b, kExtra, static_cast<uint32_t>(extra));
    Put32(b, kLanguage, static_cast<uint32_t>(language));
    bytes::StoreLe16(b.data() + kMajor, major);
    bytes::StoreLe16(b.data() + kMinor, minor);
    Put32(b, kBuild, build);
    b[kFlag1] = flag1 ? 1 : 0;
    b[kFlag2] = flag2 ? 1 : 0;
    // The module and offset of a given address are filled in by the reporter,
    // which can read the crashed process's maps.
    if (faultAddress == 0) Put32(b, kModuleOffset, 1);
    size_t at = kFixedSize;
    for (int i = 0; i < kCrashStringCount; ++i) {
        // The first text starts at 768; "YxWq" takes 4 * 2 + 2 = 10 bytes, so the next one starts
        // at 778.
        Put32(b, kStringOffsets + 4 * static_cast<size_t>(i), static_cast<uint32_t>(at));
        PutUnits(b, at, strings[i], strings[i].size());
        at += 2 * strings[i].size() + 2;
    }
    CrashState& s = State();
    // Keep a user set before a rebuild.
    if (s.block.size() >= kFixedSize) {
        // Both fields lie in the fixed part, at the same offsets in the old and the new block, so
        // raw bytes can be copied.
        std::memcpy(b.data() + kUserId, s.block.data() + kUserId, 4);
        std::memcpy(b.data() + kUserName, s.block.data() + kUserName, 2 * kUserNameUnits);
    }
    s.block = std::move(b);
    return true;
}

// May be called again: the block is rebuilt and the earlier file closed. A report file that cannot
// be opened is only logged; the result is false only when the handler cannot be installed.
bool RegisterCrashReport(uint32_t version, const std::string& folder) {
    const std::string programPath = platform::ProgramPath();
    // The version word holds one part in each byte: 0x01020304 gives major 1, minor 2 and build 3
    // * 1000 + 4 = 3004.
    CreateCrashReportBlock("YxWq", "YxStarwick", programPath.c_str(), "yxwq.exe",
                           static_cast<uint16_t>(version >> 24), static_cast<uint16_t>((version >> 16) & 255),
                           ((version >> 8) & 255) * 1000 + (version & 255), true, true, 2052, 0, 0);
    CrashState& s = State();
    const std::string dir = folder.empty() ? platform::ProgramFolder() : folder;
    platform::CloseCrashFile(s.fd);
    s.filePath = dir + "/crashinfo.bin";
    s.fd = platform::OpenCrashFile(s.filePath.c_str());
    if (s.fd < 0) LogError("Cannot open crash report file %s", s.filePath.c_str());
    s.reporterPath = dir + "/crashwen";
    s.reporterArg1 = "/buginfo:" + s.filePath + ":" + std::to_string(platform::ProcessId());
    // Taken only after both strings have their final text, because assigning to a string may move
    // its buffer.
    s.argv[0] = s.reporterArg0.data();
    s.argv[1] = s.reporterArg1.data();
    s.argv[2] = nullptr;
    // Last, so that a crash right after this finds the block, the file and the arguments ready.
    if (!platform::InstallCrashHandler(OnCrash, nullptr)) {
        LogError("Cannot install the crash handler");
        return false;
    }
    return true;
}

void SetCrashReportUser(int userId, const char* name) {
    using namespace crashblock;
    CrashState& s = State();
    // Without a block there is nowhere to keep the user, so a call before the first build has no
    // effect.
    if (s.block.size() < kFixedSize) return;
    Put32(s.block, kUserId, static_cast<uint32_t>(userId));
    // The id is already stored here; a null or empty name leaves the earlier name in place.
    if (!name || !*name) return;
    std::u16string u = TextToUtf16(name);
    // Clears the whole field, or the end of a longer earlier name would remain behind a shorter
    // one.
    std::memset(s.block.data() + kUserName, 0, 2 * kUserNameUnits);
    PutUnits(s.block, kUserName, u, kUserNameUnits - 1);
}

// Overwrites fixed fields only and never resizes the block, so it allocates nothing and can run
// inside the crash handler.
void FillCrashReport(const platform::CrashInfo& info, int kind) {
    using namespace crashblock;
    std::vector<uint8_t>& b = State().block;
    if (b.size() < kFixedSize) return;
    Put32(b, kFaultThread, static_cast<uint32_t>(info.threadId));
    Put32(b, kSignal, static_cast<uint32_t>(info.signal));
    Put32(b, kSignalCode, static_cast<uint32_t>(info.code));
    Put64(b, kFaultAddress, info.faultAddress);
    Put64(b, kInstruction, info.instruction);
    Put64(b, kStackPointer, info.stackPointer);
    Put32(b, kStackOverflow, info.stackOverflow ? 1 : 0);
    // Without an overflow the two bounds keep what they held, which is zero in a newly built
    // block.
    if (info.stackOverflow) {
        Put64(b, kStackBase, info.stackHigh);
        Put64(b, kStackLimit, info.stackLow);
    }
    Put32(b, kKind, static_cast<uint32_t>(kind));
}

// Gives the live block, not a copy: later fills and rebuilds show through the reference.
const std::vector<uint8_t>& CrashReportBlock() { return State().block; }
std::string CrashReportFilePath() { return State().filePath; }

// Fills a local view and assigns it to *out only at the end, so a rejected block leaves *out
// untouched.
bool ReadCrashBlock(const std::vector<uint8_t>& block, CrashBlockView* out) {
    using namespace crashblock;
    if (!out || block.size() < kFixedSize) return false;
    const uint8_t* p = block.data();
    CrashBlockView v;
    v.size = bytes::LoadLe32(p + kSize);
    // The stored size must match the bytes given, which rejects a truncated or extended block.
    if (v.size != block.size()) return false;
    v.processId = bytes::LoadLeI32(p + kProcessId);
    v.faultThread = bytes::LoadLeI32(p + kFaultThread);
    v.userId = bytes::LoadLeI32(p + kUserId);
    v.signal = bytes::LoadLeI32(p + kSignal);
    v.signalCode = bytes::LoadLeI32(p + kSignalCode);
    v.faultAddress = bytes::LoadLe64(p + kFaultAddress);
    v.instruction = bytes::LoadLe64(p + kInstruction);
    v.stackPointer = bytes::LoadLe64(p + kStackPointer);
    v.stackBase = bytes::LoadLe64(p + kStackBase);
    v.stackLimit = bytes::LoadLe64(p + kStackLimit);
    v.stackOverflow = bytes::LoadLe32(p + kStackOverflow) != 0;
    v.major = bytes::LoadLe16(p + kMajor);
    v.minor = bytes::LoadLe16(p + kMinor);
    v.build = bytes::LoadLe32(p + kBuild);
    std::u16string name;
    // Stops at the first zero unit, or after 60 units when the field has none.
    for (size_t i = 0; i < kUserNameUnits; ++i) {
        char16_t c = bytes::LoadLe16(p + kUserName + 2 * i);
        if (!c) break;
        name.push_back(c);
    }
    v.userName = Utf16ToUtf8(name);
    for (int i = 0; i < kCrashStringCount; ++i) {
        size_t at = bytes::LoadLe32(p + kStringOffsets + 4 * static_cast<size_t>(i));
        // A text must start behind the fixed part and inside the block.
        if (at < kFixedSize || at >= block.size()) return false;
        std::u16string s;
        // Needs two bytes for each unit, so a text without a terminator ends at the block's end.
        for (; at + 1 < block.size(); at += 2) {
            char16_t c = bytes::LoadLe16(p + at);
            if (!c) break;
            s.push_back(c);
        }
        v.strings[i] = Utf16ToUtf8(s);
    }
    *out = std::move(v);
    return true;
}
