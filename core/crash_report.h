#pragma once
// The crash report: a block describing the program, prepared at start, that
// the crash handler completes with the fault, writes to a file opened at
// start and hands to the reporter program `crashwen` ("/buginfo:<file>:<pid>").
// The block's layout is the interface between the two programs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
struct CrashInfo;
}

// Block layout, little-endian. Texts are UTF-16LE; addresses are 64-bit.
namespace crashblock {
constexpr size_t kSize = 0;             // u32 size of the whole block
constexpr size_t kStackBase = 8;        // i64 faulting thread's stack top (overflow only)
constexpr size_t kStackLimit = 16;      // i64 its lowest address (overflow only)
constexpr size_t kProcessId = 24;       // i32
constexpr size_t kBuilderThread = 28;   // i32 thread that built the block
constexpr size_t kFaultThread = 32;     // i32
constexpr size_t kUserId = 36;          // i32
constexpr size_t kExtra = 40;           // i32
constexpr size_t kLanguage = 44;        // i32
constexpr size_t kSignal = 48;          // i32
constexpr size_t kSignalCode = 52;      // i32
constexpr size_t kFaultAddress = 56;    // i64 the address touched
constexpr size_t kInstruction = 64;     // i64 the faulting instruction
constexpr size_t kStackPointer = 72;    // i64
constexpr size_t kStackOverflow = 80;   // i32 1 for a stack overflow
constexpr size_t kModulePath = 88;      // 260 UTF-16 units, for a given fault address
constexpr size_t kModuleOffset = 608;   // u32; 1 when no address was given
constexpr size_t kUserName = 612;       // 60 UTF-16 units, the 60th always 0
constexpr size_t kUserNameUnits = 60;
constexpr size_t kStringOffsets = 732;  // 5 x u32, from the block start
constexpr size_t kMajor = 752;          // u16
constexpr size_t kMinor = 754;          // u16
constexpr size_t kBuild = 756;          // u32
constexpr size_t kFlag1 = 760;          // u8
constexpr size_t kFlag2 = 761;          // u8
constexpr size_t kKind = 764;           // u32 0: unhandled fault
constexpr size_t kFixedSize = 768;      // strings follow, each with its terminator
}  // namespace crashblock

// Product id, display name, program path given, process file name, program
// path read by the builder.
constexpr int kCrashStringCount = 5;

// Builds the block (texts are UTF-8 or GBK names; they are stored as UTF-16LE).
bool CreateCrashReportBlock(const char* productId, const char* displayName, const char* programPath,
                            const char* processFileName, uint16_t major, uint16_t minor, uint32_t build,
                            bool flag1, bool flag2, int language, int extra, intptr_t faultAddress);

// The client's registration: "YxWq", "YxStarwick", the program path,
// "yxwq.exe" and the parts of the version word; opens the block file in
// `folder` (the program folder when empty), where `crashwen` is looked for,
// and installs the crash handler.
bool RegisterCrashReport(uint32_t versionWord, const std::string& folder = "");

// The logged-in user: the id and up to 59 characters of the name (GBK).
void SetCrashReportUser(int userId, const char* name);

// Completes the block with a fault (what the handler does at a crash).
void FillCrashReport(const platform::CrashInfo& info, int kind);

// The prepared block (tests), and the file the handler writes it to.
const std::vector<uint8_t>& CrashReportBlock();
std::string CrashReportFilePath();

// The reporter's and the client's shared reading of a block.
struct CrashBlockView {
    uint32_t size = 0;
    int processId = 0;
    int faultThread = 0;
    int userId = 0;
    int signal = 0;
    int signalCode = 0;
    uint64_t faultAddress = 0;
    uint64_t instruction = 0;
    uint64_t stackPointer = 0;
    uint64_t stackBase = 0;
    uint64_t stackLimit = 0;
    bool stackOverflow = false;
    int major = 0;
    int minor = 0;
    uint32_t build = 0;
    std::string userName;                       // UTF-8
    std::string strings[kCrashStringCount];     // UTF-8
};
bool ReadCrashBlock(const std::vector<uint8_t>& block, CrashBlockView* out);

// UTF-8 <-> UTF-16LE bytes (units, no terminator). Bad UTF-8 bytes become U+FFFD.
std::u16string Utf8ToUtf16(const std::string& utf8);
std::string Utf16ToUtf8(const std::u16string& u16);
