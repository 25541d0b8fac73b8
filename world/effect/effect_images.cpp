// The effect manager's store of small shared pictures, the emote and slash
// codes of chat text, money and digit-sprite numbers, and the head bubbles.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/avatar_id.h"
#include "core/file_mgr.h"
#include "core/log.h"
#include "core/random.h"
#include "core/res_table.h"
#include "display/include/display.h"
#include "gfx/avatar_sprite.h"
#include "gfx/frame_clock.h"
#include "gfx/sprite_image.h"
#include "ui/classes/rich_text.h"
#include "world/effect/effect_mgr.h"

namespace {

// The position in this list is the style number that DrawNpcHeadIcons chooses, so the order must
// stay as it is: bubble kind 2 takes style 4, "dragon", and kinds 4 to 14 take kind + 2, which
// makes kind 4 style 6, "mushroom".
const char* const kPlateStyleNames[EffectMgr::kPlateStyles] = {
    "red", "huang", "blur", "guaiwu", "dragon", "phoenix", "mushroom", "duck", "horse",
    "cat", "ccat", "gman", "cai", "nian", "zhang", "zhao", "zhu"};
// DrawNamePlate indexes the pieces in this order: left cap, tiled middle, right cap, and the piece
// hung under the centre.
const char* const kPlatePieces[4] = {"left", "middle", "right", "zhiyin"};
constexpr int kSymbolRecord = 20;  // key and a 16-byte name

// Class and hair 0..8 as the head file names number them.
constexpr int kHeadNumber[9] = {1, 1, 2, 3, 4, 5, 6, 7, 8};

// Takes the pointer by reference so that the slot is cleared as well. A second call on the same
// slot then does nothing, and the getters can read null as "not loaded".
void ReleaseImage(SpriteImage*& s) {
    if (s) s->Release();
    s = nullptr;
}

}  // namespace

// The caller takes over the new image and must give it back with Release. The file is not checked
// for here, which is the difference from LoadIfPresent.
SpriteImage* EffectMgr::Load(const char* path) { return new SpriteImage(display_, path); }

SpriteImage* EffectMgr::LoadIfPresent(const char* path) {
    if (!GameFileExists(path)) return nullptr;
    return Load(path);
}

// Fills the raw pointer slots without releasing what they held, so ReleaseCommonImages has to run
// before this is called a second time.
void EffectMgr::LoadCommonImages() {
    char path[256];
    for (int i = 0; i < kEmotes; ++i) {
        std::snprintf(path, sizeof path, "res\\biaoqing\\%.2d.gsa", i + 1);
        emotes_[i].sprite = LoadIfPresent(path);
    }
    {
        CResTable symbols("ov_symbol.bin");
        // Shorter records cannot hold a key and a name.
        const bool usable = symbols.IsLoaded() && symbols.RequireRecordSize(kSymbolRecord);
        // Emotes are looked up by their 0-based index as the key. One without a record keeps its
        // name as it was, and ParseChatCode skips emotes whose name is empty.
        for (int i = 0; i < kEmotes; ++i) {
            const auto* rec = usable ? static_cast<const uint8_t*>(symbols.Find(i)) : nullptr;
            if (!rec) continue;
            // The name follows the 4-byte key. Copying 15 of its 16 bytes and setting the last to
            // zero ends the string even when the record holds no terminator.
            std::memcpy(emotes_[i].name, rec + 4, 15);
            emotes_[i].name[15] = 0;
            // The typed codes count from 1 while the array counts from 0, so emote 0 answers to
            // "/1" and emote 11 to "/12".
            std::snprintf(emotes_[i].code, sizeof emotes_[i].code, "/%d", i + 1);
        }
    }
    LogMessage("load ploader ok.");
    for (int i = 0; i < 25; ++i) {
        // Files 200 to 224 land in slots 0 to 24, the same range that the "/P" chat code accepts.
        std::snprintf(path, sizeof path, "res\\texticon\\%d.gsa", 200 + i);
        textIcons_[i] = LoadIfPresent(path);
    }
    for (int i = 0; i < 17; ++i) {
        std::snprintf(path, sizeof path, "res\\npcicon\\face%.2d.gsa", i + 1);
        faces_[i] = Load(path);
    }
    bubbleFrame_ = Load("res\\npcicon\\paopao_01.gsa");
    talkFrame_ = Load("res\\npcicon\\talkbk_01.gsa");
    for (int s = 0; s < kPlateStyles; ++s)
        for (int p = 0; p < 4; ++p) {
            std::snprintf(path, sizeof path, "res/npcicon/%s_%s.gsa", kPlateStyleNames[s], kPlatePieces[p]);
            plates_[s][p] = Load(path);
        }
    for (HeadBubble& b : bubbles_) b.text = std::make_unique<RichText>();
    LogMessage("load 7777777777777 ok.");
    static const char* const kMarks[6] = {"res\\buddy\\sketch_wanjia.gsa", "res\\buddy\\sketch_duiyou.gsa",
                                          "res\\buddy\\sketch_lnpc.gsa",   "res\\buddy\\sketch_snpc.gsa",
                                          "res\\buddy\\sketch_lproc.gsa",  "res\\buddy\\sketch_sproc.gsa"};
    for (int i = 0; i < 6; ++i) markIcons_[i] = Load(kMarks[i]);
    static const char* const kBuddy[4] = {"res\\buddy\\teachericon.gsa", "res\\buddy\\maleicon.gsa",
                                          "res\\buddy\\femaleicon.gsa", "res\\buddy\\yxicon.gsa"};
    for (int i = 0; i < 4; ++i) buddyIcons_[i] = Load(kBuddy[i]);
    onlineBars_[0] = Load("res\\buddy\\onlinebar.gsa");
    onlineBars_[1] = Load("res\\buddy\\offlinebar.gsa");
    ring_ = std::make_unique<SpriteObject>(display_, "res/effect/fanwei.gsa", 0, 0, 100);
    arrow_ = std::make_unique<AvatarSprite>();
    arrow_->SetAvatar(MakeAvatarId(201, 9006));
    miss_ = Load("res/effect/miss.gsa");
    sketchMark_ = Load("res/effect/sketchmap.gsa");
    // The first three must stay gold, silver and copper, because DrawMoney pairs these slots with
    // its three amounts by index.
    static const char* const kMoney[16] = {
        "res\\effect\\gold.gsa",      "res\\effect\\silver.gsa",    "res\\effect\\copper.gsa",
        "res\\effect\\bowlder.gsa",   "res\\effect\\youjian.gsa",   "res\\effect\\mail.gsa",
        "res\\effect\\charstate.gsa", "res\\effect\\shuliang1.gsa", "res\\effect\\shuliang2.gsa",
        "res\\effect\\shuliang3.gsa", "res\\effect\\disable.gsa",   "res\\effect\\helpicon1.gsa",
        "res\\effect\\helpicon2.gsa", "res\\effect\\helpicon3.gsa", "res\\effect\\helpicon4.gsa",
        "res\\effect\\emblem1.gsa"};
    for (int i = 0; i < 16; ++i) money_[i] = Load(kMoney[i]);
    family_[0] = Load("res\\uires\\family\\relation.gsa");
    family_[1] = Load("res\\uires\\family\\detailitembk.gsa");
    famStash_ = Load("res\\effect\\famstash1.gsa");
    wearBack_ = Load("res\\endurance\\endurancebk.gsa");
    for (int i = 0; i < 11; ++i) {
        std::snprintf(path, sizeof path, "res\\endurance\\endurance%.2d.gsa", i);
        wear_[i].SetSprite(Load(path));
    }
    LogMessage("load 999999999999 ok.");
}

// Gives back what LoadCommonImages and the getters hold. Pointers handed out earlier by the
// getters must not be used after this call.
void EffectMgr::ReleaseCommonImages() {
    for (Emote& e : emotes_) ReleaseImage(e.sprite);
    for (auto& s : textIcons_) ReleaseImage(s);
    for (auto& s : faces_) ReleaseImage(s);
    ReleaseImage(bubbleFrame_);
    ReleaseImage(talkFrame_);
    for (auto& style : plates_)
        for (auto& s : style) ReleaseImage(s);
    // The text objects go too, which is why SetNpcHeadIcon creates one when it finds none and
    // DrawNpcHeadIcons tests for null.
    for (HeadBubble& b : bubbles_) {
        ReleaseImage(b.kindIcon);
        b.text.reset();
    }
    for (auto& s : markIcons_) ReleaseImage(s);
    for (auto& s : buddyIcons_) ReleaseImage(s);
    for (auto& s : onlineBars_) ReleaseImage(s);
    ring_.reset();
    arrow_.reset();
    for (auto& m : markers_) m.reset();
    ripple_.reset();
    ReleaseImage(miss_);
    ReleaseImage(sketchMark_);
    for (auto& s : money_) ReleaseImage(s);
    for (auto& s : family_) ReleaseImage(s);
    ReleaseImage(famStash_);
    ReleaseImage(wearBack_);
    for (EnduranceAnim& w : wear_) w.SetSprite(nullptr);
    for (HeadCacheEntry& h : headCache_) ReleaseImage(h.image);
    for (KeyedImage* k : {&portrait_, &sketch_, &mini_, &story_}) ReleaseImage(k->image);
    ReleaseImage(petImage_);
    ReleaseImage(petIcon_);
    ReleaseImage(dialogHead_);
    for (auto& s : headPictures_) ReleaseImage(s);
    for (auto& [path, s] : cached_) s->Release();
    cached_.clear();
    for (auto& [path, t] : timedSprites_) t.image->Release();
    timedSprites_.clear();
    // These two are borrowed from timedSprites_, whose images were released just above, so they
    // are cleared and not released again. MeasureNumber and DrawNumber return 0 until
    // SetNumberSprites is called again.
    numberDigits_ = numberSign_ = nullptr;
}

// --- getters ---

SpriteImage* EffectMgr::GetMoneyImage(int i) const { return i >= 0 && i < 16 ? money_[i] : nullptr; }

// Keeps one portrait at a time, so the returned pointer lasts until another id is asked for. When
// the file is missing the image stays null, and the next call looks for the file again.
SpriteImage* EffectMgr::GetNpcPortrait(int id) {
    if (portrait_.id != id || !portrait_.image) {
        ReleaseImage(portrait_.image);
        char path[64];
        std::snprintf(path, sizeof path, "res\\dlgpic\\N%d.gsa", id);
        portrait_.image = LoadIfPresent(path);
        portrait_.id = id;
    }
    return portrait_.image;
}

SpriteImage* EffectMgr::GetSketchMap(const char* name) {
    // A null name counts as empty. Names are cut to 63 characters before the comparison, so two
    // names that differ only after that point share one picture.
    const std::string key = std::string(name ? name : "").substr(0, 63);
    if (key != sketch_.key || !sketch_.image) {
        ReleaseImage(sketch_.image);
        const std::string path = "res\\sketchmap\\" + key + ".gsa";
        sketch_.image = LoadIfPresent(path.c_str());
        sketch_.key = key;
    }
    return sketch_.image;
}

// Works like GetSketchMap but has its own slot and folder, so asking for one kind of map does not
// drop the other.
SpriteImage* EffectMgr::GetMiniMap(const char* name) {
    const std::string key = std::string(name ? name : "").substr(0, 63);
    if (key != mini_.key || !mini_.image) {
        ReleaseImage(mini_.image);
        const std::string path = "res\\minimap\\" + key + ".gsa";
        mini_.image = LoadIfPresent(path.c_str());
        mini_.key = key;
    }
    return mini_.image;
}

SpriteImage* EffectMgr::GetStoryImage() {
    if (!story_.image) story_.image = Load("res\\effect\\story.gsa");
    return story_.image;
}

// The large picture and the icon change together when the pet id changes, whichever of them was
// asked for. Pet 7 gives "M7.gsa" for the picture and "M007.gsa" for the icon, each with a stock
// file to fall back on.
SpriteImage* EffectMgr::GetPetImage(int petId, bool icon) {
    if (petId != petId_) {
        ReleaseImage(petImage_);
        ReleaseImage(petIcon_);
        char path[64];
        // An id of 0 or less has no large picture: petImage_ stays null after the release above,
        // while the icon still falls back to M000.
        if (petId > 0) {
            std::snprintf(path, sizeof path, "res\\pet\\M%d.gsa", petId);
            petImage_ = LoadIfPresent(path);
            if (!petImage_) petImage_ = Load("res\\pet\\M203.gsa");
        }
        std::snprintf(path, sizeof path, "res\\peticon\\M%.3d.gsa", petId);
        petIcon_ = LoadIfPresent(path);
        if (!petIcon_) petIcon_ = Load("res\\peticon\\M000.gsa");
        petId_ = petId;
    }
    return icon ? petIcon_ : petImage_;
}

// The 15 slots hold two pictures for each index 0 to 4, then five name pictures from slot 10.
// Index 3 with sub 1 is slot 7 and "pic4_1.gsa"; the name picture of index 3 is slot 13 and
// "name4.gsa". sub must be 0 or 1, or the slot belongs to another index.
SpriteImage* EffectMgr::GetHeadPicture(int index, int sub, bool namePicture) {
    char path[64];
    int slot;
    if (namePicture) {
        slot = index + 10;
        std::snprintf(path, sizeof path, "res\\head\\name%d.gsa", index + 1);
    } else {
        slot = sub + index * 2;
        std::snprintf(path, sizeof path, "res\\head\\pic%d_%d.gsa", index + 1, sub);
    }
    if (slot < 0 || slot >= 15) return nullptr;
    if (!headPictures_[slot]) headPictures_[slot] = Load(path);
    return headPictures_[slot];
}

// Holds a single head, so a call with other values releases the one returned before. Class 7, hair
// 2, variant 1 has its class number 7 swapped to 8 and loads "DThed082_01.gsa"; variant 0 keeps
// the 7 and ends in "_51".
SpriteImage* EffectMgr::GetDialogHead(int cls, int hair, int variant) {
    if (cls < 0 || cls > 8 || hair < 0 || hair > 8) return nullptr;
    if (dialogHead_ && cls == dialogCls_ && hair == dialogHair_ && variant == dialogVariant_) return dialogHead_;
    int c = kHeadNumber[cls];
    if (variant == 1) c = c == 7 ? 8 : c == 8 ? 7 : c;
    char path[64];
    std::snprintf(path, sizeof path, "res/head/DThed%.2d%d_%.2d.gsa", c, kHeadNumber[hair], variant ? 1 : 51);
    ReleaseImage(dialogHead_);
    dialogHead_ = Load(path);
    dialogCls_ = cls;
    dialogHair_ = hair;
    dialogVariant_ = variant;
    return dialogHead_;
}

SpriteImage* EffectMgr::GetHeadImage(int cls, int hair, int variant) {
    // Callers keep to 0..8; anything else would index past the name table.
    if (cls < 0 || cls > 8 || hair < 0 || hair > 8) return nullptr;
    for (HeadCacheEntry& h : headCache_)
        if (h.image && h.cls == cls && h.hair == hair && h.variant == variant) return h.image;
    int c = kHeadNumber[cls];
    if (variant != 0) c = c == 7 ? 8 : c == 8 ? 7 : c;
    char path[64];
    std::snprintf(path, sizeof path, "res/head/ROdir%.2d%d_%.2d.gsa", c, kHeadNumber[hair], variant ? 1 : 51);
    // The slot to replace is picked at random, with no record of use kept. A head returned earlier
    // can therefore be released by any later miss, so callers should ask again each time and not
    // keep the pointer.
    HeadCacheEntry& h = headCache_[YxRand() % 64];
    ReleaseImage(h.image);
    h.image = Load(path);
    h.cls = cls;
    h.hair = hair;
    h.variant = variant;
    return h.image;
}

// Images stay in the map until ReleaseCommonImages, so the set of paths passed in decides how much
// it holds. A string is built only on a miss.
SpriteImage* EffectMgr::GetCachedImage(const char* path) {
    // Asked for every HP bar of every frame: found without making a string.
    const std::string_view key = path ? path : "";
    auto it = cached_.find(key);
    if (it != cached_.end()) return it->second;
    const std::string name(key);
    SpriteImage* s = Load(name.c_str());
    cached_.emplace(name, s);
    return s;
}

// --- drawing helpers ---

void EffectMgr::DrawCommonImage(int index, int x, int y, unsigned colour) {
    // The slot test comes before the size is read, since the picture is centred on x, y by half
    // its width and height.
    if (index < 0 || index >= 6 || !markIcons_[index]) return;
    SpriteImage* s = markIcons_[index];
    s->DrawFrame(x - s->GetWidth() / 2, y - s->GetHeight() / 2, colour, 0);
}

void EffectMgr::DrawBuddyIcon(int x, int y, bool online, bool teacher, bool male, bool messenger) {
    // The flags are ranked: messenger wins over teacher, and teacher over male or female.
    SpriteImage* s = messenger ? buddyIcons_[3] : teacher ? buddyIcons_[0] : male ? buddyIcons_[1] : buddyIcons_[2];
    if (s) s->Draw(x, y, online ? 0 : 1);
}

void EffectMgr::DrawOnlineBar(int x, int y, bool online) {
    if (SpriteImage* s = onlineBars_[online ? 0 : 1]) s->Draw(x, y, 0);
}

// One gold is 1000 silver and one silver is 1000 copper. An amount of 12345678 gives k = 12345,
// copper 678, gold 12 and silver 345.
void EffectMgr::DrawMoney(int64_t amount, const Rect& box, unsigned colour, bool leftAligned) {
    if (!money_[0]) return;
    const int64_t k = amount / 1000;
    const int64_t copper = amount - 1000 * k;
    const int64_t gold = k / 1000;
    const int64_t silver = k - 1000 * gold;
    const int64_t values[3] = {gold, silver, copper};
    const int c = money_[0]->GetWidth();
    // Each of the three columns is an icon plus 18 pixels for its number. With icons 12 wide a
    // column is 30 and the row 90, so in a box 120 wide the centred row starts 15 pixels in.
    const int unit = (3 * c + 54) / 3;
    for (int j = 0; j < 3; ++j) {
        int x = box.x + j * unit;
        if (!leftAligned) x += (box.w - (3 * c + 54)) / 2;
        if (money_[j]) money_[j]->Draw(x, box.y + (box.h - 12) / 2, 0);
        // Amounts are 64-bit: gold alone may pass what an int holds.
        char text[24];
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(values[j]));
        if (display_) display_->DrawTextBox(x + c, box.y, unit - c, box.h, text, 12, 0, colour, 5);
    }
}

// Chooses the sprites that MeasureNumber and DrawNumber use from then on, so it must be called
// before them. widths, when given, must point to 12 values: digits 0 to 9, then plus, then minus.
// They are copied, so the caller's array need not last.
void EffectMgr::SetNumberSprites(const char* digitPath, const char* signPath, const int* widths) {
    numberWidths_.clear();
    if (widths) numberWidths_.assign(widths, widths + 12);
    const uint32_t now = GetTick();
    auto take = [&](const char* path) -> SpriteImage* {
        if (!path) return nullptr;
        auto it = timedSprites_.find(path);
        if (it != timedSprites_.end()) {
            // The stamp tells when the sprite was last chosen here; drawing with it does not renew
            // it.
            it->second.lastUse = now;
            return it->second.image;
        }
        SpriteImage* s = Load(path);
        timedSprites_[path] = TimedSprite{s, now};
        return s;
    };
    numberDigits_ = take(digitPath);
    numberSign_ = take(signPath);
}

namespace {
// Decimal digits of a magnitude, most significant first.
int DigitsOf(uint64_t m, char* out) {
    // A 64-bit number has at most 20 digits, so 24 places are enough here and in the callers'
    // buffers. No terminator is written; the returned count is the length.
    char tmp[24];
    int n = 0;
    // The body runs once even for zero, so that 0 yields the one digit "0".
    do {
        tmp[n++] = char('0' + m % 10);
        m /= 10;
    } while (m);
    for (int i = 0; i < n; ++i) out[i] = tmp[n - 1 - i];
    return n;
}
// |value| without overflow for INT_MIN.
uint64_t Magnitude(int value) { return value < 0 ? uint64_t(-int64_t(value)) : uint64_t(value); }
}  // namespace

// Must follow the same rules as DrawNumber or centred numbers shift. For -120 with digits 10 wide,
// a sign 8 wide and spacing 2, no width table: 30 + 4 for the digits, 8 + 2 for the sign, 44 in
// all. Zero has no sign.
int EffectMgr::MeasureNumber(int value, int& width, int& height, int spacing) const {
    width = height = 0;
    if (!numberDigits_) return 0;
    char digits[24];
    const int d = DigitsOf(Magnitude(value), digits);
    const bool table = numberWidths_.size() == 12;
    for (int i = 0; i < d; ++i) width += table ? numberWidths_[size_t(digits[i] - '0')] : numberDigits_->GetWidth();
    width += spacing * (d - 1);
    if (value != 0 && numberSign_)
        width += (table ? numberWidths_[value > 0 ? 10 : 11] : numberSign_->GetWidth()) + spacing;
    height = numberDigits_->GetHeight();
    return height;
}

// x is the left edge of the whole number, sign included. Returns how many digits were drawn,
// without the sign.
int EffectMgr::DrawNumber(int value, int x, int y, unsigned colour, int spacing) {
    if (!numberDigits_) return 0;
    const bool table = numberWidths_.size() == 12;
    if (value != 0 && numberSign_) {
        // Frame 0 of the sign sprite is plus and frame 1 is minus, matching entries 10 and 11 of
        // the width table.
        const int s = value < 0 ? 1 : 0;
        if (table) {
            numberSign_->DrawFrame(x + (numberWidths_[size_t(10 + s)] - numberSign_->GetWidth()) / 2, y, colour, s);
            x += numberWidths_[size_t(10 + s)];
        } else {
            numberSign_->DrawFrame(x, y, colour, s);
            x += numberSign_->GetWidth();
        }
        x += spacing;
    }
    char digits[24];
    const int d = DigitsOf(Magnitude(value), digits);
    for (int i = 0; i < d; ++i) {
        const int n = digits[i] - '0';
        // With a table, the frame is centred in its cell and may overhang it: a frame 14 wide in a
        // cell of 10 starts 2 pixels to the left, while the pen still moves by 10.
        if (table) {
            numberDigits_->DrawFrame(x + (numberWidths_[size_t(n)] - numberDigits_->GetWidth()) / 2, y, colour, n);
            x += numberWidths_[size_t(n)] + spacing;
        } else {
            numberDigits_->DrawFrame(x, y, colour, n);
            x += numberDigits_->GetWidth() + spacing;
        }
    }
    return d;
}

// --- emotes and slash codes ---

namespace {

// Reads up to count digits of text[0..len); the count read goes back in count.
int ParseDigitsIn(const char* text, int len, int& count, bool strict) {
    // A strict read needs exactly count digits and otherwise returns -1 with count unchanged. A
    // loose one stops at the first other character: "12a" with count 3 gives 12 and sets count to
    // 2, and no digit at all gives 0 with count 0.
    if (count <= 0) return -1;
    int64_t value = 0;
    int taken = 0;
    for (; taken < count; ++taken) {
        if (taken >= len || text[taken] < '0' || text[taken] > '9') {
            if (strict) return -1;
            break;
        }
        // Long digit runs stay at the largest int rather than wrap.
        value = std::min<int64_t>(value * 10 + (text[taken] - '0'), INT_MAX);
    }
    count = taken;
    return int(value);
}

bool MatchIn(const char* code, const char* text, int len) {
    if (!code || !code[0]) return false;
    const int n = int(std::strlen(code));
    // The whole code must lie within the token, so its length never runs
    // past the text it claims to have consumed.
    if (n > len) return false;
    // At most the first 8 bytes are compared, though the length test above covers the whole code.
    for (int i = 0; i < n && i < 8; ++i)
        if (code[i] != text[i]) return false;
    return true;
}

}  // namespace

// A null text is read as length 0, and the length is tested before any character is touched, so it
// gives -1 when strict and 0 otherwise.
int ParseDigits(const char* text, int& count, bool strict) {
    return ParseDigitsIn(text, text ? int(std::strlen(text)) : 0, count, strict);
}

// A negative textLength means the text ends at its NUL.
bool MatchChatCode(const char* code, const char* text, int textLength) {
    if (!text) return false;
    return MatchIn(code, text, textLength >= 0 ? textLength : int(std::strlen(text)));
}

bool EffectMgr::ParseChatCode(ChatCodeToken& t) const {
    t.length = 0;
    if (!t.text) return false;
    const char* s = t.text;
    const int len = t.textLength >= 0 ? t.textLength : int(std::strlen(s));
    if (len < 2 || s[0] != '/') return false;
    // Goes from the last emote to the first because a short code can begin a longer one: "/12"
    // also starts with "/1", so emote 11 has to be tried before emote 0.
    for (int i = kEmotes - 1; i >= 0; --i) {
        const Emote& e = emotes_[i];
        if (!e.name[0]) continue;
        const char* matched = nullptr;
        if (MatchChatCode(e.name, s, len))
            matched = e.name;
        else if ((t.flags & 1) && MatchChatCode(e.code, s, len))
            matched = e.code;
        if (!matched) continue;
        // Kind 4 is shared with the "/P" icons. Emote values are plain indexes while those start
        // at 1000, and DrawEmote tells them apart by that.
        t.kind = 4;
        t.value = i;
        t.width = t.height = 20;
        t.length = int(std::strlen(matched));
        return true;
    }
    // Reached when no emote matched, so an emote name wins over a tag that begins with the same
    // letters.
    return ParseChatTagCode(t);
}

// Reads one tag at the start of the text. length is the number of bytes the tag takes, slash
// included, and is set to 0 first so that a refused tag consumes nothing.
bool ParseChatTagCode(ChatCodeToken& t) {
    t.length = 0;
    if (!t.text) return false;
    const char* s = t.text;
    const int len = t.textLength >= 0 ? t.textLength : int(std::strlen(s));
    if (len < 2 || s[0] != '/') return false;
    int count = 2;
    switch (s[1]) {
    case 'C': {
        // Both digits are required: "/C07" gives 7, while "/C7" at the end of the text is refused.
        const int v = ParseDigitsIn(s + 2, len - 2, count, true);
        if (v < 0 || v > 99) return false;
        t.kind = 5;
        t.value = v;
        t.length = 4;
        t.width = 0;
        return true;
    }
    case 'F': {
        const int v = ParseDigitsIn(s + 2, len - 2, count, true);
        if (v < 0 || v > 1) return false;
        t.kind = 6;
        t.value = v;
        t.length = 4;
        t.width = 0;
        return true;
    }
    case 'S': {
        if (len < 4 || (s[2] != '+' && s[2] != '-')) return false;
        const int v = ParseDigitsIn(s + 3, len - 3, count, true);
        if (v < 0 || v > 31) return false;
        t.kind = 7;
        // The two digits are a bit number and the value is the mask: "/S+05" gives 32 with sub 1,
        // and "/S-05" the same mask with sub 2.
        t.value = 1 << v;
        t.sub = s[2] == '+' ? 1 : 2;
        t.length = 5;
        t.width = 0;
        return true;
    }
    case 'P': {
        count = 3;
        const int v = ParseDigitsIn(s + 2, len - 2, count, true);
        if (v < 200 || v > 224) return false;
        t.kind = 4;
        // Moves 200 to 224 to 1000 to 1024, so "/P207" becomes 1007 and DrawEmote shows
        // textIcons_[7], loaded from "207.gsa".
        t.value = v - 200 + 1000;
        t.width = t.height = 24;
        t.length = 5;
        return true;
    }
    case '<':
    case '[': {
        const char close = s[1] == '<' ? '>' : ']';
        const void* at = std::memchr(s + 2, close, size_t(len - 2));
        if (!at) return false;
        // Distance from the opening bracket to the closing one. "/<ab>" gives 3, so length is 5
        // and value 1; the empty "/<>" gives 1, so length is 3 and value 0.
        const int d = int(static_cast<const char*>(at) - (s + 1));
        t.kind = s[1] == '<' ? 8 : 9;
        t.sub = 3;
        t.length = d + 2;
        t.width = 0;
        t.value = d > 1 ? 1 : 0;
        // The square form fills in the token as kind 9 but still returns false, so the fields are
        // the only sign that it was found.
        return s[1] == '<';
    }
    default: return false;
    }
}

// An index out of range gives the name of emote 0, so the result is never null.
const char* EffectMgr::GetEmoteName(int i) const { return emotes_[i >= 0 && i < kEmotes ? i : 0].name; }

// An emote without a picture is shown as emote 0. Values from 1000 pick a text icon, wrapping
// after 25, and those from 100 to 999 that are not emotes give icon 0.
void EffectMgr::DrawEmote(int index, int x, int y, int w, int h, bool animate) {
    SpriteImage* s = nullptr;
    if (index >= 0 && index < kEmotes)
        s = emotes_[index].sprite ? emotes_[index].sprite : emotes_[0].sprite;
    else if (index >= 100 && index < 2000)
        s = textIcons_[std::max(index - 1000, 0) % 25];
    if (!s) return;
    // At least 1, so that the remainder below never divides by zero.
    const int count = std::max(1, s->GetFrameCount());
    const int frame = animate ? int((GetTick() / 300) % uint32_t(count)) : 0;
    s->Draw(x + (w - s->GetWidth()) / 2, y + (h - s->GetHeight()) / 2, frame);
}

// --- head bubbles ---

bool EffectMgr::BubbleAnchor(int actorId, int& ax, int& ay, EffectActorView* view) {
    // The anchor lies 12 pixels above the actor's top. The outputs are written only on success, so
    // a caller keeps its old anchor when the actor is missing or its lifeState is not 1.
    EffectActorView a;
    if (!EffectActors().FindActor(actorId, a) || a.lifeState != 1) return false;
    ax = a.x;
    ay = a.y - 12 - a.topOffset;
    if (view) *view = a;
    return true;
}

// An actor has one bubble: its own is reused first, then a free one, marked by actorId 0. Returns
// -1 when all are taken.
int EffectMgr::SetNpcHeadIcon(int actorId, int duration, int face, const char* text, bool followPlayer, int kind) {
    HeadBubble* b = nullptr;
    int index = -1;
    for (int i = 0; i < kBubbles && !b; ++i)
        if (bubbles_[i].actorId == actorId) b = &bubbles_[index = i];
    for (int i = 0; i < kBubbles && !b; ++i)
        if (bubbles_[i].actorId == 0) b = &bubbles_[index = i];
    if (!b) return -1;
    b->elapsed = 0;
    b->actorId = actorId;
    b->duration = duration;
    b->followPlayer = followPlayer;
    b->face = face;
    b->kind = kind;
    // Done before the early returns below, so a reused slot cannot show the icon of its previous
    // bubble.
    ReleaseImage(b->kindIcon);
    EffectActorView a;
    if (!BubbleAnchor(actorId, b->anchorX, b->anchorY, &a)) {
        // The slot is free again at once, yet its index is still returned, so an index of 0 or
        // more does not prove that a bubble is up.
        b->actorId = 0;
        return index;
    }
    // A face bubble needs no text, plate or icon; DrawNpcHeadIcons leaves those out when face is
    // not 0.
    if (face != 0) return index;
    if (!b->text) b->text = std::make_unique<RichText>();
    b->text->SetText(text ? text : "", 31, 1);
    if (a.kind == 0) b->text->Truncate(44);
    // The plate used when the bubble's kind has no style of its own: 3 for actors of a non-zero
    // kind, otherwise 1 or 0 by gender.
    b->plateStyle = a.kind != 0 ? 3 : (a.gender != 0 ? 1 : 0);
    char path[64];
    if (kind == 2)
        b->kindIcon = Load("res\\npcicon\\dragon.gsa");
    else if (kind == 3)
        b->kindIcon = Load("res\\npcicon\\phoenix.gsa");
    else if (kind >= 4 && kind <= 20) {
        std::snprintf(path, sizeof path, "res\\npcicon\\buble\\m%d.gsa", kind);
        b->kindIcon = Load(path);
    }
    return index;
}

bool EffectMgr::DrawNamePlate(int style, int textWidth, int px, int py, Rect& out) {
    if (style < 0 || style >= kPlateStyles) style = 0;
    SpriteImage* const* p = plates_[style];
    const int mw = p[1] ? p[1]->GetWidth() : 0;
    // A missing middle piece has no width to tile by: no plate.
    if (mw <= 0) return false;
    const int mh = p[1]->GetHeight();
    // Rounds up to whole tiles so the text fits: a text 100 wide over tiles of 32 needs (32 + 99)
    // / 32 = 4, a plate of 128. A width of 0 gives no tiles, and the two caps meet.
    const int n = (mw + textWidth - 1) / mw;
    const int width = n * mw;
    const int left = px - width / 2;
    const int top = py - mh - 20;
    if (p[0]) p[0]->Draw(left - p[0]->GetWidth(), top, 0);
    for (int k = 0; k < n; ++k) p[1]->Draw(left + k * mw, top, 0);
    if (p[2]) p[2]->Draw(left + width, top, 0);
    if (p[3]) p[3]->Draw(px - p[3]->GetWidth() / 2, top + mh - 5, 0);
    // Covers the tiled middle without the caps, which makes it the box the text is drawn in.
    out = Rect{left, top, width, mh};
    return true;
}

// Finds each bubble's anchor anew on every call, so bubbles move with their actors, and frees the
// slot of a bubble whose actor can no longer be found. viewX and viewY turn map positions into
// screen positions.
void EffectMgr::DrawNpcHeadIcons(int viewX, int viewY) {
    IEffectActors& actors = EffectActors();
    const uint32_t tick = GetTick();
    for (HeadBubble& b : bubbles_) {
        if (b.actorId <= 0) continue;
        int anchorActor = b.actorId;
        // Such a bubble hangs over the main player's pet, or over the player without one. actorId
        // still names the actor it was set for, so SetNpcHeadIcon finds the slot again.
        if (b.followPlayer) {
            const int player = actors.GetMainPlayerId();
            if (player == 0) {
                b.actorId = 0;
                continue;
            }
            const int pet = actors.GetMainPlayerPetId();
            anchorActor = pet != 0 ? pet : player;
        }
        if (!BubbleAnchor(anchorActor, b.anchorX, b.anchorY, nullptr)) {
            b.actorId = 0;
            continue;
        }
        const int px = b.anchorX - viewX, py = b.anchorY - viewY;
        if (b.face == 0) {
            const int w = b.text ? b.text->MeasureRange(0, b.text->GetItemCount(), 12) : 0;
            int style;
            switch (b.kind) {
            case 2: style = 4; break;
            case 3: style = 5; break;
            case 15: style = 15; break;
            case 16: style = 0; break;
            case 17: style = 11; break;
            case 18: style = 9; break;
            case 19: style = 12; break;
            case 20: style = 1; break;
            default: style = b.kind >= 4 && b.kind <= 14 ? b.kind + 2 : b.plateStyle;
            }
            Rect plate;
            // Without a plate there is no box to place the icon and text by, so both are left out
            // for this frame.
            if (!DrawNamePlate(style, w, px, py, plate)) continue;
            if (b.kindIcon && b.kindIcon->GetFrameCount() > 0) {
                const int frame = int((tick / 90) % uint32_t(b.kindIcon->GetFrameCount()));
                const int ih = b.kindIcon->GetHeight();
                // Offsets from the plate's top left corner; dy is how far the icon's lower edge
                // hangs below the plate's top. The tests below run in rising order, so "<= 6"
                // means 4 to 6, and kinds from 15 keep these defaults.
                int dx = -12, dy = 5;
                if (b.kind == 2) dx = -39, dy = 15;
                else if (b.kind == 3) dx = -40, dy = 43;
                else if (b.kind <= 6) dx = -30, dy = 15;
                else if (b.kind == 7) dx = -40, dy = 6;
                else if (b.kind == 8) dx = -146, dy = 100;
                else if (b.kind == 9) dx = -40, dy = 10;
                else if (b.kind <= 11) dx = -30, dy = 15;
                else if (b.kind <= 14) dx = -40, dy = 15;
                b.kindIcon->Draw(plate.x + dx, plate.y - ih + dy, frame);
            }
            if (b.text) {
                // The target display is set through a static call, not passed to Draw, so it has
                // to be set before the text is drawn.
                RichText::SetDrawDisplay(display_);
                b.text->Draw(plate.x, plate.y, plate.w, plate.h, 12, 0, 0xFF000000u, 0x80808080u, 0xFF0000FFu, 5, 0, 8);
            }
        } else {
            // A face is hidden for the first and last 400 ms: with a duration of 3000 it shows
            // from 400 to 2600, and with one under 800 not at all.
            if (b.elapsed < 400 || b.elapsed > b.duration - 400) continue;
            // Faces are numbered from 1 and the array from 0. A number outside 1 to 17 shows the
            // first face.
            SpriteImage* f = faces_[(b.face >= 1 && b.face <= 17 ? b.face : 1) - 1];
            if (!f || f->GetFrameCount() <= 0) continue;
            f->Draw(px - 10, py - 40, int((tick / 300) % uint32_t(f->GetFrameCount())));
        }
    }
}
