/*
 * Runs the replay player's panel, a shaped window whose buttons, title and tool tips are drawn
 * into one frame. Run takes the instance lock, builds the panel and calls Turn until ended_ is
 * set. Loading a file or pressing play only sets startPending_; the next Turn then enters
 * RunPlayback, which holds control until the client returns. Meanwhile the loop companion calls
 * ServicePanel, so the panel still answers. Changes set dirty_, and Paint redraws the whole frame.
 */
#include "app/wqplayer/replay_player_wnd.h"

#include <cstdlib>
#include <iterator>
#include <unistd.h>

#include "app/client_run.h"
#include "app/game_loop.h"
#include "core/log.h"
#include "net/game_recorder.h"
#include "platform/desktop_entry.h"
#include "platform/file_chooser.h"
#include "platform/fs.h"
#include "platform/gbk.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/window_paint.h"
#include "platform/winmsg.h"

namespace {

// The Chinese texts are used as GBK bytes, both by the panel's font and by the GbkToUtf8 calls
// below, so the encoding of these literals matters.
constexpr const char* kPlayerTitle = "《YxStarwick》录像播放器";

// The eight buttons: id, tool tip, the normal, hover, pressed and disabled
// faces, and the place in the panel.
struct ButtonRow {
    int id;
    const char* tip;
    int bitmaps[4];
    int x, y;
};
constexpr ButtonRow kButtons[] = {
    {CReplayPlayerWnd::kStop, "停止", {127, 126, 125, 128}, 223, 43},
    {CReplayPlayerWnd::kPlay, "播放", {114, 113, 112, 115}, 246, 43},
    {CReplayPlayerWnd::kPause, "暂停", {131, 130, 129, 124}, 269, 43},
    {CReplayPlayerWnd::kFaster, "加速", {119, 118, 117, 120}, 292, 43},
    {CReplayPlayerWnd::kSlower, "减速", {123, 122, 121, 116}, 315, 43},
    {CReplayPlayerWnd::kOpen, "打开", {110, 109, 108, 111}, 338, 43},
    {CReplayPlayerWnd::kMinimize, "最小化", {139, 138, 137, 141}, 325, 10},
    {CReplayPlayerWnd::kClose, "关闭", {135, 134, 133, 132}, 347, 10},
};
// Before its bitmaps size it, a button is the size of its faces.
constexpr int kButtonWidth = 23, kButtonHeight = 20;

constexpr uint32_t kTitleColour = 0xFFFFFFFFu;
constexpr uint32_t kTipPaper = 0xFFFFFFE1u;
constexpr uint32_t kTipInk = 0xFF000000u;

}  // namespace

// Covers x 88 to 217, which ends short of the first button at 223.
const PanelRect CReplayPlayerWnd::kTitleRect{88, 43, 130, 20};

// One button's window as CMyButton sees it: a rectangle of the panel.
class PanelButton : public IButtonWindow {
public:
    // Keeps references to the panel's skin, window and dirty flag, so a button must not outlive
    // them.
    PanelButton(PlayerSkin& skin, platform::Window& panel, bool& dirty, PanelRect rect)
        : skin_(skin), panel_(panel), dirty_(dirty), rect_(rect) {}
    bool LoadBitmap(int id, int* width, int* height) override {
        const BmpPicture* p = skin_.Bitmap(id);
        if (!p) return false;
        *width = p->width;
        *height = p->height;
        return true;
    }
    void Invalidate() override { dirty_ = true; }
    // Answers in screen coordinates, while rect_ and MoveTo use panel coordinates. With the panel
    // at (100, 50), the stop button at (223, 43) is reported at (323, 93).
    ButtonRect GetRect() override {
        int x = 0, y = 0;
        panel_.GetPosition(&x, &y);
        return ButtonRect{x + rect_.x, y + rect_.y, rect_.width, rect_.height};
    }
    void MoveTo(int x, int y, int width, int height) override {
        rect_ = PanelRect{x, y, width, height};
        dirty_ = true;
    }
    // There is no real tool tip window: the text is only kept here, and ComposeFrame draws it for
    // the hovered button.
    bool CreateTooltip() override { return true; }
    bool HasTool() override { return !tip_.empty(); }
    void DeleteTool() override { tip_.clear(); }
    bool AddTool(const std::string& text) override {
        tip_ = text;
        return true;
    }
    void DebugText(const char* text) override { LogMessage("%s", text); }

    const PanelRect& rect() const { return rect_; }
    const std::string& tip() const { return tip_; }

private:
    PlayerSkin& skin_;
    platform::Window& panel_;
    bool& dirty_;
    PanelRect rect_;
    std::string tip_;
};

struct CReplayPlayerWnd::Slot {
    size_t index;  // its row of kButtons
    const ButtonRow& row() const { return kButtons[index]; }
    std::unique_ptr<PanelButton> window;
    // Declared after the window and therefore destroyed before it, since the button was attached
    // to it by raw pointer.
    std::unique_ptr<CMyButton> button;
};

std::string DefaultPlayerLockPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Only an absolute folder is accepted. The fallback lies in the temporary folder, so the name
    // carries the user id, such as yxwq-1000.lock, to keep users from sharing one lock.
    if (runtime && runtime[0] == '/') return std::string(runtime) + "/yxwq.lock";
    return platform::TempFolder() + "/yxwq-" + std::to_string(getuid()) + ".lock";
}

CReplayPlayerWnd::CReplayPlayerWnd(PlayerOptions options) : options_(std::move(options)) {
    // Only options left empty are filled in, so a caller can replace any of them. The skin gets
    // its folder last, once it is settled.
    if (options_.programFolder.empty()) options_.programFolder = platform::ProgramFolder();
    if (options_.lockPath.empty()) options_.lockPath = DefaultPlayerLockPath();
    if (!options_.runClient) options_.runClient = [] { return RunClient(); };
    skin_.SetFolder(options_.programFolder);
}

CReplayPlayerWnd::~CReplayPlayerWnd() {
    // Both callbacks capture this object and have to be gone before it is.
    SetLoopCompanion({});
    GameRecorder().SetPlaybackEndNotice({});
    // The buttons refer to the window, so they go first.
    buttons_.clear();
    window_.Destroy();
}

void CReplayPlayerWnd::Run(const std::string& filePath) {
    if (!filePath.empty()) filePath_ = filePath;
    // The lock is taken before the recorder's mode is changed, so a second player leaves without
    // having touched anything.
    if (!AcquireInstance()) return;
    GameRecorder().SetMode(CGameRecorder::kPlayback);
    if (!OnInitDialog()) {
        lock_.Release();
        return;
    }
    // Turn does all the work, and the loop needs no body. An idle panel wakes at least every 250
    // ms.
    while (Turn(250)) {
    }
    window_.Destroy();
    lock_.Release();
}

bool CReplayPlayerWnd::AcquireInstance() {
    if (lock_.Acquire(options_.lockPath)) return true;
    LogMessage("replay player: another player holds %s", options_.lockPath.c_str());
    platform::ShowMessageBox("不允许同时打开多个录像播放器!", "YxStarwick录像播放器", platform::kMbOk);
    return false;
}

bool CReplayPlayerWnd::OnInitDialog() {
    if (!window_.Create(kPlayerTitle, kLeft, kTop, kWidth, kHeight, platform::kWindowShaped)) {
        LogError("replay player: the panel cannot be made: %s", window_.Error().c_str());
        return false;
    }
    // CreateButtons reads the window's position, so the window is placed before it.
    window_.SetPosition(kLeft, kTop);
    window_.AcceptDroppedFiles();
    CreateButtons();
    // The end of a playback reaches the panel directly: its run is over.
    GameRecorder().SetPlaybackEndNotice([this] {
        // A playback can end while the client is still running. From here on play or a new file
        // may set startPending_ again, which Turn takes up once the client has returned.
        running_ = 0;
        Invalidate();
    });
    const std::vector<uint8_t> inside = skin_.ShapeMask(kWidth, kHeight);
    if (inside.empty() || !window_.SetShape(inside, kWidth, kHeight))
        LogMessage("replay player: the panel stays a rectangle");
    window_.SetPosition(kLeft, kTop);
    // Any point but a button drags the panel.
    window_.SetDragArea([this](int x, int y) { return ButtonAt(x, y) == 0; });
    window_.SetTitle(kPlayerTitle);
    if (!RegisterFileType()) platform::ShowMessageBox("注册*.wqp文件类型失败!", "注册失败", platform::kMbOk);
    Invalidate();
    // The panel is drawn before the file is read, because a failed read stops at a message box.
    Paint();
    if (!filePath_.empty()) LoadFile(filePath_);
    return true;
}

void CReplayPlayerWnd::CreateButtons() {
    buttons_.clear();
    int originX = 0, originY = 0;
    window_.GetPosition(&originX, &originY);
    for (size_t i = 0; i < std::size(kButtons); ++i) {
        const ButtonRow& row = kButtons[i];
        auto slot = std::make_unique<Slot>();
        slot->index = i;
        slot->window = std::make_unique<PanelButton>(skin_, window_, dirty_,
                                                     PanelRect{row.x, row.y, kButtonWidth, kButtonHeight});
        slot->button = std::make_unique<CMyButton>();
        ButtonParentFrame parent;
        parent.originX = originX;
        parent.originY = originY;
        slot->button->Attach(slot->window.get(), parent);
        if (!slot->button->SetBitmaps(row.bitmaps[0], row.bitmaps[1], row.bitmaps[2], row.bitmaps[3], true))
            LogError("replay player: button %d lacks its bitmaps", row.id);
        slot->button->SetTooltip(row.tip);
        // Puts the button at its row's place and keeps whatever size SetBitmaps has left it with.
        slot->window->MoveTo(row.x, row.y, slot->window->rect().width, slot->window->rect().height);
        buttons_.push_back(std::move(slot));
    }
}

// Null for an unknown id and for 0, which hover_ and pressed_ use for "no button"; callers test
// for it.
CMyButton* CReplayPlayerWnd::Button(int id) {
    for (auto& s : buttons_)
        if (s->row().id == id) return s->button.get();
    return nullptr;
}

PanelRect CReplayPlayerWnd::ButtonRect(int id) const {
    for (const auto& s : buttons_)
        if (s->row().id == id) return s->window->rect();
    return PanelRect{};
}

// Takes panel coordinates. 0 means no button, so no row of kButtons may use 0 as its id.
int CReplayPlayerWnd::ButtonAt(int x, int y) const {
    for (const auto& s : buttons_)
        if (s->window->rect().Contains(x, y)) return s->row().id;
    return 0;
}

bool CReplayPlayerWnd::Turn(uint32_t waitMs) {
    if (ended_) return false;
    if (startPending_) {
        // Cleared before the run, so a start asked for while the client runs is kept for the next
        // Turn.
        startPending_ = false;
        RunPlayback();
        return !ended_;
    }
    platform::Msg msg;
    // Takes at most one message and paints after it, so requests to redraw made by its handler
    // show in the same turn.
    if (window_.WaitMessage(msg, waitMs)) Dispatch(msg);
    if (dirty_) Paint();
    return !ended_;
}

// Called from within the client's loop, so it empties the queue without waiting. It leaves
// startPending_ alone; a playback is therefore not started inside another one.
void CReplayPlayerWnd::ServicePanel() {
    platform::Msg msg;
    while (!ended_ && window_.PeekMessage(msg)) Dispatch(msg);
    if (dirty_) Paint();
}

void CReplayPlayerWnd::RunPlayback() {
    LogMessage("replay player: playing %s", filePath_.c_str());
    // The companion is set only around the client's run. Outside of it Turn reads the messages
    // itself.
    SetLoopCompanion([this] { ServicePanel(); });
    options_.runClient();
    SetLoopCompanion({});
    // Cleared here too, for a client that returns without the end notice having come.
    running_ = 0;
    Invalidate();
    if (dirty_) Paint();
}

void CReplayPlayerWnd::Dispatch(const platform::Msg& msg) {
    // The halves are signed: 0xFFFE means x = -2, a point left of the panel. Read as unsigned it
    // would become 65534.
    const int x = int(int16_t(msg.lParam & 0xFFFF));
    const int y = int(int16_t((msg.lParam >> 16) & 0xFFFF));
    switch (msg.message) {
    case WM_PAINT: Invalidate(); break;
    case WM_MOUSEMOVE: {
        const int over = ButtonAt(x, y);
        // The buttons are not windows of their own, so the leave message is made up here when the
        // pointer passes from one to another.
        if (over != hover_) {
            if (CMyButton* old = Button(hover_)) old->WindowProc(WM_MOUSELEAVE, 0, x, y);
            hover_ = over;
            Invalidate();
        }
        if (CMyButton* b = Button(over)) b->WindowProc(WM_MOUSEMOVE, msg.wParam, x, y);
        break;
    }
    case WM_LBUTTONDOWN:
    // The second press of a double click arrives as its own message and is treated as a press, so
    // quick clicks on a button all count.
    case WM_LBUTTONDBLCLK:
        pressed_ = ButtonAt(x, y);
        if (CMyButton* b = Button(pressed_)) b->WindowProc(WM_LBUTTONDOWN, msg.wParam, x, y);
        break;
    case WM_LBUTTONUP: {
        const int down = pressed_;
        // Cleared before the command runs, so a release without a new press does nothing.
        pressed_ = 0;
        if (CMyButton* b = Button(down)) {
            b->WindowProc(WM_LBUTTONUP, msg.wParam, x, y);
            // A click counts where it was released over the same button.
            if (ButtonAt(x, y) == down) OnCommand(down);
        }
        break;
    }
    case WM_ACTIVATE:
        // An inactive window may get no further mouse moves, so the hover and its tool tip are
        // dropped now.
        if ((msg.wParam & 0xFFFF) == WA_INACTIVE && hover_) {
            if (CMyButton* old = Button(hover_)) old->WindowProc(WM_MOUSELEAVE, 0, 0, 0);
            hover_ = 0;
            Invalidate();
        }
        break;
    case WM_DROPFILES: {
        const std::vector<std::string> files = window_.TakeDroppedFiles();
        // Only the first of several dropped files is loaded.
        if (!files.empty()) LoadFile(files.front());
        break;
    }
    case WM_CLOSE: OnClose(); break;
    case WM_QUIT: Quit(); break;  // a quit signal: no question
    default: break;
    }
}

void CReplayPlayerWnd::OnCommand(int id) {
    switch (id) {
    case kPlay: OnPlay(); break;
    case kStop: OnStop(); break;
    case kFaster: GameRecorder().SpeedUp(); break;
    case kSlower: GameRecorder().SlowDown(); break;
    case kOpen: OnOpen(); break;
    case kPause: GameRecorder().Pause(); break;
    case kMinimize: window_.Minimize(); break;
    case kClose: OnClose(); break;
    default: break;
    }
}

// During a playback this resumes it. While a start is pending or the client is still busy,
// running_ is set and the press does nothing; otherwise a new run is requested.
void CReplayPlayerWnd::OnPlay() {
    if (!loaded_) return;
    if (GameRecorder().IsPlaying()) {
        GameRecorder().Resume();
    } else if (!running_) {
        running_ = 1;
        // Left to Turn, because the client's run would otherwise block inside the handling of this
        // click.
        startPending_ = true;
    }
}

// Leaves running_ alone; the end notice clears it, and RunPlayback does so again when the client
// returns.
void CReplayPlayerWnd::OnStop() {
    if (!loaded_) return;
    // A running client ends the playback on its own next frame.
    if (GameRecorder().IsPlaying())
        GameRecorder().RequestEndPlayback();
    else
        GameRecorder().EndPlayback();
}

void CReplayPlayerWnd::OnOpen() {
    if (running_) {
        ShowMessage("请先停止当前播放的录像再打开文件!");
        return;
    }
    std::string path;
    const std::vector<platform::FileFilter> filters = {{"YxStarwick录像文件(*.wqp)", "*.wqp"},
                                                       {"所有文件(*.*)", "*"}};
    if (!platform::ChooseOpenFile(kPlayerTitle, filters, &path)) return;
    // Asked again because a playback may have started while the chooser was open. LoadFile would
    // refuse too, but without a word to the player.
    if (GameRecorder().IsPlaying()) {
        ShowMessage("请先停止当前播放的录像再打开文件!");
        return;
    }
    LoadFile(path);
}

void CReplayPlayerWnd::LoadFile(const std::string& path) {
    // Refused during a run, including one that is only pending, since reading a file changes what
    // the recorder holds.
    if (path.empty() || GameRecorder().IsPlaying() || running_) return;
    // From here on a relative path would be looked up in the program folder, so callers should
    // pass absolute ones.
    platform::SetCurrentDir(options_.programFolder);
    // The path is kept even if reading fails: the title then shows the failed file, while loaded_
    // stays false and play does nothing.
    filePath_ = path;
    loaded_ = GameRecorder().ReadFile(filePath_);
    Invalidate();
    if (loaded_) {
        LogMessage("replay player: %s loaded (%u events)", filePath_.c_str(),
                   static_cast<unsigned>(GameRecorder().events().size()));
        // A file that loads starts playing without a press of the play button.
        running_ = 1;
        startPending_ = true;
    } else {
        LogError("replay player: %s cannot be read as a replay", filePath_.c_str());
        ShowMessage("读取录像文件失败, 请检查文件或重新打开一个文件!");
    }
}

void CReplayPlayerWnd::OnClose() {
    if (platform::ShowMessageBox("你确定要退出YxStarwick录像播放器吗?", kPlayerTitle, platform::kMbOkCancel) !=
        platform::kIdOk)
        return;
    Quit();
}

void CReplayPlayerWnd::Quit() {
    if (loaded_) {
        // Must come before loaded_ is cleared, because OnStop does nothing without a loaded file.
        OnStop();
        loaded_ = false;
    }
    // Ends the message loop in Turn and ServicePanel. It is never set back, so a finished panel
    // object cannot be run again.
    ended_ = true;
}

bool CReplayPlayerWnd::RegisterFileType() {
    platform::FileTypeEntry entry;
    entry.mimeType = "application/x-wqplayer-replay";
    entry.glob = "*.wqp";
    // The desktop's entry files hold UTF-8, so the GBK texts are converted.
    entry.comment = platform::GbkToUtf8("YxStarwick录像文件");
    entry.name = "wqplayer-wqp";
    entry.appName = platform::GbkToUtf8(kPlayerTitle);
    entry.program = platform::ProgramPath();
    entry.icon = options_.programFolder + "/resbin/record.ico";
    return platform::RegisterFileType(entry);
}

void CReplayPlayerWnd::ShowMessage(const char* text) { platform::ShowMessageBox(text, kPlayerTitle, platform::kMbOk); }

std::string CReplayPlayerWnd::FileTitle() const {
    if (filePath_.empty()) return std::string();
    const size_t slash = filePath_.find_last_of('/');
    std::string name = slash == std::string::npos ? filePath_ : filePath_.substr(slash + 1);
    // File names are UTF-8 on this system; the panel's font is GBK.
    std::string gbk = platform::Utf8ToGbk(name);
    // A name that cannot be converted is shown with its raw bytes instead of an empty title.
    if (gbk.empty() && !name.empty()) gbk = name;
    // The limit counts bytes, and a Chinese character takes two of them.
    if (gbk.size() > kMaxTitle) gbk.resize(kMaxTitle);
    return gbk;
}

// Later layers cover earlier ones: background, buttons, title and finally the tool tip, which may
// lie over any of them.
void CReplayPlayerWnd::ComposeFrame(std::vector<uint32_t>& frame) {
    skin_.DrawBackground(frame, kWidth, kHeight);
    for (const auto& s : buttons_) {
        // The index follows the order of ButtonRow::bitmaps: normal, hover, pressed, disabled.
        int face = 0;
        switch (s->button->PaintFace()) {
        case CMyButton::Face::Hover: face = 1; break;
        case CMyButton::Face::Pressed: face = 2; break;
        case CMyButton::Face::Disabled: face = 3; break;
        default: face = 0; break;
        }
        skin_.DrawBitmap(frame, kWidth, kHeight, s->row().bitmaps[face], s->window->rect());
    }
    skin_.DrawText(frame, kWidth, kHeight, FileTitle(), kTitleRect, kTitleColour);
    // The hovered button's tool tip, on paper above the button row.
    for (const auto& s : buttons_) {
        if (s->row().id != hover_ || s->window->tip().empty()) continue;
        const std::string& tip = s->window->tip();
        const PanelRect& r = s->window->rect();
        // Three pixels of margin on each side: a tip of two Chinese characters takes 24 + 6 = 30.
        const int w = PlayerSkin::TextWidth(tip) + 6, h = 16;
        // Shifts a tip near the right edge to the left, so that it ends two pixels before the
        // edge.
        int x = std::min(r.x, kWidth - w - 2);
        // A button at y = 43 has room above it, and its tip starts at 43 - 16 - 2 = 25. One at y =
        // 10 has not, so with a height of 20 its tip goes below, at 32.
        int y = r.y >= h + 2 ? r.y - h - 2 : r.y + r.height + 2;
        for (int py = y; py < y + h; ++py)
            for (int px = x; px < x + w; ++px) {
                if (px < 0 || py < 0 || px >= kWidth || py >= kHeight) continue;
                const bool edge = py == y || py == y + h - 1 || px == x || px == x + w - 1;
                frame[size_t(py) * kWidth + px] = edge ? kTipInk : kTipPaper;
            }
        skin_.DrawText(frame, kWidth, kHeight, tip, PanelRect{x + 3, y + 2, w - 4, h - 3}, kTipInk);
    }
}

void CReplayPlayerWnd::Paint() {
    // Cleared before composing, so a redraw asked for meanwhile is not lost.
    dirty_ = false;
    if (!window_.IsOpen()) return;
    std::vector<uint32_t> frame;
    ComposeFrame(frame);
    platform::PaintWindowPixels(window_, frame.data(), kWidth, kHeight);
}
