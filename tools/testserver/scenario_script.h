#pragma once
// Scenario files of the test server (content/testserver/scenarios/<name>.scn):
// how the servers answer the log-in, and a script of steps played on the
// zone connection once the log-in is answered. Parsing is plain text work;
// field names are checked against the message descriptions when the
// scenario is loaded (CheckScenarioFields), and a step that fails at run
// time is reported without stopping the rest.
//
// One statement a line; '#' outside quotes starts a comment; words are
// separated by blanks. Numbers are decimal, 0x-hex or negative. A value is
// a word or a "quoted text" (\" and \\ escapes; UTF-8 here, GBK on the wire);
// in a field's value \n is a line feed.
//
// Settings (anywhere in the file):
//   login result <n> [field=value...]  the answer to a zone log-in (message 0),
//                                      one line per attempt in turn, the last
//                                      one repeating ("login result 3" then
//                                      "login result 0": busy, then in);
//                                      fields change the built answer
//   login silent                       no answer to the log-in at all
//   login nokey                        no session-key message (37) first
//   page                               played on the character page, before
//                                      the world: checks may come before any
//                                      send and look at the page as it stands
//   upgrade                            worlds newer than the client and a
//                                      version server asking for an upgrade
//   zones refuse                       the world list names for every zone a
//                                      port of 127.0.0.1 that refuses each
//                                      connection (bound, never listening)
//   verify wrong|code|frozen           the password verifier refuses (status 1),
//                                      asks for a picture code (2) or reports
//                                      a frozen account (5)
//   world <file>                       message 2 from this world file (the
//                                      demo-world format) instead of demo-world.txt
//   zonecode <code> <picture>          before answering a zone log-in the zone
//                                      sends its verification picture (message
//                                      51, the GIF file <picture> under the
//                                      server's folder) and waits for the typed
//                                      code (request 51, kept for the steps'
//                                      "expect 51"); a wrong code is a failure
//   answer <request> off               no built-in answer to that request
//   play                               the character's play among what a
//                                      "townspeople" step showed is answered:
//                                      an attack (request 15) on a monster with
//                                      the cast, the hit (40 a blow), the death
//                                      at 0 and the monster back 10 s later; a
//                                      pick-up (request 23 sub 0) of a free drop
//                                      with the drop leaving and the item in the
//                                      bag (on a stack of it with room, else the
//                                      first empty slot of bag 1); the first
//                                      option of a townsperson with goods
//                                      (request 22 "option_0") with his shop
//                                      (message 25 kind 2, each good at its
//                                      price; again on its request 25 sub 2),
//                                      and a purchase of them (request 25 sub
//                                      0) the purse pays for with the money
//                                      taken and the goods in bag 1
//                                      ; and the bag and the bar: a piece of
//                                      bag 3 worn (request 23 sub 3) with the
//                                      piece it replaces in its slot, a worn
//                                      piece taken off (sub 4) into bag 3, a
//                                      move or split in one bag (sub 7), a
//                                      shortcut set or cleared (subs 5, 6)
//                                      with the bar's entry, an item of bags
//                                      1-2 used (sub 2) one fewer, 小还丹 and
//                                      大还丹 raising life (message 19), and
//                                      attribute points spent (request 19)
//                                      with the attributes and free points
//   goods <npc> <item> <price>         a good the townsperson with that actor
//                                      id sells, for play (one line each)
//   offer <actor> <item> <count>       for play: the player with that actor id,
//                                      asked to trade (request 26 sub 0),
//                                      takes the trade, offers that item and
//                                      locks; the character's lock (sub 4)
//                                      is followed by his confirmation, and
//                                      the character's (sub 5) ends the trade
//                                      with the item in bag 1 (on a stack of
//                                      it with room, else the first empty
//                                      slot); a cancel (sub 3) closes it
//   experience <now> <need> <gain>     for play: the character's experience and
//                                      what his level needs (attributes 43 and
//                                      44) come with the townspeople; each
//                                      monster he fells gives him <gain> more
//   hunt <task> <monster> <count>      for play: each monster of that ov_cmon
//                                      row he fells counts towards the accepted
//                                      task (message 29's progress of its kill
//                                      goal, as the town's lists give a task:
//                                      accepted at 1, on its first hint); the
//                                      count-th leaves it finished
//   on <request> [field=value...] send <message> field=value...
//                                      whenever the client sends that request
//                                      with those fields, the message goes
//                                      back at once (after any answer of the
//                                      server's own), however far the steps
//                                      are; a value "{path}" of the
//                                      message stands for that field of the
//                                      request ("{data.text.text}"), "{player}"
//                                      for the character's name. Several
//                                      lines for one request go in file order;
//                                      the request stays for an "expect" too
//   voice peer|call|expect|close|gone ...
//                                      the relay's scripted voice peers (the
//                                      words of the control socket's "voice"
//                                      commands, voice_peer.h): run in order
//                                      on a thread of their own from the moment
//                                      the scenario is set, with no game log-in
//                                      needed; a statement answered with an
//                                      error is listed as a failure
//
// Steps (in order, on the zone connection, after the log-in is answered; a
// zone change carries the rest over to the next connection):
//   send <message> field=value...      a server message through its description;
//                                      unnamed fields are zero
//   entry field=value...               message 2 as the built-in answer to the
//                                      character choice builds it, fields changed
//   raw <message> <hex...>             a body sent as it is (enciphered, not encoded)
//   expect <request> [field=value...] [clockstep <s>] [within <ms>]
//                                      waits (10 s by default) for the next client
//                                      request of that id and compares its fields;
//                                      a miss is logged and listed as a failure.
//                                      Given the request's sub-code field (sub,
//                                      code, operation, type, kind), it waits for
//                                      a request with that sub-code; given
//                                      clockstep, for one whose header time is at
//                                      least that many seconds past the header
//                                      time of the request before it
//   forget <request>                   drops the requests of that id the client
//                                      sent so far that no "expect" took (what
//                                      a player's click may or may not send, so
//                                      a later "expect" does not meet it)
//   mark <name>                        the control socket's "wait <name>" returns
//   hold <name>                        waits until the control socket says "release <name>"
//   sleep <ms>
//   stall                              stops reading from the client
//   close                              closes the connection
//   zonechange [wait s] [time-out s]   moves the client to zone G2 (message 33)
//   townspeople                        waits until the character is in the world,
//                                      then shows the world file's NPCs, monsters
//                                      and drops (message 4 each; a corpse also
//                                      dies, message 17 code 1000); NPCs with a
//                                      refresh type only come for events: left out; then
//                                      the character's purse (message 23 item
//                                      change 0) when the world file gives money
//   check ui <handler>                 what the client must show for the send or
//   check log <text>                   raw step before it; the server passes over
//   check once <text>                  these, the whole-client run asserts them: a
//   check query <expression>           UI event handler of the world page called, a
//   check shot "<name> <WxH+X+Y> [away=<x>,<y>]"
//                                      client log line containing the text (once:
//   check unlike "<name> <WxH+X+Y>"    exactly one such line in the whole log), a
//   check drawn "<name> <WxH+X+Y>"     test-agent query answering non-zero, that
//   check click "<form>"               part of the client area as the golden
//                                      picture <name> shows it (unlike: no longer
//                                      as it shows it; drawn: no longer as it was
//                                      before the steps since the last mark, in a
//                                      still frame: the run holds the client's
//                                      clock from before them until its checks
//                                      are done; a shot's away point takes the
//                                      mouse, and the UI's cursor, off the
//                                      region first); click: the player's mouse
//                                      first (asserts nothing by itself), one of
//                                      "left|right <x> <y>", "double <x> <y>" (a
//                                      left double click), "ctrl|shift [left|right]
//                                      <x> <y>" (a click with the key held) and
//                                      "drag <x1> <y1> <x2> <y2>" (the left button
//                                      pressed at the first point, let go at the
//                                      second), "hover <x> <y>" (the pointer
//                                      moved there and left to rest, no button)
//                                      or "type <text>" (the text typed into the
//                                      widget holding the keyboard: plain ASCII
//                                      as key presses, any other text as the
//                                      input method delivers it, GBK bytes)
//                                      or "key <name>" (one key pressed and let
//                                      go: Return, Escape, Tab, BackSpace, Up,
//                                      Down, Left, Right, Home, End, F1 .. F12;
//                                      "ctrl+" or "shift+" before it holds that
//                                      key through it, and with one a letter
//                                      A .. Z may be the key: "key ctrl+V",
//                                      "key shift+Home"); a click or double
//                                      click may end in "still": the mouse is
//                                      then left alone (any input ends an away
//                                      status), so only the checks after it
//                                      show that the client took it
//   rekey [hex:<16 bytes>]             a new session key (message 37, from these
//                                      bytes or a fresh set): the message goes out
//                                      under the old key, everything after it under
//                                      the new one; requests still under the old key
//                                      are read until the first comes under the new
//
// The server sends a group's steps (those up to its mark) without waiting
// for the player's clicks among them, so a send, raw or entry step after a
// click stands after a mark: the parse refuses it otherwise, naming its line.
//
// <message> and <request> are ids or the names of the message lists
// ("zoneChange", "selectChar"). Field names are dotted paths of the
// description ("data.wait.seconds", "items[2].count"). Array values are
// comma lists ("1,2,3"); "hex:0a0b..." gives any field's bytes, where
// "{clock+N}" (or "{clock-N}") stands for the four bytes of the client's
// clock in seconds plus N (its last request's header time and the time since);
// "file:<path>" gives a field the bytes of a file under the server's folder
// (a picture the content tools drew) and "filesize:<path>" its length.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ScenarioField {
    std::string name;
    std::string value;
};

struct ScenarioStep {
    enum class Kind { kSend, kEntry, kRaw, kExpect, kMark, kHold, kSleep, kStall, kClose, kZoneChange, kCheck, kRekey, kTownspeople, kForget };
    Kind kind = Kind::kMark;
    int line = 0;                        // in the file, for reports
    std::string message;                 // send/raw/expect: id or list name
    std::vector<ScenarioField> fields;   // send/entry/expect
    std::vector<uint8_t> bytes;          // raw; rekey: the key bytes (or none)
    std::string name;                    // mark/hold
    int ms = 0;                          // expect: within; sleep
    int clockStep = -1;                  // expect: header seconds past the previous request's (-1: any)
    int wait = 1, timeout = 10;          // zonechange (seconds)
    std::string check, what;             // check: its kind (ui, log, ...) and its argument
};

// An "on ... send ..." statement: a message sent back for each request
// that matches.
struct ScenarioReply {
    int line = 0;
    std::string request;                // id or list name
    std::vector<ScenarioField> match;   // the request's fields that must hold
    std::string message;                // id or list name
    std::vector<ScenarioField> fields;  // "{path}" values: the request's field
};

// A "voice ..." statement: its words after "voice".
struct ScenarioVoice {
    int line = 0;
    std::vector<std::string> words;
};

struct ScenarioLogin {
    int result = 0;
    std::vector<ScenarioField> fields;
};

// A townsperson's good on sale at its price ("goods").
struct ScenarioGoods {
    int32_t npc = 0, itemId = 0, price = 0;
};

// A player in the town who trades an item away when asked ("offer").
struct ScenarioOffer {
    int32_t actor = 0, itemId = 0, count = 0;
};

// The character's experience under play ("experience"): set when given.
struct ScenarioExperience {
    bool set = false;
    int32_t now = 0, need = 0, gain = 0;
};

// A task whose kill goal the felled monsters of one row count towards ("hunt").
struct ScenarioHunt {
    int32_t task = 0, monster = 0, count = 0;
};

struct Scenario {
    std::string name;
    std::vector<ScenarioLogin> logins;  // empty: every log-in is accepted
    bool silent = false;
    bool sessionKey = true;
    bool upgrade = false;
    bool zonesRefuse = false;  // every zone of the world list refuses connections
    bool page = false;  // played on the character page; checks need no send
    bool play = false;  // attacks and pick-ups in the shown town are answered
    int verifyStatus = -1;  // -1: the verifier checks the password
    bool verifyCode = false;
    std::string worldFile;
    std::vector<ScenarioGoods> goods;  // in the order of their shops
    std::vector<ScenarioOffer> offers;  // one a trading player
    ScenarioExperience experience;
    std::vector<ScenarioHunt> hunts;
    std::string zoneCode, zonePicture;  // "zonecode": the code and the picture file
    std::vector<std::string> quietRequests;  // as written (ids or names)
    std::vector<ScenarioReply> replies;      // answered whenever they come
    std::vector<ScenarioStep> steps;
    std::vector<ScenarioVoice> voice;  // run beside the steps, on the relay
    // "line N: why" for every line that was not understood; the others stand.
    std::vector<std::string> errors;

    // The answer to the n-th log-in attempt (from 0).
    ScenarioLogin Login(size_t attempt) const {
        if (logins.empty()) return ScenarioLogin{};
        return logins[attempt < logins.size() ? attempt : logins.size() - 1];
    }
};

// What "check click" asks the player's mouse to do.
struct ScenarioClick {
    enum class Form { kClick, kDouble, kDrag, kHover, kType, kLayout, kKey };
    Form form = Form::kClick;
    bool right = false;        // the right button (clicks only)
    bool ctrl = false, shift = false;  // the key held through the click or key
    int x = 0, y = 0;          // where; a drag presses here
    int x2 = 0, y2 = 0;        // where a drag lets go
    std::string text;          // what is typed (UTF-8); key: the key's name ("V" for ctrl+V)
    bool still = false;        // the mouse is left alone after it (see "still")
};
// "left 10 20", "double 10 20", "ctrl right 10 20", "drag 1 2 3 4",
// "hover 10 20", "type abc123", "layout" (the keyboard layout changes)...;
// false (with why) when the text is none of the forms.
bool ParseScenarioClick(const std::string& what, ScenarioClick* out, std::string* why);

// The checks of a group of steps, cut at its clicks: each round is the checks
// above one click, asked until they all hold before the click is made and
// held from then on, and the last round (click null) is the checks below the
// last click, which the final pass asks. `steps` is the group's steps in
// order; steps that are not checks are passed over.
struct ScenarioCheckRound {
    const ScenarioStep* click = nullptr;
    std::vector<const ScenarioStep*> checks;
};
std::vector<ScenarioCheckRound> ScenarioCheckRounds(const std::vector<const ScenarioStep*>& steps);

// Reads a scenario; bad lines go to errors and are left out.
Scenario ParseScenario(const std::string& name, const std::string& text);

// Splits a line into words, honouring quotes and comments; false (with why)
// on an unterminated quote.
bool SplitScenarioWords(const std::string& line, std::vector<std::string>* words, std::string* why);
// "name=value" into a field; false when there is no '=' or no name. "\n"
// in the value stands for a line feed.
bool ParseScenarioField(const std::string& word, ScenarioField* out);
// "0a 0b0c" into bytes; false on an odd count or a non-hex character.
bool ParseHexBytes(const std::string& text, std::vector<uint8_t>* out);
