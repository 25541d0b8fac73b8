/*
 * Drives the client as a separate process through shell commands and judges it by what it leaves
 * on disk. Start launches a background shell that writes the process id to "pid" and, once the
 * client has ended, its exit code to "rc"; Running, Wait and Close rest on those two files, and
 * the log helpers read client.log again on each call. Mouse, window and picture steps call X tools
 * on the window that FindWindow stored, so they come after Start and FindWindow, and
 * UsePrivateDisplay comes before both. Each run's log is also held against the README's section of
 * undone things, and a line that section does not cover fails the test.
 */
#include "tests/e2e/client_support.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "core/byte_reader.h"
#include "net/proto/codec.h"
#include "net/proto/net_link.h"
#include "platform/remote_messages.h"

namespace fs = std::filesystem;

namespace yxtest {

namespace {
void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }
}  // namespace

// True needs the shell itself to exit with 0. A command that ends in "&" returns at once, so for
// those the result says nothing about the program started.
bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

ClientRun::ClientRun() {
    fs::copy(GameDir(), dir_.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // A log copied along with the built folder would otherwise satisfy WaitForLog before this
    // client has written a line.
    fs::remove(dir_ / "client.log");
}

ClientRun::~ClientRun() {
    // The client goes before its log is checked and before the display it draws on is taken away.
    if (Running()) Shell("kill -KILL $(cat '" + (dir_ / "pid").string() + "') 2>/dev/null");
    if (started_) CheckSeams(dir_ / "client.log");
    if (xvfbPid_ > 0) Shell("kill -TERM " + std::to_string(xvfbPid_) + " 2>/dev/null");
}

// The shell opens descriptor 3 on display.txt, so the number Xvfb reports lands in that file,
// while $! gives the process id the destructor later ends.
bool ClientRun::UsePrivateDisplay(const std::string& screen) {
    const fs::path number = dir_ / "display.txt";
    // -displayfd picks a free display number and writes it once it listens.
    Shell("Xvfb -displayfd 3 -screen 0 " + screen + " -nolisten tcp 3>'" + number.string() + "' >'" +
          (dir_ / "xvfb.txt").string() + "' 2>&1 & echo $! >'" + (dir_ / "xvfb.pid").string() + "'");
    xvfbPid_ = std::atoi(ReadFile(dir_ / "xvfb.pid").c_str());
    // 300 tries of 100 ms allow about 30 seconds. The shell creates display.txt before Xvfb has
    // written to it, so an empty file counts as not ready yet.
    for (int i = 0; i < 300; ++i) {
        std::istringstream in(fs::exists(number) ? ReadFile(number) : std::string());
        int n = -1;
        if (in >> n && n >= 0) {
            display_ = ":" + std::to_string(n);
            return true;
        }
        Pause();
    }
    return false;
}

// With no private display the prefix is empty and commands inherit the caller's DISPLAY. The
// trailing space lets a command follow directly.
std::string ClientRun::Display() const { return display_.empty() ? std::string() : "DISPLAY=" + display_ + " "; }

void ClientRun::Start(const std::string& args, const std::string& env) {
    // A second start in the same folder begins without the first one's marks;
    // the first one's log is kept beside.
    fs::remove(dir_ / "rc");
    // The wait for "pid" further down would end at once on an old file, and Pid and the kill
    // commands would then name the earlier process.
    fs::remove(dir_ / "pid");
    if (fs::exists(dir_ / "client.log")) {
        // Checked before the rename because the destructor reads client.log, which by then belongs
        // to the later run.
        CheckSeams(dir_ / "client.log");
        fs::rename(dir_ / "client.log", dir_ / "client.previous.log");
    }
    // The new process gets a window of its own, so FindWindow has to run again after each Start.
    window_.clear();
    // Whole-process leak checks stop at the window system's and GL driver's
    // own allocations, made in libraries SDL unloads before the report; leaks
    // of our code are caught by the unit suites.
    std::ostringstream cmd;
    // Opens a single quote that each use closes after the file name: d followed by "rc'" gives
    // '<folder>/rc'.
    const std::string d = "'" + dir_.str() + "/";
    const std::string from = startFolder_.empty() ? dir_.str() : startFolder_;
    // The inner shell starts the client in the background to learn its id, then waits for it and
    // stores $?. The code goes to rc.tmp and is moved to rc, so whoever sees rc exist finds the
    // code already in it. The arguments stand unquoted and are split by the shell.
    cmd << "cd '" << from << "' && (ASAN_OPTIONS=detect_leaks=0 " << Display() << env << " " << d << program_ << "' "
        << args << " >" << d << "stdout.txt' 2>" << d << "stderr.txt' & echo $! >" << d << "pid'; wait $!; echo $? >" << d
        << "rc.tmp'; mv " << d << "rc.tmp' " << d << "rc') >/dev/null 2>&1 &";
    Shell(cmd.str());
    for (int i = 0; i < 100 && !fs::exists(dir_ / "pid"); ++i) Pause();
    started_ = true;
}

bool ClientRun::Running() const { return started_ && !fs::exists(dir_ / "rc"); }

int ClientRun::ReadExitCode() const { return std::atoi(ReadFile(dir_ / "rc").c_str()); }

bool ClientRun::WaitForLog(const std::string& text, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (LogHasInOrder({text})) return true;
        // The client may have written the line and ended between the look at the log and this
        // check, so the log is read one last time.
        if (!Running()) return LogHasInOrder({text});
        Pause();
    }
    return false;
}

int ClientRun::Wait(double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (Running() && std::chrono::steady_clock::now() < until) Pause();
    // Asked again after the loop, since the client may have ended just as the time ran out; its
    // own exit code then counts.
    if (!Running()) return ReadExitCode();
    // After the kill, the loop waits for the background shell to write rc, so Running is false on
    // return. The -1000 lies outside the 0 to 255 a shell can report, so it cannot be mistaken for
    // an exit code.
    Shell("kill -KILL $(cat '" + (dir_ / "pid").string() + "') 2>/dev/null");
    while (Running()) Pause();
    return -1000;
}

// A client that has already ended gets no signal, and its stored exit code is returned.
int ClientRun::Close(double seconds, const std::string& signal) {
    // A quit signal ends the client at once through its teardown.
    if (Running()) Shell("kill -" + signal + " $(cat '" + (dir_ / "pid").string() + "') 2>/dev/null");
    return Wait(seconds);
}

namespace {
// "[10:00:00]loadmap: x" becomes "loadmap: x": the text starts right after the first "]", with no
// space removed. Lines without a leading "[" or without a "]" are dropped, so prefix searches
// never see them.
std::vector<std::string> LogTextsOf(const std::string& log) {
    std::vector<std::string> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        size_t close = line.find(']');
        if (!line.empty() && line[0] == '[' && close != std::string::npos) out.push_back(line.substr(close + 1));
    }
    return out;
}
}  // namespace

std::vector<std::string> ClientRun::LogTexts() const { return LogTextsOf(Log()); }

// ADD_FAILURE does not leave the function, so every problem line is reported, and it can be used
// from the destructor.
void ClientRun::CheckSeams(const fs::path& log) const {
    const std::string section = UndeclaredSection();
    for (const std::string& problem : UndeclaredSeams(LogTextsOf(ReadFile(log)), section))
        ADD_FAILURE() << program_ << " " << log.filename().string() << ": " << problem;
}

std::string UndeclaredSection() { return ReadmeSection("What the client does not do"); }

namespace {
// "66, 70 and 81", "13,\n  17, and 25": the numbers of a list as the README writes it.
std::set<int> ListNumbers(const std::string& list) {
    std::set<int> out;
    static const std::regex number(R"(\d+)");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), number); it != std::sregex_iterator(); ++it)
        out.insert(std::stoi(it->str()));
    return out;
}
}  // namespace

DeclaredMessages DeclaredMessagesOf(const std::string& section) {
    DeclaredMessages d;
    // A list runs while numbers follow each other ("66, 70 and 81"); "message
    // 90's sub-types 13, 17 and 25" gives sub-types of 90, never ids.
    static const std::string list = R"((\d+(?:(?:\s*,\s*(?:and\s+)?|\s+and\s+)\d+)*))";
    // The lookahead keeps the 90 of "message 90's" out of the ids: the quote rejects 90, and
    // falling back to 9 fails on the digit after it.
    static const std::regex ids(R"(\bmessages?\s+)" + list + R"((?![\d']))");
    static const std::regex subs(R"(\bmessage\s+(\d+)'s\s+sub-types?\s+)" + list + R"((?!\d))");
    for (auto it = std::sregex_iterator(section.begin(), section.end(), ids); it != std::sregex_iterator(); ++it)
        for (int n : ListNumbers((*it)[1].str())) d.ids.insert(n);
    // "message 90's sub-types 13, 17 and 25" puts 13, 17 and 25 under key 90; several such phrases
    // for one message add up.
    for (auto it = std::sregex_iterator(section.begin(), section.end(), subs); it != std::sregex_iterator(); ++it)
        for (int n : ListNumbers((*it)[2].str())) d.subTypes[std::stoi((*it)[1].str())].insert(n);
    return d;
}

// Each line is tried as a message box, then as an unknown message, then as a general seam. The
// order matters: "message box 5/1 answer not available" also fits the seam pattern, which would
// ask for a name no README entry has in that form.
std::vector<std::string> UndeclaredSeams(const std::vector<std::string>& lines, const std::string& section) {
    static const std::regex box(R"(message box (-?\d+)/(-?\d+) answer not available)");
    static const std::regex unknown(R"(Unknown cmd type_(\d+)(?:/(\d+))?)");
    // The first group is as short as possible, so trailing ".Call" parts fall outside it: "Foo.Bar
    // not available" gives the name "Foo".
    static const std::regex seam(R"(^\s*(.*?)(\.[^. ]+)*( skipped: module)?:? not available)");
    const std::string where = " in README.md's \"What the client does not do\" with why, or build what it stands for";
    const DeclaredMessages declared = DeclaredMessagesOf(section);
    std::vector<std::string> out;
    std::smatch m;
    for (const std::string& line : lines) {
        // The match groups point into this copy, so it must stay unchanged while they are read.
        // Trimming comes first for that reason.
        std::string text = line;
        while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
        if (std::regex_search(text, m, box)) {
            // The word boundaries keep "box 55" in the section from passing for box 5.
            if (!std::regex_search(section, std::regex("\\bbox " + m[1].str() + "\\b")))
                out.push_back("\"" + text + "\": a message box row no module answers; name \"box " + m[1].str() + "\"" + where);
        } else if (std::regex_search(text, m, unknown)) {
            const int n = std::stoi(m[1].str());
            if (!m[2].matched) {
                if (!declared.ids.count(n))
                    out.push_back("\"" + text + "\": a server message nothing handles; name \"message " + m[1].str() + "\"" + where);
            } else {
                // A sub-type is looked up under its own message only: for 90/13, a plain "message
                // 90" in the section is not enough.
                const auto subs = declared.subTypes.find(n);
                if (subs == declared.subTypes.end() || !subs->second.count(std::stoi(m[2].str())))
                    out.push_back("\"" + text + "\": a sub-type of a server message nothing handles; name \"message " +
                                  m[1].str() + "'s sub-type " + m[2].str() + "\"" + where);
            }
        } else if (std::regex_search(text, m, seam)) {
            const std::string name = m[1].str();
            // An empty name is reported outright, because a search for two adjacent backticks
            // could match unrelated text.
            if (name.empty() || section.find("`" + name + "`") == std::string::npos)
                out.push_back("\"" + text + "\": a seam with nothing behind it; name `" + name + "`" + where);
        }
    }
    return out;
}

// Other lines may lie between the matches. An empty list is true.
bool ClientRun::LogHasInOrder(const std::vector<std::string>& prefixes) const {
    auto texts = LogTexts();
    size_t at = 0;
    for (const std::string& p : prefixes) {
        while (at < texts.size() && texts[at].compare(0, p.size(), p) != 0) ++at;
        if (at == texts.size()) return false;
        // Each line serves one prefix, so the same prefix given twice needs two lines in the log.
        ++at;
    }
    return true;
}

// Needs the window id from FindWindow. The crop rewrites the file in place, and +repage drops the
// old offset, so the result is a picture of the cropped size starting at 0,0.
bool ClientRun::Grab(const std::string& file, const std::string& crop) const {
    std::string grab = Display() + "timeout 30 import -silent -window " + window_ + " '" + file + "' 2>/dev/null";
    if (!crop.empty()) grab += " && convert '" + file + "' -crop " + crop + " +repage '" + file + "'";
    return Shell(grab);
}

std::string ClientRun::ClockHoldEnv() const { return "YX_TEST_CLOCK_HOLD='" + (dir_ / "clock.hold").string() + "'"; }

bool ClientRun::HoldClock(bool held, double seconds) {
    // Without a change of state the client would log no new line, and the wait below would run
    // out.
    if (held == clockHeld_) return true;
    const std::string said = held ? "device: clock held at " : "device: clock released at ";
    auto count = [&] {
        int n = 0;
        for (const std::string& line : LogTexts()) n += line.rfind(said, 0) == 0 ? 1 : 0;
        return n;
    };
    // Counted before the file changes: the log may hold lines from earlier holds, and only one
    // more than these is the answer to this call.
    const int before = count();
    const fs::path file = dir_ / "clock.hold";
    if (held) WriteFile(file, "");
    else fs::remove(file);
    // Follows the hold file rather than the client's answer, so it changes even when the wait
    // below times out.
    clockHeld_ = held;
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (Running() && std::chrono::steady_clock::now() < until) {
        if (count() > before) return true;
        Pause();
    }
    return false;
}

int ClientRun::Pid() const { return std::atoi(ReadFile(dir_ / "pid").c_str()); }

bool ClientRun::FindWindow(double seconds) {
    const std::string out = (dir_ / "window.txt").string();
    const std::string find = Display() + "xdotool search --onlyvisible --pid " + std::to_string(Pid()) + " >'" + out + "' 2>/dev/null";
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (Running() && std::chrono::steady_clock::now() < until) {
        if (Shell(find)) {
            // When the search lists several windows, the first id is taken.
            std::istringstream in(ReadFile(out));
            in >> window_;
            if (!window_.empty()) return true;
        }
        Pause();
    }
    return false;
}

void ClientRun::MouseTo(int x, int y) {
    Shell(Display() + "xdotool mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y));
    Pause();  // a frame takes the move before the next event
}

void ClientRun::Click(int x, int y) {
    MouseTo(x, y);
    // Press and release in one run: as two runs a loaded machine spaced them
    // past the client's 199 ms, and the press was taken as held, not clicked.
    Shell(Display() + "xdotool mousedown 1 mouseup 1");
    Pause();
}

// Going through unsigned char keeps bytes from 0x80 up positive: 0xC4 is sent as 0xC4, not
// sign-extended to 0xFFFFFFC4. A failed send stops the rest, but the bytes before it have already
// gone.
bool ClientRun::TypeBytes(const std::string& bytes) {
    constexpr uint32_t kWmChar = 0x102;
    for (unsigned char b : bytes)
        if (!platform::SendRemoteMessage(static_cast<uint32_t>(Pid()), kWmChar, b, 0, 10000)) return false;
    return true;
}

bool ClientRun::CloseButton() {
    constexpr uint32_t kWmClose = 0x10;
    return platform::SendRemoteMessage(static_cast<uint32_t>(Pid()), kWmClose, 0, 0, 10000);
}

bool ClientRun::MatchesGolden(const std::string& name, double seconds, std::string* why,
                              const std::function<void()>& prepare, const std::string& crop, const std::string& mask) {
    const fs::path golden = SourceDir() / "tests/e2e/golden" / (name + ".png");
    const std::string shot = (dir_ / (name + ".png")).string();
    const std::string ae = shot + ".ae";
    // With a fuzz set, goldens are never rewritten, even when the environment asks for it.
    const bool update = std::getenv("YX_UPDATE_GOLDEN") != nullptr && goldenFuzz_.empty();
    std::string grab = Display() + "timeout 30 import -silent -window " + window_ + " '" + shot + "' 2>/dev/null";
    if (!crop.empty()) grab += " && convert '" + shot + "' -crop " + crop + " +repage '" + shot + "'";
    const std::string metric = goldenFuzz_.empty() ? "-metric AE" : "-metric AE -fuzz " + goldenFuzz_;
    // The exit status tells whether the pictures agree, while the count of differing pixels goes
    // to stderr and is kept in the .ae file for the failure message.
    std::string compare = "compare " + metric + " '" + shot + "' '" + golden.string() + "' null: 2>'" + ae + "'";
    if (!mask.empty()) {
        const std::string paint = " -fill black -draw 'rectangle " + mask + "' ";
        const std::string a = shot + ".masked.png", b = shot + ".golden-masked.png";
        // The mask is painted on copies, so the shot kept after a failure still shows what lay
        // beneath. Its coordinates count from the corner of the crop, since the shot is already
        // cropped here.
        compare = "convert '" + shot + "'" + paint + "'" + a + "' && convert '" + golden.string() + "'" + paint + "'" + b +
                  "' && compare " + metric + " '" + a + "' '" + b + "' null: 2>'" + ae + "'";
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (Running() && std::chrono::steady_clock::now() < until) {
        if (prepare) prepare();
        if (!Shell(grab)) {
            Pause();
            continue;
        }
        if (update) {
            // The page has settled when a grab a second later is the same.
            const std::string again = shot + ".again.png";
            std::this_thread::sleep_for(std::chrono::seconds(1));
            if (prepare) prepare();
            std::string grab2 = Display() + "timeout 30 import -silent -window " + window_ + " '" + again + "' 2>/dev/null";
            if (!crop.empty()) grab2 += " && convert '" + again + "' -crop " + crop + " +repage '" + again + "'";
            // What the mask covers may move (a figure that stands).
            std::string settled = "compare -metric AE '" + shot + "' '" + again + "' null: 2>/dev/null";
            if (!mask.empty())
                settled = "convert '" + shot + "' -fill black -draw 'rectangle " + mask + "' '" + shot + ".m1.png' && convert '" +
                          again + "' -fill black -draw 'rectangle " + mask + "' '" + again + ".m2.png' && compare -metric AE '" +
                          shot + ".m1.png' '" + again + ".m2.png' null: 2>/dev/null";
            if (Shell(grab2) && Shell(settled)) {
                // The unmasked shot is stored; the mask played a part only in deciding that the
                // page had settled.
                fs::copy_file(shot, golden, fs::copy_options::overwrite_existing);
                return true;
            }
            continue;
        }
        // No later grab could match a golden that does not exist, so this fails at once instead of
        // using up the time.
        if (!fs::exists(golden)) {
            if (why) *why = "no golden " + golden.string();
            return false;
        }
        if (Shell(compare)) return true;
        Pause();
    }
    if (why) *why = "last grab " + shot + " differs from " + golden.string() + " in " + ReadFile(ae) + " pixels";
    KeepFailedShot(shot);
    return false;
}

void KeepFailedShot(const fs::path& shot) {
    const char* keep = std::getenv("YX_FAILED_SHOTS");
    if (!keep || !fs::exists(shot)) return;
    // With an error code the file calls do not throw, so a folder that cannot be written does not
    // replace the mismatch with another failure.
    std::error_code ec;
    fs::create_directories(keep, ec);
    fs::copy_file(shot, fs::path(keep) / shot.filename(), fs::copy_options::overwrite_existing, ec);
}

// A snippet that itself yields -1 looks the same as a failed link, so conditions are best asked as
// "... and 1 or 0".
int AgentQuery(NetLink* agent, const ClientRun& client, const std::string& snippet) {
    constexpr int kScriptMessage = 103;
    std::vector<uint8_t> script(4 + 8192, 0);
    // The text follows four zero bytes. At most 8191 of the 8192 bytes are filled, so a closing
    // zero remains; a longer snippet is cut.
    std::memcpy(script.data() + 4, snippet.data(), std::min<size_t>(snippet.size(), 8191));
    if (SendServerMessage(agent, kScriptMessage, script.data(), static_cast<int>(script.size()), 5000, 0, 0) <= 0)
        return -1;
    std::vector<uint8_t> area(kReceiveAreaSize);
    for (int i = 0; i < 300 && client.Running(); ++i) {
        const int r = RecvClientMessage(agent, area.data(), kReceiveAreaSize, 100, false);
        if (r < 0) return -1;
        // Messages with another id are passed over, and the loop goes on to the next one.
        if (r > 16 && bytes::LoadLe16(area.data() + 4) == kScriptMessage) return bytes::LoadLeI32(area.data() + 16);
    }
    return -1;
}

}  // namespace yxtest
