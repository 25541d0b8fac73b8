#pragma once
// Message boxes. Texts are GBK. In headless runs and tests (YX_HEADLESS set,
// or no video device) the box is logged to stderr and the default answer is
// returned at once, so nothing ever blocks.
//
// Threads: main-thread only for boxes shown on screen; the headless path
// may be taken from any thread.
namespace platform {

enum : unsigned {
    kMbOk = 0x0,
    kMbOkCancel = 0x1,
    kMbYesNo = 0x4,
    kMbIconError = 0x10,
};
enum : int { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

int ShowMessageBox(const char* textGbk, const char* captionGbk, unsigned flags);

// A headless run or a test (YX_HEADLESS, an offscreen or dummy video driver,
// or no display): boxes answer by themselves, and nothing that acts on the
// machine itself (reboot, power off) may be done.
bool IsHeadless();

// Every box shown in this process, for tests ("caption|text", GBK).
int MessageBoxCount();
const char* LastMessageBox();

}  // namespace platform
