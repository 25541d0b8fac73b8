/*
 * Parses a scenario text line by line into a Scenario of settings, replies and ordered steps.
 * ParseScenario splits a line into words, has ParseStatement interpret them, and then checks the
 * order of clicks and server steps, which a single statement cannot see. A bad line becomes an
 * entry in errors and parsing goes on, so one pass reports them all. Message and field names are
 * not looked up here; they stay as text. ScenarioCheckRounds later groups parsed check steps
 * around their clicks.
 */
#include "tools/testserver/scenario_script.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <cstdlib>
#include <sstream>

namespace {

// Takes the whole word or nothing, in decimal, 0x hex or octal by its prefix, and within 32 bits.
// out is left alone on failure.
bool ParseInt(const std::string& word, int* out) {
    if (word.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(word.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<int>(v);
    return true;
}

// The sign is tested after the conversion, so a negative number is refused but has already been
// written to out.
bool ParseCount(const std::string& word, int* out) { return ParseInt(word, out) && *out >= 0; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A mark or hold name: letters, digits, '-', '_' and '.'.
bool IsName(const std::string& s) {
    if (s.empty() || s.size() > 64) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.'))
            return false;
    return true;
}

// Fields from words[from...]; false (with why) on the first that is not name=value.
bool ReadFields(const std::vector<std::string>& words, size_t from, size_t to, std::vector<ScenarioField>* out, std::string* why) {
    for (size_t i = from; i < to; ++i) {
        ScenarioField f;
        if (!ParseScenarioField(words[i], &f)) {
            *why = "not a field=value: " + words[i];
            return false;
        }
        out->push_back(std::move(f));
    }
    return true;
}

// One statement into the scenario; false with why when it is not understood.
bool ParseStatement(const std::vector<std::string>& w, int line, Scenario* sc, std::string* why) {
    const std::string& k = w[0];
    const size_t n = w.size();
    ScenarioStep step;
    step.line = line;
    if (k == "login") {
        if (n >= 3 && w[1] == "result") {
            ScenarioLogin l;
            // The result has to fit a signed byte.
            if (!ParseInt(w[2], &l.result) || l.result < -128 || l.result > 127) {
                *why = "bad result: " + w[2];
                return false;
            }
            if (!ReadFields(w, 3, n, &l.fields, why)) return false;
            sc->logins.push_back(std::move(l));
            return true;
        }
        // The assignment is also the return value: it sets the flag and reports success.
        if (n == 2 && w[1] == "silent") return sc->silent = true;
        if (n == 2 && w[1] == "nokey") {
            sc->sessionKey = false;
            return true;
        }
        *why = "login takes result <n>, silent or nokey";
        return false;
    }
    if (k == "upgrade" && n == 1) return sc->upgrade = true;
    if (k == "zones" && n == 2 && w[1] == "refuse") return sc->zonesRefuse = true;
    if (k == "page" && n == 1) return sc->page = true;
    if (k == "play" && n == 1) return sc->play = true;
    if (k == "verify" && n == 2) {
        if (w[1] == "wrong") sc->verifyStatus = 1;
        else if (w[1] == "frozen") sc->verifyStatus = 5;
        else if (w[1] == "code") sc->verifyCode = true;
        else {
            *why = "verify takes wrong, code or frozen";
            return false;
        }
        return true;
    }
    if (k == "world" && n == 2) {
        // A file beside the scenarios, never a path.
        if (!IsName(w[1]) || w[1].find("..") != std::string::npos) {
            *why = "bad world file name: " + w[1];
            return false;
        }
        sc->worldFile = w[1];
        return true;
    }
    if (k == "zonecode" && n == 3) {
        // A file under the server's folder, never an absolute path or a way up.
        if (w[1].empty() || w[1].size() > 127 || w[2].empty() || w[2][0] == '/' || w[2].find("..") != std::string::npos) {
            *why = "zonecode takes a code and a picture file under the folder";
            return false;
        }
        sc->zoneCode = w[1];
        sc->zonePicture = w[2];
        return true;
    }
    if (k == "goods") {
        ScenarioGoods g;
        if (n != 4 || !ParseInt(w[1], &g.npc) || !ParseInt(w[2], &g.itemId) || !ParseInt(w[3], &g.price) || g.npc <= 0 ||
            g.itemId <= 0 || g.price < 0) {
            *why = "goods takes <npc id> <item id> <price>";
            return false;
        }
        sc->goods.push_back(g);
        return true;
    }
    if (k == "offer") {
        ScenarioOffer o;
        if (n != 4 || !ParseInt(w[1], &o.actor) || !ParseInt(w[2], &o.itemId) || !ParseInt(w[3], &o.count) || o.actor <= 0 ||
            o.itemId <= 0 || o.itemId > 0xFFFF || o.count <= 0 || o.count > 299) {
            *why = "offer takes <actor id> <item id> <count 1..299>";
            return false;
        }
        sc->offers.push_back(o);
        return true;
    }
    if (k == "experience") {
        ScenarioExperience e;
        e.set = true;
        if (n != 4 || !ParseInt(w[1], &e.now) || !ParseInt(w[2], &e.need) || !ParseInt(w[3], &e.gain) || e.now < 0 ||
            e.need <= 0 || e.gain < 0) {
            *why = "experience takes <now> <need> <gain>";
            return false;
        }
        sc->experience = e;
        return true;
    }
    if (k == "hunt") {
        ScenarioHunt h;
        // The limits on task and monster are those of a signed 16-bit number, the one on count
        // those of an unsigned one.
        if (n != 4 || !ParseInt(w[1], &h.task) || !ParseInt(w[2], &h.monster) || !ParseInt(w[3], &h.count) || h.task <= 0 ||
            h.task > 32767 || h.monster <= 0 || h.monster > 32767 || h.count <= 0 || h.count > 65535) {
            *why = "hunt takes <task> <monster> <count>";
            return false;
        }
        sc->hunts.push_back(h);
        return true;
    }
    if (k == "answer" && n == 3 && w[2] == "off") {
        sc->quietRequests.push_back(w[1]);
        return true;
    }
    if (k == "on") {
        // The first word "send" parts what is matched from what is answered. In "on move x=1 send
        // pos y=2" it is word 3, so x=1 is the match, pos the message and y=2 its field.
        const auto send = std::find(w.begin(), w.end(), "send");
        const size_t at = static_cast<size_t>(send - w.begin());
        // at < 2 means no request stands before "send"; at + 1 >= n means no message follows it,
        // which also covers a missing "send", where at equals n.
        if (n < 4 || at < 2 || at + 1 >= n) {
            *why = "on <request> [field=value...] send <message> field=value...";
            return false;
        }
        ScenarioReply r;
        r.line = line;
        r.request = w[1];
        r.message = w[at + 1];
        if (!ReadFields(w, 2, at, &r.match, why) || !ReadFields(w, at + 2, n, &r.fields, why)) return false;
        sc->replies.push_back(std::move(r));
        return true;
    }
    if ((k == "send" && n >= 2) || k == "entry") {
        step.kind = k == "send" ? ScenarioStep::Kind::kSend : ScenarioStep::Kind::kEntry;
        size_t first = 1;
        if (k == "send") step.message = w[first++];
        if (!ReadFields(w, first, n, &step.fields, why)) return false;
        sc->steps.push_back(std::move(step));
        return true;
    }
    if (k == "raw" && n >= 2) {
        step.kind = ScenarioStep::Kind::kRaw;
        step.message = w[1];
        std::string hex;
        // The hex may be spread over several words, which are joined before parsing; with none the
        // body is empty.
        for (size_t i = 2; i < n; ++i) hex += w[i];
        if (!ParseHexBytes(hex, &step.bytes) || step.bytes.size() > 65000) {
            *why = "bad hex body";
            return false;
        }
        sc->steps.push_back(std::move(step));
        return true;
    }
    if (k == "expect" && n >= 2) {
        step.kind = ScenarioStep::Kind::kExpect;
        step.message = w[1];
        // The wait is 10 seconds unless "within" gives another in milliseconds.
        step.ms = 10000;
        size_t to = n;
        // The options are peeled off the end, "within" first, so "clockstep" has to stand before
        // it. "expect move x=1 clockstep 2 within 500" has 7 words: within brings to down to 5,
        // clockstep to 3, and only x=1 is left as a field. In the other order "within" would be
        // read as a field and refused.
        if (n >= 4 && w[n - 2] == "within") {
            if (!ParseCount(w[n - 1], &step.ms)) {
                *why = "bad time: " + w[n - 1];
                return false;
            }
            to = n - 2;
        }
        if (to >= 4 && w[to - 2] == "clockstep") {
            if (!ParseCount(w[to - 1], &step.clockStep)) {
                *why = "bad clock step: " + w[to - 1];
                return false;
            }
            to -= 2;
        }
        if (!ReadFields(w, 2, to, &step.fields, why)) return false;
        sc->steps.push_back(std::move(step));
        return true;
    }
    if (k == "forget" && n == 2) {
        step.kind = ScenarioStep::Kind::kForget;
        step.message = w[1];
        sc->steps.push_back(std::move(step));
        return true;
    }
    if ((k == "mark" || k == "hold") && n == 2) {
        if (!IsName(w[1])) {
            *why = "bad name: " + w[1];
            return false;
        }
        step.kind = k == "mark" ? ScenarioStep::Kind::kMark : ScenarioStep::Kind::kHold;
        step.name = w[1];
        sc->steps.push_back(std::move(step));
        return true;
    }
    if (k == "voice") {
        static const char* const kVoiceCommands[] = {"peer", "call", "expect", "close", "gone"};
        if (n < 3 || std::find(std::begin(kVoiceCommands), std::end(kVoiceCommands), w[1]) == std::end(kVoiceCommands)) {
            *why = "voice peer|call|expect|close|gone <uin> ...";
            return false;
        }
        // Voice commands are kept apart from the steps, with the line number and the words after
        // "voice"; only the command word and the presence of an argument are checked here.
        sc->voice.push_back(ScenarioVoice{line, std::vector<std::string>(w.begin() + 1, w.end())});
        return true;
    }
    if (k == "sleep" && n == 2) {
        if (!ParseCount(w[1], &step.ms)) {
            *why = "bad time: " + w[1];
            return false;
        }
        step.kind = ScenarioStep::Kind::kSleep;
        sc->steps.push_back(std::move(step));
        return true;
    }
    if ((k == "stall" || k == "close" || k == "townspeople") && n == 1) {
        step.kind = k == "stall" ? ScenarioStep::Kind::kStall
                    : k == "close" ? ScenarioStep::Kind::kClose
                                   : ScenarioStep::Kind::kTownspeople;
        sc->steps.push_back(std::move(step));
        return true;
    }
    if (k == "zonechange" && n <= 3) {
        step.kind = ScenarioStep::Kind::kZoneChange;
        // Both numbers are optional; a missing one leaves the step's default.
        if ((n >= 2 && !ParseCount(w[1], &step.wait)) || (n == 3 && !ParseCount(w[2], &step.timeout))) {
            *why = "zonechange takes seconds";
            return false;
        }
        sc->steps.push_back(std::move(step));
        return true;
    }
    // Exactly three words, so a text with blanks has to be quoted.
    if (k == "check" && n == 3) {
        static const char* const kKinds[] = {"ui", "log", "once", "query", "shot", "unlike", "drawn", "click"};
        if (std::find(std::begin(kKinds), std::end(kKinds), w[1]) == std::end(kKinds)) {
            *why = "check takes ui, log, once, query, shot, unlike, drawn or click: " + w[1];
            return false;
        }
        // A quoted empty text ("") reaches this point as a real, empty word.
        if (w[2].empty()) {
            *why = "check " + w[1] + " without a text";
            return false;
        }
        ScenarioClick click;
        // Parsed only to report a bad click at load time: the result is dropped and the step keeps
        // the text.
        if (w[1] == "click" && !ParseScenarioClick(w[2], &click, why)) return false;
        step.kind = ScenarioStep::Kind::kCheck;
        step.check = w[1];
        step.what = w[2];
        sc->steps.push_back(std::move(step));
        return true;
    }
    if (k == "rekey" && n <= 2) {
        step.kind = ScenarioStep::Kind::kRekey;
        // Without an argument the step's bytes stay empty; with one, exactly 16 bytes are
        // required.
        if (n == 2 && (w[1].rfind("hex:", 0) != 0 || !ParseHexBytes(w[1].substr(4), &step.bytes) || step.bytes.size() != 16)) {
            *why = "rekey takes hex: and 16 bytes";
            return false;
        }
        sc->steps.push_back(std::move(step));
        return true;
    }
    *why = "not understood: " + k;
    return false;
}

}  // namespace

// Splits on blanks, with quotes that may open in the middle of a word, so name="a b" is one word.
// The inWord flag is kept apart from word being empty, as that is what lets "" count as a word.
// Statements end with their line, so a quote left open is an error.
bool SplitScenarioWords(const std::string& line, std::vector<std::string>* words, std::string* why) {
    words->clear();
    std::string word;
    bool inWord = false, quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                word += line[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
            continue;
        }
        // A '#' starts a comment only between words; inside one, as in a#b, it is an ordinary
        // character.
        if (c == '#' && !inWord) break;
        // Counting '\r' as a blank lets files with CRLF line ends parse the same.
        if (c == ' ' || c == '\t' || c == '\r') {
            if (inWord) words->push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '"') quoted = true;
        else word += c;
    }
    if (quoted) {
        *why = "unterminated quote";
        return false;
    }
    if (inWord) words->push_back(word);
    return true;
}

// Tries "type" first on the raw text, because splitting into words would lose its blanks; the
// other forms work on words. out is written only on success.
bool ParseScenarioClick(const std::string& what, ScenarioClick* out, std::string* why) {
    // The text is everything after the one blank that follows "type".
    if (what.rfind("type", 0) == 0 && (what.size() == 4 || what[4] == ' ')) {
        // Covers both "type" alone and "type" with a blank but no text after it.
        if (what.size() <= 5) {
            *why = "type takes a text: " + what;
            return false;
        }
        *out = ScenarioClick{};
        out->form = ScenarioClick::Form::kType;
        out->text = what.substr(5);
        return true;
    }
    std::vector<std::string> w;
    std::istringstream words(what);
    for (std::string word; words >> word;) w.push_back(word);
    if (!w.empty() && w[0] == "key") {
        static const char* const kKeys[] = {"Return", "Escape", "Tab", "BackSpace", "Up", "Down", "Left", "Right",
                                            "Home", "End", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10",
                                            "F11", "F12"};
        ScenarioClick c;
        c.form = ScenarioClick::Form::kKey;
        std::string name = w.size() == 2 ? w[1] : "";
        // Strips held keys in either order, at most once each: "ctrl+shift+A" leaves "A" with both
        // set, while "ctrl+ctrl+A" leaves "ctrl+A", which is no key name and is refused below.
        for (bool more = true; more;) {
            more = false;
            if (name.rfind("ctrl+", 0) == 0 && !c.ctrl) {
                c.ctrl = more = true;
                name.erase(0, 5);
            } else if (name.rfind("shift+", 0) == 0 && !c.shift) {
                c.shift = more = true;
                name.erase(0, 6);
            }
        }
        // A letter alone is typed ("type"); with a held key it is a shortcut.
        const bool letter = name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z';
        const bool named = std::find(std::begin(kKeys), std::end(kKeys), name) != std::end(kKeys);
        if (w.size() != 2 || !(named || (letter && (c.ctrl || c.shift)))) {
            *why = "key takes one of Return, Escape, Tab, BackSpace, Up, Down, Left, Right, Home, End, F1 .. F12, "
                   "each after ctrl+ or shift+ if held, or ctrl+ or shift+ and a letter A .. Z: " + what;
            return false;
        }
        c.text = name;
        *out = c;
        return true;
    }
    if (w.size() == 1 && w[0] == "layout") {
        *out = ScenarioClick{};
        out->form = ScenarioClick::Form::kLayout;
        return true;
    }
    ScenarioClick c;
    size_t at = 0;
    // "still" is taken off the end only when the click starts with left, right or double;
    // elsewhere it stays and spoils the word count checked below.
    if (w.size() > 1 && w.back() == "still" && (w[0] == "left" || w[0] == "right" || w[0] == "double")) {
        c.still = true;
        w.pop_back();
    }
    // After ctrl or shift the button may be left out: "ctrl 10 20" and "ctrl right 10 20" both
    // parse. The at == 0 tests below keep drag, double and hover from being combined with a held
    // key.
    if (!w.empty() && (w[0] == "ctrl" || w[0] == "shift")) {
        (w[0] == "ctrl" ? c.ctrl : c.shift) = true;
        ++at;
    }
    const std::string form = at < w.size() ? w[at] : "";
    size_t points = 2;
    if (form == "drag" && at == 0) {
        c.form = ScenarioClick::Form::kDrag;
        points = 4;
        ++at;
    } else if (form == "double" && at == 0) {
        c.form = ScenarioClick::Form::kDouble;
        ++at;
    } else if (form == "hover" && at == 0) {
        c.form = ScenarioClick::Form::kHover;
        ++at;
    } else if (form == "left" || form == "right") {
        c.right = form == "right";
        ++at;
    } else if (at == 0) {
        *why = "click takes left, right, double, ctrl, shift, drag, hover, type, layout or key: " + what;
        return false;
    }
    // A drag fills all four in order, so "drag 10 20 30 40" gives x 10, y 20, x2 30, y2 40; the
    // other forms stop after two. The exact word count refuses extra words, and ParseCount refuses
    // negative coordinates.
    int* const coords[] = {&c.x, &c.y, &c.x2, &c.y2};
    bool ok = w.size() == at + points;
    for (size_t i = 0; ok && i < points; ++i) ok = ParseCount(w[at + i], coords[i]);
    if (!ok) {
        *why = "click takes " + std::to_string(points) + " client coordinates: " + what;
        return false;
    }
    *out = c;
    return true;
}

// Splits at the first '=', so "a=b=c" is the field a with the value "b=c". An empty name is
// refused, an empty value accepted.
bool ParseScenarioField(const std::string& word, ScenarioField* out) {
    const size_t eq = word.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    out->name = word.substr(0, eq);
    out->value.clear();
    // "\n" in a value is a line feed (a text of several lines, as a mail's).
    for (size_t i = eq + 1; i < word.size(); ++i) {
        if (word[i] == '\\' && i + 1 < word.size() && word[i + 1] == 'n') {
            out->value += '\n';
            ++i;
        } else {
            out->value += word[i];
        }
    }
    return true;
}

// Pairs digits across blanks, so "1f 20" and "1 f20" both give 31 and 32. high holds a waiting
// first digit, or -1 when there is none. On false, out may hold the bytes read so far.
bool ParseHexBytes(const std::string& text, std::vector<uint8_t>* out) {
    out->clear();
    int high = -1;
    for (char c : text) {
        if (c == ' ' || c == '\t') continue;
        const int d = HexDigit(c);
        if (d < 0) return false;
        if (high < 0) {
            high = d;
        } else {
            out->push_back(static_cast<uint8_t>(high << 4 | d));
            high = -1;
        }
    }
    // A digit still waiting means an odd number of them.
    return high < 0;
}

// Checks up to a click belong to the round that click ends, and the next round starts empty, so n
// clicks give n + 1 rounds. The last has no click and may have no checks. Other kinds of step are
// skipped. Rounds hold the given pointers, so the steps must outlive them.
std::vector<ScenarioCheckRound> ScenarioCheckRounds(const std::vector<const ScenarioStep*>& steps) {
    std::vector<ScenarioCheckRound> rounds(1);
    for (const ScenarioStep* s : steps) {
        if (s->kind != ScenarioStep::Kind::kCheck) continue;
        if (s->check == "click") {
            rounds.back().click = s;
            rounds.emplace_back();
        } else {
            rounds.back().checks.push_back(s);
        }
    }
    return rounds;
}

Scenario ParseScenario(const std::string& name, const std::string& text) {
    Scenario sc;
    sc.name = name;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    int clickLine = 0;  // the last click since the last mark (0: none)
    std::vector<std::string> words;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so reported numbers match the text.
        ++number;
        std::string why;
        if (!SplitScenarioWords(line, &words, &why)) {
            sc.errors.push_back("line " + std::to_string(number) + ": " + why);
            continue;
        }
        if (words.empty()) continue;
        const size_t stepsBefore = sc.steps.size();
        if (!ParseStatement(words, number, &sc, &why)) {
            sc.errors.push_back("line " + std::to_string(number) + ": " + why);
            continue;
        }
        // Settings, replies and voice commands add no step and so do not take part in the click
        // rule.
        if (sc.steps.size() == stepsBefore) continue;
        using Kind = ScenarioStep::Kind;
        const ScenarioStep& step = sc.steps.back();
        if (step.kind == Kind::kMark) {
            clickLine = 0;
        } else if (step.kind == Kind::kCheck && step.check == "click") {
            clickLine = number;
        } else if (clickLine != 0 && (step.kind == Kind::kSend || step.kind == Kind::kRaw || step.kind == Kind::kEntry)) {
            // The server would send it before the player has clicked.
            sc.errors.push_back("line " + std::to_string(number) + ": " + words[0] + " after the click of line " +
                                std::to_string(clickLine) + " with no mark between: the server sends a group's steps " +
                                "without waiting for its clicks; put a mark before it");
            // The refused step is removed, so it is never in the result. This ends the life of the
            // object step refers to, so step must not be used after it.
            sc.steps.pop_back();
        }
    }
    return sc;
}
