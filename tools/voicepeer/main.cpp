// voicepeer --uin N --key K [--sig S] [--log F] [--app V] script
//
// Makes one voice session through the voice chat's C functions (the relay
// and talker server come from voice.cfg in the working folder, the component
// libraries from this program's folder), waits for the relay's answer, then
// runs the script a line at a time while the session is updated every 20 ms.
// Each notice the session shows is printed as a UTF-8 line "notice: <text>".
// The key and signature are never printed.
//
// Script lines ('#' starts a comment):
//   caller team|whisper <uin>      accept calls from uin
//   start team <uin>[,<uin>...] mics=<n> mode=<m> gather=<s>
//   start whisper <uin>
//   close team|whisper             end the team talk, or every whisper
//   pitch team|whisper <steps>
//   audio 0|1                      play the others or not
//   give <uin> | take <uin>        hand a microphone to a member, or take it
//   request | put                  ask the leader for a microphone, give it back
//   wait notice "<text>" [<s>]     until a notice holding text (30 s unless given)
//   wait state <uin> <state> [<s>] until the talk's state of uin is state
//                                  (2 no microphone, 3 holding one)
//   name <name> <uin>              the name a whisper shows for uin
//   test start|stop                the local voice test: the microphone
//                                  through the pitch effect and the codec
//                                  to this player's own speaker
//   sleep <ms>
//   end                            end every talk and stop
// Exit status: 0 when the script ran to its end, 1 when a wait ran out or
// the relay refused us, 2 for a bad command line or script.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/gbk.h"
#include "voice/voice_log.h"
#include "voice/voice_talk.h"

namespace {

std::mutex g_lock;
std::vector<std::string> g_notices;  // UTF-8, in order

void OnNotice(const char* text) {
    const std::string utf8 = platform::GbkToUtf8(text ? text : "");
    std::lock_guard<std::mutex> g(g_lock);
    g_notices.push_back(utf8);
    std::printf("notice: %s\n", utf8.c_str());
    std::fflush(stdout);
}

// Runs the session for ms.
void Pump(uint32_t ms) {
    const uint32_t end = platform::NowMs() + ms;
    do {
        UpdateVoiceTalk();
        platform::SleepMs(20);
    } while (static_cast<int32_t>(end - platform::NowMs()) > 0);
}

size_t g_seen = 0;  // notices a wait has looked at

bool WaitNotice(const std::string& text, uint32_t ms) {
    const uint32_t end = platform::NowMs() + ms;
    for (;;) {
        UpdateVoiceTalk();
        {
            std::lock_guard<std::mutex> g(g_lock);
            for (; g_seen < g_notices.size(); ++g_seen) {
                if (g_notices[g_seen].find(text) != std::string::npos) {
                    ++g_seen;
                    return true;
                }
            }
        }
        if (static_cast<int32_t>(end - platform::NowMs()) <= 0) return false;
        platform::SleepMs(20);
    }
}

std::vector<int32_t> Uins(const std::string& list) {
    std::vector<int32_t> out;
    std::stringstream in(list);
    std::string one;
    while (std::getline(in, one, ',')) out.push_back(std::atoi(one.c_str()));
    return out;
}

int Fail(int line, const std::string& text) {
    std::fprintf(stderr, "voicepeer: script line %d: %s\n", line, text.c_str());
    return 2;
}

// Runs one script line; 0 to go on, 1 a wait ran out, 2 a bad line, 3 end.
int Run(const std::string& raw, int number) {
    std::string line = raw.substr(0, raw.find('#'));
    std::istringstream in(line);
    std::string cmd;
    if (!(in >> cmd)) return 0;
    std::string a, b;
    if (cmd == "caller" && in >> a >> b) {
        const int32_t uin = std::atoi(b.c_str());
        if (a == "team") AddTeamCaller(uin);
        else if (a == "whisper") AddWhisperCaller(uin);
        else return Fail(number, "caller team|whisper <uin>");
        return 0;
    }
    if (cmd == "start" && in >> a >> b) {
        if (a == "whisper") {
            std::printf("start whisper: %d\n", StartWhisper(std::atoi(b.c_str())));
            return 0;
        }
        if (a != "team") return Fail(number, "start team|whisper");
        std::vector<int32_t> uins = Uins(b);
        int mics = 3, mode = 0, gather = 30;
        std::string kv;
        while (in >> kv) {
            const size_t eq = kv.find('=');
            const int v = eq == std::string::npos ? 0 : std::atoi(kv.c_str() + eq + 1);
            if (kv.rfind("mics=", 0) == 0) mics = v;
            else if (kv.rfind("mode=", 0) == 0) mode = v;
            else if (kv.rfind("gather=", 0) == 0) gather = v;
            else for (int32_t u : Uins(kv)) uins.push_back(u);
        }
        if (uins.size() > 10) return Fail(number, "at most 10 members");
        uins.push_back(0);
        std::printf("start team: %d\n", StartTeamTalk(uins.data(), mics, mode, gather));
        return 0;
    }
    if (cmd == "close" && in >> a) {
        if (a == "team") std::printf("close team: %d\n", EndTeamTalk());
        else if (a == "whisper") std::printf("close whisper: %d\n", EndAllWhisper());
        else return Fail(number, "close team|whisper");
        return 0;
    }
    if (cmd == "pitch" && in >> a >> b) {
        SetVoicePitch(a == "whisper" ? 2 : 1, std::atoi(b.c_str()));
        return 0;
    }
    if (cmd == "audio" && in >> a) {
        SetVoiceAudio(static_cast<uint8_t>(a == "1"));
        return 0;
    }
    if (cmd == "give" && in >> a) {
        std::printf("give: %d\n", GiveMicToUin(std::atoi(a.c_str())));
        return 0;
    }
    if (cmd == "take" && in >> a) {
        std::printf("take: %d\n", GetMicFromUin(std::atoi(a.c_str())));
        return 0;
    }
    if (cmd == "request") {
        RequestMic();
        return 0;
    }
    if (cmd == "put") {
        PutMic();
        return 0;
    }
    if (cmd == "sleep" && in >> a) {
        Pump(static_cast<uint32_t>(std::atoi(a.c_str())));
        return 0;
    }
    if (cmd == "wait" && in >> a && a == "notice") {
        const size_t open = line.find('"'), close = line.rfind('"');
        if (open == std::string::npos || close == open) return Fail(number, "wait notice \"<text>\"");
        const std::string text = line.substr(open + 1, close - open - 1);
        int seconds = std::atoi(line.c_str() + close + 1);
        if (seconds <= 0) seconds = 30;
        if (WaitNotice(text, static_cast<uint32_t>(seconds) * 1000)) return 0;
        std::fprintf(stderr, "voicepeer: no notice \"%s\" within %d s\n", text.c_str(), seconds);
        return 1;
    }
    if (cmd == "wait" && a == "state") {
        std::string uinText, stateText;
        if (!(in >> uinText >> stateText)) return Fail(number, "wait state <uin> <state> [seconds]");
        int seconds = 30;
        in >> seconds;
        const int32_t uin = std::atoi(uinText.c_str()), want = std::atoi(stateText.c_str());
        const uint32_t end = platform::NowMs() + static_cast<uint32_t>(seconds) * 1000;
        while (GetTalkerState(uin) != want) {
            if (static_cast<int32_t>(end - platform::NowMs()) <= 0) {
                std::fprintf(stderr, "voicepeer: %d stayed in state %d\n", uin, GetTalkerState(uin));
                return 1;
            }
            Pump(20);
        }
        std::printf("state %d: %d\n", uin, want);
        return 0;
    }
    if (cmd == "name" && in >> a >> b) {
        SetWhisperName(platform::Utf8ToGbk(a).c_str(), std::atoi(b.c_str()));
        return 0;
    }
    if (cmd == "test" && in >> a && (a == "start" || a == "stop")) {
        if (a == "start") StartVoiceTest();
        else StopVoiceTest();
        return 0;
    }
    if (cmd == "end") return 3;
    return Fail(number, "unknown command: " + line);
}

}  // namespace

int main(int argc, char** argv) {
    int32_t uin = 0, app = 0;
    std::string key, sig = "voicepeer", log, script;
    for (int i = 1; i < argc; ++i) {
        const std::string k = argv[i];
        if (i + 1 < argc && k == "--uin") uin = std::atoi(argv[++i]);
        else if (i + 1 < argc && k == "--key") key = argv[++i];
        else if (i + 1 < argc && k == "--sig") sig = argv[++i];
        else if (i + 1 < argc && k == "--log") log = argv[++i];
        else if (i + 1 < argc && k == "--app") app = std::atoi(argv[++i]);
        else if (k.rfind("--", 0) != 0 && script.empty()) script = k;
        else {
            std::fprintf(stderr, "voicepeer: unknown option %s\n", k.c_str());
            return 2;
        }
    }
    if (uin == 0 || key.empty() || script.empty()) {
        std::fprintf(stderr, "usage: voicepeer --uin N --key K [--sig S] [--log F] [--app V] script\n");
        return 2;
    }
    std::ifstream file(script);
    if (!file) {
        std::fprintf(stderr, "voicepeer: cannot read %s\n", script.c_str());
        return 2;
    }
    if (!log.empty() && !TheVoiceLog().Open(log.c_str(), true)) {
        std::fprintf(stderr, "voicepeer: cannot open the log %s\n", log.c_str());
        return 2;
    }
    const int made = CreateVoiceTalk(app, uin, reinterpret_cast<const uint8_t*>(sig.data()), static_cast<int32_t>(sig.size()),
                                     reinterpret_cast<const uint8_t*>(key.data()), static_cast<int32_t>(key.size()), OnNotice,
                                     OnNotice, nullptr);
    SetVoiceTextHold(0);
    if (made != 0) {
        Pump(20);
        std::fprintf(stderr, "voicepeer: the voice session did not start (%d)\n", made);
        DestroyVoiceTalk();
        return 1;
    }
    // The relay answers the log-in some time after the session starts.
    const uint32_t end = platform::NowMs() + 10000;
    while (!IsVoiceReady() && static_cast<int32_t>(end - platform::NowMs()) > 0) {
        {
            std::lock_guard<std::mutex> g(g_lock);
            if (!g_notices.empty() && g_notices.back().find("失败") != std::string::npos) break;
        }
        Pump(20);
    }
    if (!IsVoiceReady()) {
        std::fprintf(stderr, "voicepeer: the relay did not take us\n");
        DestroyVoiceTalk();
        return 1;
    }
    std::printf("ready: %d\n", GetVoiceUin());
    std::fflush(stdout);
    int status = 0;
    std::string line;
    int number = 0;
    while (status == 0 && std::getline(file, line)) {
        ++number;
        std::printf("> %s\n", line.c_str());
        std::fflush(stdout);
        status = Run(line, number);
    }
    if (status == 3) status = 0;
    StopVoiceTalk();
    Pump(100);  // the closing messages go out
    DestroyVoiceTalk();
    std::fflush(stdout);
    return status;
}
