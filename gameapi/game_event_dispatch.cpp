/*
 * Translates numbered game events into UI events with the argument lists the pages expect. An
 * event first passes the registered hooks, then the table row for its id, if there is one, builds
 * and fires the UI event, and last the id and its two integers go to the UI root, whose answer is
 * returned. Along the way the code keeps the recent chat partners, the selected recipe and the
 * hair mode, which other functions read later. GameApiEvents is the sink through which the rest of
 * the game reaches this path, and InstallGameApiEvents has to run before events can arrive through
 * it.
 */
#include "gameapi/game_event_dispatch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <algorithm>

#include "core/account_data.h"
#include "core/log.h"
#include "core/text_util.h"
#include "gameapi/chat_lines.h"
#include "gameapi/game_api.h"
#include "gameapi/game_event_tables.h"
#include "gameapi/game_event_world.h"
#include "gameapi/master_ui_hook.h"
#include "gameapi/team/team_window.h"
#include "gameapi/ui_event_fire.h"
#include "ui/script/script_host.h"
#include "ui/widget/ui_event_args.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/ui_root.h"
#include "uires/ui_event_ids.h"
#include "world/client_info.h"
#include "world/game_data.h"
#include "world/player/main_player.h"
#include "world/world_features.h"

namespace {

// The sink is installed by address, so the object needs static lifetime.
GameApiEvents g_events;
constexpr int kHookSlots = 4;
// A null entry is an empty slot, which Dispatch skips.
GameEventHook g_hooks[kHookSlots] = {};
RecentChatPartners g_recent;
// -1 stands for no recipe selected; event 1242 puts it back to that.
int32_t g_selectedRecipe = -1;
// Holds the first integer of the last event 1315 that had a table row.
int32_t g_hairMode = 0;

// Buffer sizes of the texts the rows build; a longer text is cut.
constexpr int kChatTextBytes = 2048;
// A label built for a received line holds the partner's name twice, plus the markup around it.
constexpr int kChatLabelBytes = 1024;
constexpr int kShopTitleBytes = 256;
constexpr int kTargetTextBytes = 512;

constexpr int kUiMessagePrivate = kUiOnPrivateLine;
constexpr const char* kSystemLabel = "系统";
constexpr const char* kFamilyMember = "家族成员";

// -1 is the closing value, so 0 counts as open: 0 gives 1, and -1 gives 0.
int32_t Open(int32_t a) { return a != -1 ? 1 : 0; }
int32_t AOr0(int32_t a) { return a != -1 ? a : 0; }
const char* Str(const char* t) { return t ? t : ""; }

// The longest front of text[0..length) that fits `size` bytes with its
// terminator and never ends inside a double-byte character.
size_t BoundedLength(const char* text, size_t length, int size) {
    // One byte is kept for the terminator; a size of zero or less leaves no room and the result is
    // an empty front.
    const size_t limit = size > 0 ? static_cast<size_t>(size - 1) : 0;
    size_t at = 0;
    while (at < length) {
        const auto c = static_cast<unsigned char>(text[at]);
        // A byte from 0x81 to 0xFE opens a two-byte character, but only if another byte follows; a
        // lone one at the end of the input counts as a single byte.
        const size_t n = (c >= 0x81 && c <= 0xFE && at + 1 < length) ? 2 : 1;
        // Whole characters are taken or left. With size 4 the limit is 3: one ASCII letter and two
        // double-byte characters advance to 1, then 3, and the last would need 5, so 3 is
        // returned.
        if (at + n > limit) break;
        at += n;
    }
    return at;
}

// A text cut to fit `size` bytes with its terminator, never inside a character.
std::string Bounded(const char* text, int size) {
    // A null text becomes an empty string, so strlen never sees null.
    const char* t = Str(text);
    return std::string(t, BoundedLength(t, std::strlen(t), size));
}

// A form filled into `size` bytes; a cut never splits a character.
template <size_t N, class... T>
std::string_view FormatBounded(char (&buf)[N], const char* form, T... values) {
    // snprintf returns the length it wanted, not the length it wrote. For a 256-byte buffer and a
    // wanted length of 300 the next line gives 255; a negative result, meaning an error, gives 0.
    const int wanted = std::snprintf(buf, N, form, values...);
    const size_t written = wanted < 0 ? 0 : std::min(static_cast<size_t>(wanted), N - 1);
    // The view points into the caller's buffer, so it must be used or copied before that buffer
    // goes out of scope.
    return std::string_view(buf, BoundedLength(buf, written, static_cast<int>(N)));
}

void Fire(int uiEvent, const UiEventArgs& args) { FireGameUiEvent(uiEvent, args); }

// ---- rows of their own ------------------------------------------------------

void MessageBoxRow(const GameEventArgs& g) {
    // The value kHideBox in a closes the box; any other value opens it with text1 and passes b
    // along.
    const bool open = g.a != kHideBox;
    UiMessageBox(open ? 1 : 0, open ? Str(g.text1) : "", "Message", g.b);
    // After a close, the game data drops its record of the box as well, if game data exists.
    if (!open && g_pGameData) g_pGameData->ForgetMessageBox();
}

void ShopRow(const GameEventRow& row, const GameEventArgs& g) {
    std::string npc, title;
    // Without a name for the NPC the event still fires, with an empty title.
    if (EventWorld().InteractNpcName(npc)) {
        char buf[kShopTitleBytes];
        // The assignment copies the text into the string, which outlives buf.
        title = FormatBounded(buf, g.a == 0 ? "%s的出售商店" : "%s的收购商店", npc.c_str());
    }
    // Takes bit 5 of the parameter alone: 32 gives 1, while 31 and 64 give 0.
    const int32_t flag = (EventWorld().InteractParam() >> 5) & 1;
    Fire(row.uiEvent, UiEventArgs::Of(Open(g.a), g.a, g.b, title, flag));
}

// Private lines: 1275 said by the player, 1276 received, 1282 a notice.
void PrivateLineRow(uint32_t id, const GameEventArgs& g) {
    // With no main player the line is dropped before the partner list is touched.
    const char* player = ChatMainPlayerName();
    if (!player) return;
    const char* partner = Str(g.text1);
    const bool watching = EventWorld().WatchingArenaFight();
    char linkBuf[kChatLabelBytes];
    std::string_view label;
    if (id == 1275) {
        // While watching an arena fight, lines the player said carry the name held before
        // spectating; if that is null the label is empty.
        label = watching ? Str(EventWorld().OwnNameBeforeSpectating()) : player;
    } else if (id == 1276) {
        // The label is a view into linkBuf, which is why that buffer is declared outside the
        // branch: it has to live until the last line has been fired.
        label = FormatBounded(linkBuf, "/C26/<talkto=%s>%s/<>/C00", partner, partner);
    } else {
        label = kSystemLabel;
    }
    // Only received lines may come as a block; for the other two ids the form is ignored and text2
    // is used.
    const bool block = id == 1276 && g.form == ChatForm::kBlock;
    const bool emptyText = !block && Str(g.text2)[0] == '\0';
    // A received line moves the partner to the front even when it is empty, a said line only when
    // it has text, and a notice never does. Nothing is recorded while watching a fight.
    if (!watching && (id == 1276 || (id == 1275 && !emptyText))) g_recent.Touch(partner);
    // An empty said line or notice is sent as an empty system line. An empty received line goes on
    // below and keeps its talk link as the label.
    if (emptyText && id != 1276) {
        Fire(kUiMessagePrivate, UiEventArgs::Of(partner, kSystemLabel, ""));
        return;
    }
    // One argument list serves every line of a block.
    UiEventArgs args;
    // Each call refills the shared list in the order the handler reads: partner, label, text.
    // Clearing first keeps values of the previous line from piling up.
    auto fireLine = [&](const char* text) {
        const char* t = Str(text);
        args.Clear();
        args.Add(partner);
        args.AddText(label.data(), label.size());
        args.AddText(t, CutAsEscapedLength(t, kChatTextBytes));
        Fire(kUiMessagePrivate, args);
    };
    if (!block) {
        fireLine(g.text2);
        return;
    }
    // A block without a line source fires nothing, though its partner has already been recorded
    // above.
    if (!g.lines) return;
    for (int i = 0; i < g.lines->LineCount(); ++i) fireLine(g.lines->Line(i));
}

void MailRow(const GameEventRow& row, const GameEventArgs& g) {
    // The containers are emptied before the map check, so this happens even when the page is then
    // refused.
    if (g.a == 1) EventWorld().ClearContainer(26);
    if (g.a == 2) EventWorld().ClearContainer(28);
    // For a of 1 or 2, bit 0 of the map flags must be set; otherwise the player gets a system
    // message and no UI event fires. Other values of a skip this check.
    if ((g.a == 1 || g.a == 2) && !(EventWorld().MapFlags() & 1)) {
        ShowSysMsgText(GetCLInfoText("mailincity"));
        return;
    }
    // Values 3 to 5 replace the sender's name with the fixed family label, so text1 is ignored for
    // them.
    const char* name = (g.a >= 3 && g.a <= 5) ? kFamilyMember : Str(g.text1);
    Fire(row.uiEvent, UiEventArgs::Of(g.a, name, Str(g.text2)));
}

void TargetRow(const GameEventRow& row, const GameEventArgs& g) {
    EventTarget t;
    // The lookup runs only when the event carries an actor. A missing target still fires nine
    // values, the same count as a found one, so the handler can clear its display.
    if (!g.hasActor || !EventWorld().FindTarget(g.actorId, t)) {
        Fire(row.uiEvent, UiEventArgs::Of(0, "", "", 0, 0, 0, 0, 0, 0));
        return;
    }
    constexpr int32_t kPlayer = 0, kNpc = 1, kMonster = 2;
    const char* player = ChatMainPlayerName();
    // A monster's caption is compared with the player's name below, and comparing a string with a
    // null pointer is undefined, so the row ends here.
    if (t.kind == kMonster && !player) return;
    const std::string name = Bounded(t.name.c_str(), kTargetTextBytes);
    std::string link = name;
    if (t.kind == kPlayer) {
        char buf[kTargetTextBytes];
        // Only players get a talk link; for NPCs and monsters the link text is the plain name.
        link = FormatBounded(buf, "/<talkto=%s>%s/<>", name.c_str(), name.c_str());
    }
    const bool npc = t.kind == kNpc;
    int32_t mine = 1;
    // A monster counts as the player's when its caption is empty or equals the player's name; the
    // other kinds keep 1.
    if (t.kind == kMonster) mine = (t.caption.empty() || t.caption == player) ? 1 : 0;
    // NPCs report 0 for both hp and level, whatever the lookup returned.
    Fire(row.uiEvent, UiEventArgs::Of(t.isMainPlayer ? 0 : 1, name, link, npc ? 0 : t.hp, npc ? 0 : t.level,
                                      t.kind, t.nameColour, mine, 0));
}

// Splits one code into an open flag and a view number. With b = 0, a = -1 gives 0 and 2, and a = 5
// gives 1 and 2; with b = 7 the view becomes 3 in both cases. For a = 0 or 1 the view is a itself
// and b has no effect.
void StallValues(int32_t a, int32_t b, int32_t& open, int32_t& view) {
    const int32_t closedView = b != 0 ? 3 : 2;
    if (a == -1) open = 0, view = closedView;
    else if (a == 0) open = 1, view = 0;
    else if (a == 1) open = 1, view = 1;
    else open = 1, view = closedView;
}

// ---- the table --------------------------------------------------------------

void RunRow(uint32_t id, const GameEventRow& row, const GameEventArgs& g) {
    const int32_t a = g.a, b = g.b;
    switch (row.values) {
    case EventValues::kNone: Fire(row.uiEvent, UiEventArgs()); break;
    case EventValues::kA: Fire(row.uiEvent, UiEventArgs::Of(a)); break;
    case EventValues::kAB: Fire(row.uiEvent, UiEventArgs::Of(a, b)); break;
    case EventValues::kOpen: Fire(row.uiEvent, UiEventArgs::Of(Open(a))); break;
    case EventValues::kOpenAOr0: Fire(row.uiEvent, UiEventArgs::Of(Open(a), AOr0(a))); break;
    case EventValues::kOpenAOr0B: Fire(row.uiEvent, UiEventArgs::Of(Open(a), AOr0(a), b)); break;
    case EventValues::kOpenAB: Fire(row.uiEvent, UiEventArgs::Of(Open(a), a, b)); break;
    case EventValues::kOpenText: Fire(row.uiEvent, UiEventArgs::Of(Open(a), Str(g.text1))); break;
    case EventValues::kText: Fire(row.uiEvent, UiEventArgs::Of(Str(g.text1))); break;
    case EventValues::kLoHiText:
        // Two 16-bit values travel in a: 0x00020005 is fired as 5 and then 2.
        Fire(row.uiEvent, UiEventArgs::Of(a & 0xFFFF, (a >> 16) & 0xFFFF, Str(g.text1)));
        break;
    // The bits keep their weight and are not reduced to 1: a = 5 fires 1, 0, 4, 0. A handler has
    // to test for non-zero.
    case EventValues::kTradeBits: Fire(row.uiEvent, UiEventArgs::Of(a & 1, a & 2, a & 4, a & 8)); break;
    case EventValues::kTeam: Fire(row.uiEvent, UiEventArgs::Of(b != 0 ? 5 : 0)); break;
    case EventValues::kQuest:
        // Both halves of b are read as signed 16-bit numbers, high half first: 0x0003FFFF fires 3
        // and -1. Without the int16_t cast the low half would arrive as 65535.
        Fire(row.uiEvent, UiEventArgs::Of(a, static_cast<int>(static_cast<int16_t>((b >> 16) & 0xFFFF)),
                                          static_cast<int>(static_cast<int16_t>(b & 0xFFFF))));
        break;
    case EventValues::kStall: {
        int32_t open, view;
        StallValues(a, b, open, view);
        Fire(row.uiEvent, UiEventArgs::Of(open, view));
        break;
    }
    // The kind is not part of the event; it is asked of the event world at the moment of firing.
    case EventValues::kCompose: Fire(row.uiEvent, UiEventArgs::Of(EventWorld().ComposeKind(), a, b)); break;
    case EventValues::kSpecial:
        // These rows are told apart by event id, so a new special row needs a case here as well,
        // or it falls to the default and fires nothing. Event 1340 runs a check and fires no UI
        // event from this function.
        switch (id) {
        case 1125: MessageBoxRow(g); break;
        case 1227: ShopRow(row, g); break;
        case 1275: case 1276: case 1282: PrivateLineRow(id, g); break;
        case 1287: MailRow(row, g); break;
        case 1314: TargetRow(row, g); break;
        case 1340: EventWorld().CheckRepairCost(); break;
        default: break;
        }
        break;
    }
    // State some rows keep for the functions that read it.
    if (id == 1242) g_selectedRecipe = -1;
    // Set after the row has fired, so a handler running inside Fire would still read the previous
    // mode. An id without a table row never gets here and changes neither value.
    if (id == 1315) g_hairMode = a;
}

intptr_t ForwardUiInput(uint32_t id, intptr_t a, intptr_t b) { return UiRootInput(static_cast<int>(id), a, b); }

intptr_t Dispatch(uint32_t id, const GameEventArgs& g, intptr_t rawA, intptr_t rawB) {
    // Hooks run in slot order and before the row, and they see every event that reaches this
    // function, including ids the table does not know.
    for (GameEventHook hook : g_hooks)
        if (hook) hook(id, g);
    if (const GameEventRow* row = FindGameEventRow(id)) RunRow(id, *row, g);
    // The integers are forwarded whether or not a row was found. They come in separately because
    // the argument struct's path uses 32-bit values, while the UI root takes pointer-sized ones.
    return ForwardUiInput(id, rawA, rawB);
}

}  // namespace

intptr_t DispatchGameEventToUi(uint32_t id, intptr_t a, intptr_t b) {
    // Events whose values are texts or actors cannot be expressed as two integers. The call is
    // logged, hooks and row are skipped, and the UI root still gets the id, with zeros in place of
    // the values.
    if (IsTypedGameEvent(id)) {
        LogError("game event %u carries texts or actors: its integer form is refused", id);
        return ForwardUiInput(id, 0, 0);
    }
    // Hooks and rows see the values narrowed to 32 bits, while the UI root gets them at full
    // width: on a 64-bit build 0x100000005 reaches a row as 5.
    return Dispatch(id, GameEventArgs::Ints(static_cast<int32_t>(a), static_cast<int32_t>(b)), a, b);
}

intptr_t DispatchGameEventToUi(uint32_t id, const GameEventArgs& args) { return Dispatch(id, args, args.a, args.b); }

void AddGameEventHook(GameEventHookSlot slot, GameEventHook hook) {
    const int i = static_cast<int>(slot);
    // A slot holds one hook, so a second call for the same slot replaces the first, and null
    // empties it. Slots outside the array are ignored.
    if (i >= 0 && i < kHookSlots) g_hooks[i] = hook;
}

void ClearGameEventHooks() {
    for (GameEventHook& h : g_hooks) h = nullptr;
}

// ---- recent partners ----------------------------------------------------------

bool RecentChatPartners::Touch(const char* name) {
    const char* n = Str(name);
    // Returns false when the name already leads the list; nothing changes, so the role record is
    // not written again.
    if (!names_.empty() && names_.front() == n) return false;
    bool found = false;
    for (auto it = names_.begin(); it != names_.end(); ++it) {
        if (*it == n) {
            // Erasing invalidates the iterator, so the loop has to end here.
            names_.erase(it);
            found = true;
            break;
        }
    }
    // Only a new name needs room made for it. A name that was moved has just freed its own place,
    // so dropping the last one too would lose a partner for nothing.
    if (!found)
        while (static_cast<int>(names_.size()) >= kMax) names_.pop_back();
    names_.insert(names_.begin(), n);
    StoreToRole();
    return true;
}

void RecentChatPartners::StoreToRole() const {
    RoleRecord* role = EventWorld().Role();
    // Without a role record the list lives on in memory only.
    if (!role) return;
    // The whole block is zeroed first, so slots past the current count read back as empty and no
    // older name survives in them.
    std::memset(role->settings.data() + kRecordOffset, 0, kMax * kNameBytes);
    // Slot i starts at i * kNameBytes from the block's offset, and each name is cut at a whole
    // character to fit its slot with a terminator.
    for (int i = 0; i < kMax && i < Count(); ++i)
        role->SetSettingText(kRecordOffset + i * kNameBytes, kNameBytes, Bounded(names_[i].c_str(), kNameBytes));
}

void RecentChatPartners::LoadFromRole() {
    // Cleared before the role is looked up, so a missing role leaves an empty list and not the
    // previous one.
    names_.clear();
    RoleRecord* role = EventWorld().Role();
    if (!role) return;
    for (int i = 0; i < kMax; ++i) {
        std::string n = role->GetSettingText(kRecordOffset + i * kNameBytes, kNameBytes);
        // Empty slots are skipped, which closes gaps: names in slots 0 and 2 become entries 0 and
        // 1.
        if (!n.empty()) names_.push_back(n);
    }
}

const char* RecentChatPartners::Name(int index) const {
    // The pointer belongs to the list and lasts only until the list next changes; an index out of
    // range gives an empty text, not null.
    return index >= 0 && index < Count() ? names_[index].c_str() : "";
}

RecentChatPartners& GetRecentChatPartners() { return g_recent; }

int32_t GetSelectedRecipe() { return g_selectedRecipe; }
void SetSelectedRecipe(int32_t index) { g_selectedRecipe = index; }
int32_t GetHairChangeMode() { return g_hairMode; }

// Hooks are dropped together with the kept values, so whoever needs one has to add it again after
// a reset.
void ResetGameEventState() {
    g_recent.Clear();
    g_selectedRecipe = -1;
    g_hairMode = 0;
    ClearGameEventHooks();
}

// ---- the sink -------------------------------------------------------------------

intptr_t GameApiEvents::DispatchGameEvent(uint32_t id, intptr_t a, intptr_t b) {
    return DispatchGameEventToUi(id, a, b);
}

intptr_t GameApiEvents::DispatchGameEvent(uint32_t id, const GameEventArgs& args) {
    return DispatchGameEventToUi(id, args);
}

namespace {
// The same path is written out inside both script strings of ShowSuitChangeButton, so a change has
// to cover all three places.
constexpr const char* kSuitButton = "UI.gameui.taozhuangchangebtn";
}  // namespace

void GameApiEvents::ShowSuitChangeButton(bool shown) {
    // The player's own switch is set first, so it holds the right value even when the button's
    // page is not loaded.
    if (CMainPlayer* me = ApiMainPlayer()) me->SetSuitSwitch(shown);
    // Only a page that has the button is told.
    UiRoot* root = GetUiRoot();
    if (!root || !root->FindByPath(kSuitButton)) return;
    // The host is reached through the game data, and without either one the script call is
    // skipped.
    if (ScriptHost* host = g_pGameData ? g_pGameData->scriptHost() : nullptr)
        host->DoString(shown ? "Win_ShowWidget('UI.gameui.taozhuangchangebtn', true);"
                             : "Win_ShowWidget('UI.gameui.taozhuangchangebtn', false);");
}

// The three slot values are ignored; every call raises the same panel refresh with 1 and 0.
void GameApiEvents::RefreshItemSlot(int, int, int) { DispatchGameEventToUi(kEventPanelRefresh, 1, 0); }

void GameApiEvents::RaiseUiEvent(int index, const char* argText) {
    // A text that is a whole number reaches the handler as a number; any
    // other text as a text value, never as script.
    const char* text = argText ? argText : "";
    char* end = nullptr;
    const double number = std::strtod(text, &end);
    // The first test keeps an empty text from counting as 0, and the last requires that the number
    // used up the whole text. "12", "1.5" and "1e3" go out as numbers, while "12a" and "" stay
    // text.
    if (*text && end && *end == '\0')
        FireUiEvent(index, UiEventArgs::Of(number));
    else
        FireUiEvent(index, UiEventArgs::Of(text));
}

// The global function takes the text before the title, so the two are swapped here. The leading ::
// is needed because the plain name would find this member.
void GameApiEvents::UiMessageBox(int kind, const char* title, const char* text) {
    ::UiMessageBox(kind, text ? text : "", title ? title : "", 0);
}

// The query result is cut toward zero, so 2.9 is returned as 2.
int GameApiEvents::GetGlobalQuery(int index) { return static_cast<int>(::GetGlobalQuery(index, 0.0f, nullptr)); }

int GameApiEvents::GetGlobalQueryFor(int index, const char* text) {
    return static_cast<int>(::GetGlobalQuery(index, 0.0f, text));
}

void GameApiEvents::AddChatLine(int channel, int flags, const char* text, const char* sender, const char* receiver) {
    ::AddChatLine(channel, flags, text, sender, receiver);
}

// Replaces the list in memory with the names stored in the role record.
void GameApiEvents::RoleRecordArrived() { g_recent.LoadFromRole(); }

void GameApiEvents::PetButlerStep() { Features().PetButlerCare(); }

void InstallGameApiEvents() {
    // Hands out the address of the static object, so running this again installs the same sink.
    SetGameEventSink(&g_events);
    // The master panel is told of its pages before the master module exists.
    InstallMasterUiHook();
    ClaimTeamBoxes();
}
