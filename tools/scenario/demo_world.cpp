/*
 * Reads a text of sections and keyword lines into a DemoWorld, and lays some of its values out as
 * fixed-size byte blocks. ReadDemoWorld loads the file and hands the text to ParseDemoWorld, which
 * resets the world, runs the Parser over it line by line and then checks the actors' ids. The
 * Parser remembers the open section from line to line and stops at the first error, whose message
 * is the one returned. Text values are turned from UTF-8 into GBK while parsing, so the block
 * builders copy bytes without converting. Those builders narrow numbers with plain casts and
 * depend on the ranges the Parser has enforced.
 */
#include "tools/scenario/demo_world.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/byte_reader.h"
#include "platform/gbk.h"
#include "net/world/pet_records.h"
#include "world/item/item_attr_layout.h"

namespace scenario {

// The array starts zeroed, so every byte not stored below goes out as 0. The assertion ties the
// literal 138 in the return type to the layout's own size; change both together.
std::array<uint8_t, 138> PetValue::Record() const {
    static_assert(petrec::kSize == 138);
    std::array<uint8_t, 138> r{};
    r[0] = static_cast<uint8_t>(slot);
    bytes::StoreLe32(r.data() + petrec::kTemplate, static_cast<uint32_t>(templateId));
    r[petrec::kLevel] = static_cast<uint8_t>(level);
    r[petrec::kPrefix] = static_cast<uint8_t>(prefix);
    // One byte of the name field is held back, so the zeroed array always leaves a terminating 0
    // after the nickname.
    const size_t n = std::min(nickname.size(), static_cast<size_t>(petrec::kNameSize - 1));
    std::memcpy(r.data() + petrec::kName, nickname.data(), n);
    // The record's i32 values (level, hunger, trust, SPI, DEX, free points,
    // life, most life, mana, most mana, experience), the byte pairs {high,
    // low} of STR, INT, VIT and AGI, and the pet's own bytes.
    const int32_t values[] = {level, hunger, trust, 0, 0, points, hp, maxHp, mp, maxMp, exp};
    // The order of the array is the layout: entry i lands at kValues + 4 * i, so trust, entry 2,
    // is at kValues + 8. The two zeros hold the places of SPI and DEX and cannot be dropped
    // without shifting what follows.
    for (size_t i = 0; i < std::size(values); ++i)
        bytes::StoreLe32(r.data() + petrec::kValues + 4 * i, static_cast<uint32_t>(values[i]));
    const int32_t pairs[] = {str, intel, vit, agi};
    // These pairs are stored high byte first, unlike the little-endian values around them: a
    // strength of 300 (0x012C) becomes 01 2C.
    for (size_t i = 0; i < std::size(pairs); ++i) {
        r[petrec::kPairs + 2 * i] = static_cast<uint8_t>(pairs[i] >> 8 & 0xFF);
        r[petrec::kPairs + 2 * i + 1] = static_cast<uint8_t>(pairs[i] & 0xFF);
    }
    // Hunger, trust and free points are stored a second time in narrower form. SetPetValue caps
    // them at 255, 255 and 65535, so that both copies agree.
    r[petrec::kHunger] = static_cast<uint8_t>(hunger);
    r[petrec::kTrust] = static_cast<uint8_t>(trust);
    bytes::StoreLe16(r.data() + petrec::kFreePoints, static_cast<uint16_t>(points));
    return r;
}

// Finds the key in a table of member pointers and stores the value through the match, so a new key
// needs just one more table row. The pet is unchanged when the key is unknown or the value is out
// of range, and why may be null.
bool SetPetValue(PetValue& pet, const std::string& key, int64_t value, std::string* why) {
    const struct {
        const char* key;
        int32_t PetValue::*field;
        int64_t most;
    } kKeys[] = {{"hp", &PetValue::hp, INT32_MAX},        {"maxhp", &PetValue::maxHp, INT32_MAX},
                 {"mp", &PetValue::mp, INT32_MAX},        {"maxmp", &PetValue::maxMp, INT32_MAX},
                 {"exp", &PetValue::exp, INT32_MAX},      {"hunger", &PetValue::hunger, 255},
                 {"trust", &PetValue::trust, 255},        {"points", &PetValue::points, 65535},
                 {"str", &PetValue::str, 65535},          {"int", &PetValue::intel, 65535},
                 {"vit", &PetValue::vit, 65535},          {"agi", &PetValue::agi, 65535}};
    for (const auto& k : kKeys)
        if (key == k.key) {
            // The limit comes from the matched row: hunger=300 fails with "pet value hunger out of
            // 0..255", while hp=300 passes.
            if (value < 0 || value > k.most) {
                if (why) *why = "pet value " + key + " out of 0.." + std::to_string(k.most);
                return false;
            }
            pet.*k.field = static_cast<int32_t>(value);
            return true;
        }
    if (why) *why = "unknown pet value " + key;
    return false;
}

// The offsets add up to the 264 bytes: 33 for name and count, 5 * 42 = 210 for the members, which
// puts wins at 243, and after the stage at 249 come bytes 250 to 263, left at 0. Unused member
// places stay zero as well.
std::array<uint8_t, 264> FightTeamValues::Record(const std::string& playerName) const {
    // {name[32], count, 5 x {name[32], job, -, level i16, -, profession, ...}
    // of 42 bytes, wins, losses, points i32, stage, 14 spare bytes}.
    std::array<uint8_t, 264> r{};
    // Names fill at most 31 of their 32 bytes, so a 0 always follows them.
    constexpr size_t kName = 31, kMembers = 33, kMember = 42;
    std::memcpy(r.data(), name.data(), std::min(name.size(), kName));
    const size_t n = std::min<size_t>(members.size(), 5);
    r[32] = static_cast<uint8_t>(n);
    for (size_t i = 0; i < n; ++i) {
        uint8_t* m = r.data() + kMembers + i * kMember;
        // A member named kPlayerName stands for the player and is shown under playerName; with an
        // empty playerName the name from the team is kept.
        const std::string& shown = members[i].name == kPlayerName && !playerName.empty() ? playerName : members[i].name;
        std::memcpy(m, shown.data(), std::min(shown.size(), kName));
        m[32] = static_cast<uint8_t>(members[i].job);
        // Offsets here are relative to the member. The second member starts at 33 + 42 = 75, so
        // its level is at bytes 109 and 110.
        bytes::StoreLe16(m + 34, static_cast<uint16_t>(members[i].level));
        m[37] = static_cast<uint8_t>(members[i].profession);
    }
    r[243] = static_cast<uint8_t>(wins);
    r[244] = static_cast<uint8_t>(losses);
    bytes::StoreLe32(r.data() + 245, static_cast<uint32_t>(points));
    r[249] = static_cast<uint8_t>(stage);
    return r;
}

// The block is as long as its cards need: a count byte, then five bytes per card, so no cards give
// a single 0 byte. The limit of 80 is the one the Parser applies to ancient_card lines.
std::vector<uint8_t> PlayerValues::AncientCardBlock() const {
    constexpr size_t kCard = 5;
    const size_t n = std::min<size_t>(ancientCards.size(), 80);
    std::vector<uint8_t> r(1 + n * kCard, 0);
    r[0] = static_cast<uint8_t>(n);
    for (size_t i = 0; i < n; ++i) {
        bytes::StoreLe32(r.data() + 1 + i * kCard, static_cast<uint32_t>(ancientCards[i].id));
        // The slot follows the card's four id bytes: 5 + i * 5 equals 1 + i * 5 + 4. For the
        // second card the id is at 6 to 9 and the slot at 10.
        r[5 + i * kCard] = static_cast<uint8_t>(ancientCards[i].slot);
    }
    return r;
}

// The calls below add up to exactly 32 bytes and their order is the layout, so changing the width
// of one moves all that follow.
std::array<uint8_t, 32> SkillValues::Bytes() const {
    // The server's skill-list entry: id, flags, level, times, range, class,
    // kind, target flags (low byte), area, mana, extra, link, values, two
    // spare bytes and the target flags' high byte.
    ByteWriter w(32);
    w.U16(id);
    w.U8(0);
    w.I8(level);
    w.I16(castTime);
    w.I16(hitTime);
    w.I16(cooldown);
    w.I16(range);
    w.I8(0);
    w.I8(kind);
    // The target flags are split: the low byte goes here at offset 14, the high byte at offset 31,
    // the last one. Flags of 0x0102 put 02 here and 01 at the end.
    w.U8(static_cast<uint8_t>(targetFlags & 0xFF));
    w.I8(areaShape);
    w.I16(areaSize);
    w.I16(areaSize);
    w.I16(manaCost);
    w.I16(0);
    w.U16(0);
    w.U8(0);
    w.I8(1);
    w.U8(0);
    w.Zeros(2);
    w.U8(static_cast<uint8_t>(targetFlags >> 8));
    std::array<uint8_t, 32> out{};
    // Bounded by both sizes, so a writer holding fewer bytes leaves zeros at the end of the array.
    for (size_t i = 0; i < out.size() && i < w.Size(); ++i) out[i] = w.Data()[i];
    return out;
}

// The pointers lead into the actors vector, in file order. They stop being valid when that vector
// grows or the world is parsed again.
std::vector<const ActorValues*> DemoWorld::Actors(ActorKind kind) const {
    std::vector<const ActorValues*> out;
    for (const ActorValues& a : actors)
        if (a.kind == kind) out.push_back(&a);
    return out;
}

// A linear search that gives the first match in file order, or null when there is none. The
// pointer has the same lifetime as those from Actors.
const ActorValues* DemoWorld::FindActor(int32_t id) const {
    for (const ActorValues& a : actors)
        if (a.id == id) return &a;
    return nullptr;
}

namespace {

// Serves for one parse. ok_ only ever goes from true to false, and the loops and handlers use it
// to stop early; the world and the error string belong to the caller and must outlive the parser.
class Parser {
public:
    Parser(DemoWorld& out, std::string* error) : out_(out), error_(error) {}

    bool Run(std::string_view text) {
        size_t start = 0;
        // With <= the end of the text still counts as a line, so empty text runs one empty
        // statement. The loop ends because start becomes text.size() + 1 after the last line.
        while (start <= text.size() && ok_) {
            size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            // Counted before the statement runs, so Fail reports lines from 1.
            ++line_;
            Statement(text.substr(start, end - start));
            start = end + 1;
        }
        // Checked only if no line failed, and reported under the number of the last line.
        if (ok_ && !sawEntry_) Fail("no [entry] section");
        return ok_;
    }

private:
    enum class Section { kNone, kEntry, kPlayer, kSkills, kActor };

    // Only the first failure writes the message. Callers may therefore go on and fail again
    // without hiding the cause.
    void Fail(const std::string& why) {
        if (ok_ && error_) *error_ = "line " + std::to_string(line_) + ": " + why;
        ok_ = false;
    }

    void Statement(std::string_view raw) {
        // Everything from the first '#' is dropped, even in the middle of a word, so no value can
        // contain that character. Without one, find gives npos and the whole line is kept.
        std::string s(raw.substr(0, raw.find('#')));
        std::istringstream in(s);
        std::vector<std::string> w;
        // Splitting at white space also removes the '\r' of a CRLF line.
        for (std::string word; in >> word;) w.push_back(word);
        // Handlers are never called with an empty list, so they can read w[0] without a check.
        if (w.empty()) return;
        if (w[0].front() == '[') return OpenSection(w);
        switch (section_) {
        case Section::kEntry: return Entry(w);
        case Section::kPlayer: return Player(w);
        case Section::kSkills: return Skill(w);
        case Section::kActor: return Actor(w);
        case Section::kNone: return Fail("a statement outside a section");
        }
    }

    // A repeated [entry] or [player] goes on filling the same values, while [npc], [monster] and
    // [drop] each append a new actor that the following lines fill in.
    void OpenSection(const std::vector<std::string>& w) {
        const std::string& name = w[0];
        if (w.size() != 1 || name.back() != ']') return Fail("a bad section line");
        if (name == "[entry]") {
            section_ = Section::kEntry;
            sawEntry_ = true;
        } else if (name == "[player]") {
            section_ = Section::kPlayer;
        } else if (name == "[skills]") {
            section_ = Section::kSkills;
        } else if (name == "[npc]" || name == "[monster]" || name == "[drop]") {
            section_ = Section::kActor;
            ActorValues a;
            a.kind = name == "[npc]" ? ActorKind::kNpc : name == "[monster]" ? ActorKind::kMonster : ActorKind::kDrop;
            out_.actors.push_back(a);
        } else {
            Fail("unknown section " + name);
        }
    }

    // Numbers are decimal or 0x-hex and must fit 32 bits.
    bool Num(const std::vector<std::string>& w, size_t i, int64_t lo, int64_t hi, int64_t& v) {
        if (i >= w.size()) {
            Fail("'" + w[0] + "' lacks a value");
            return false;
        }
        // strtoll sets errno on overflow but does not clear it, so an old error would otherwise
        // make a good number fail.
        errno = 0;
        char* end = nullptr;
        const long long n = std::strtoll(w[i].c_str(), &end, 0);
        // *end is the first character not read, so a word such as 12x is refused even though it
        // starts with a number.
        if (errno || !end || *end || n < lo || n > hi) {
            Fail("'" + w[i] + "' is not a number in " + std::to_string(lo) + ".." + std::to_string(hi));
            return false;
        }
        v = n;
        return true;
    }
    // The target's type is deduced and the value is cast to it, so the range passed in has to fit
    // that type. On failure the target keeps its old value.
    template <typename T>
    bool Get(const std::vector<std::string>& w, size_t i, T& v, int64_t lo = INT32_MIN, int64_t hi = INT32_MAX) {
        int64_t n = 0;
        if (!Num(w, i, lo, hi, n)) return false;
        v = static_cast<T>(n);
        return true;
    }
    // Exactly one word is taken, so a name read here cannot contain spaces.
    bool Text(const std::vector<std::string>& w, std::string& v) {
        if (w.size() != 2) {
            Fail("'" + w[0] + "' takes one word");
            return false;
        }
        v = platform::Utf8ToGbk(w[1]);
        return true;
    }
    // A "key=number" word.
    bool KeyValue(const std::string& word, std::string& key, int64_t& n) {
        const size_t eq = word.find('=');
        // Num reads word i of a list, so the part after the first '=' is passed as word 1 of a
        // small list of its own.
        std::vector<std::string> v{word, eq == std::string::npos ? "" : word.substr(eq + 1)};
        if (eq == std::string::npos || eq == 0) {
            Fail("'" + word + "' is no key=number");
            return false;
        }
        if (!Num(v, 1, INT32_MIN, INT32_MAX, n)) return false;
        key = word.substr(0, eq);
        return true;
    }
    // The keyword itself is not counted, hence n + 1. Handlers call this before Get, so surplus
    // values are an error as well as missing ones.
    bool Count(const std::vector<std::string>& w, size_t n) {
        if (w.size() == n + 1) return true;
        Fail("'" + w[0] + "' takes " + std::to_string(n) + " values");
        return false;
    }
    // Values are appended, so a second line with the same key extends the list, and a line with no
    // values adds nothing.
    void List(const std::vector<std::string>& w, std::vector<int32_t>& v) {
        for (size_t i = 1; i < w.size() && ok_; ++i) {
            int32_t n = 0;
            if (Get(w, i, n)) v.push_back(n);
        }
    }

    // The && chains are used for their order alone: Get runs only when the count is right, and the
    // result can be dropped because Fail has already recorded the error in ok_.
    void Entry(const std::vector<std::string>& w) {
        MapEntryValues& e = out_.entry;
        const std::string& k = w[0];
        if (k == "actor_id") Count(w, 1) && Get(w, 1, e.actorId);
        else if (k == "map_id") Count(w, 1) && Get(w, 1, e.mapId);
        else if (k == "map_name") Text(w, e.mapName);
        else if (k == "map_file") Text(w, e.mapFile);
        else if (k == "position") Count(w, 2) && Get(w, 1, e.x) && Get(w, 2, e.y);
        else if (k == "facing") Count(w, 1) && Get(w, 1, e.facing, 0, 179);
        else if (k == "map_flag") Count(w, 1) && Get(w, 1, e.mapFlag, 0, 255);
        else if (k == "map_kind") Count(w, 1) && Get(w, 1, e.mapKind, 0, 255);
        else if (k == "map_option") Count(w, 1) && Get(w, 1, e.mapOption, 0, 255);
        else if (k == "instance") Count(w, 1) && Get(w, 1, e.instance);
        else if (k == "server_time") {
            // hasTime is set only once both the seconds and the microseconds have been accepted.
            if (Count(w, 2) && Get(w, 1, e.seconds) && Get(w, 2, e.microseconds, 0, 999999)) e.hasTime = true;
        } else if (k == "map_change_only") Count(w, 1) && Get(w, 1, e.mapChangeOnly, 0, 1);
        else if (k == "banned_items") List(w, e.bannedItems);
        else if (k == "banned_skills") List(w, e.bannedSkills);
        else if (k == "safe_mode") Count(w, 1) && Get(w, 1, e.safeMode, 0, 255);
        else if (k == "server_seconds") Count(w, 1) && Get(w, 1, e.serverSeconds);
        else Fail("unknown entry key " + k);
    }

    void Player(const std::vector<std::string>& w) {
        PlayerValues& p = out_.player;
        const std::string& k = w[0];
        if (k == "name") Text(w, p.name);
        else if (k == "template") Text(w, p.templateId);
        else if (k == "profession") Count(w, 1) && Get(w, 1, p.profession, 0, 255);
        else if (k == "gender") Count(w, 1) && Get(w, 1, p.gender, 0, 1);
        else if (k == "level") Count(w, 1) && Get(w, 1, p.level, 1, 255);
        else if (k == "hp") Count(w, 2) && Get(w, 1, p.hp, 0) && Get(w, 2, p.maxHp, 0);
        else if (k == "mp") Count(w, 2) && Get(w, 1, p.mp, 0) && Get(w, 2, p.maxMp, 0);
        else if (k == "speed") Count(w, 1) && Get(w, 1, p.speed, 0);
        else if (k == "attack_range") Count(w, 1) && Get(w, 1, p.attackRange, 0);
        else if (k == "talk_range") Count(w, 1) && Get(w, 1, p.talkRange, 0);
        else if (k == "load_limit") Count(w, 1) && Get(w, 1, p.loadLimit, 0);
        else if (k == "game_vars") {
            // Appends like List, but with a range of 1 to 128 for each number.
            for (size_t i = 1; i < w.size() && ok_; ++i) {
                int32_t n = 0;
                if (Get(w, i, n, 1, 128)) p.gameVars.push_back(n);
            }
        } else if (k == "skill_points") Count(w, 1) && Get(w, 1, p.skillPoints, 0, 32767);
        else if (k == "free_points") Count(w, 1) && Get(w, 1, p.freePoints, 0);
        else if (k == "attributes") {
            // A failed number does not end the loop, but the first message stands. hasAttributes
            // takes ok_ and so is true only if all six were accepted.
            if (Count(w, 6))
                for (size_t i = 0; i < 6; ++i) Get(w, i + 1, p.attributes[i], 0, 32767);
            p.hasAttributes = ok_;
        }
        else if (k == "money") Count(w, 1) && Get(w, 1, p.money, 0);
        else if (k == "exp_bonus") {
            if (Count(w, 5))
                for (size_t i = 0; i < 5; ++i) Get(w, i + 1, p.expBonus[i]);
        } else if (k == "can_forget") Count(w, 1) && Get(w, 1, p.canForget, 0, 1);
        else if (k == "pet") {
            // Word 0 is the keyword, words 1 to 5 are slot, template, level, prefix and nickname,
            // and optional key=number words start at 6. In "pet 0 12 30 1 Rex hp=50" the last word
            // is w[6] and goes to SetPetValue. The pet joins the list only after all its words
            // have passed.
            PetValue pet;
            if (w.size() < 6) return Fail("'pet' takes at least 5 values");
            if (!(Get(w, 1, pet.slot, 0, 7) && Get(w, 2, pet.templateId, 1) && Get(w, 3, pet.level, 1, 255) &&
                  Get(w, 4, pet.prefix, 0, 255)))
                return;
            pet.nickname = platform::Utf8ToGbk(w[5]);
            for (size_t i = 6; i < w.size(); ++i) {
                int64_t n = 0;
                std::string key, why;
                if (!KeyValue(w[i], key, n)) return;
                if (!SetPetValue(pet, key, n, &why)) return Fail(why);
            }
            p.pets.push_back(pet);
        } else if (k == "pet_out") Count(w, 1) && Get(w, 1, p.summonedPet, -1, 7);
        else if (k == "fight_team") {
            FightTeamValues& t = p.fightTeam;
            // The name is word 1 but is stored last, once the four numbers are accepted. Members
            // are not touched, so fight_team and fight_team_member lines may come in either order.
            if (Count(w, 5) && Get(w, 2, t.wins, 0, 255) && Get(w, 3, t.losses, 0, 255) && Get(w, 4, t.points) &&
                Get(w, 5, t.stage, 0, 255))
                t.name = platform::Utf8ToGbk(w[1]);
        } else if (k == "fight_team_member") {
            FightTeamValues::Member m;
            // The limit of five matches the places FightTeamValues::Record has for members. It is
            // tested before the line's values, so a sixth line fails whatever it holds.
            if (p.fightTeam.members.size() == 5) return Fail("a fight team has at most five members");
            if (Count(w, 4) && Get(w, 2, m.job, 0, 255) && Get(w, 3, m.level, 0, 32767) && Get(w, 4, m.profession, 0, 255)) {
                m.name = platform::Utf8ToGbk(w[1]);
                p.fightTeam.members.push_back(m);
            }
        } else if (k == "fight_team_state") Count(w, 1) && Get(w, 1, p.fightTeamState);
        else if (k == "titles") {
            for (size_t i = 1; i < w.size() && ok_; ++i) {
                int32_t id = 0;
                // Tested before each number, so the limit holds across several titles lines
                // together: after 128 titles, one more id fails.
                if (p.ordinaryTitles.size() == 128) return Fail("a character holds at most 128 ordinary titles");
                if (Get(w, i, id, 1, 32767)) p.ordinaryTitles.push_back(id);
            }
        } else if (k == "title_worn") Count(w, 1) && Get(w, 1, p.ordinaryTitle, 0, 32767);
        else if (k == "ancient_card") {
            PlayerValues::AncientCard c;
            if (p.ancientCards.size() == 80) return Fail("the album holds at most 80 cards");
            if (Count(w, 2) && Get(w, 1, c.id, 1) && Get(w, 2, c.slot, 0, 255)) p.ancientCards.push_back(c);
        }
        else if (k == "equip") {
            // A local value is filled first and appended only at the end, so a bad word never
            // leaves half a piece in the list. Without key=number words SetItemAttribute is not
            // called and the attributes keep their initial state.
            EquipValue e;
            if (w.size() < 3) return Fail("'equip' takes at least 2 values");
            if (!(Get(w, 1, e.slot, 0, 15) && Get(w, 2, e.itemId, 0))) return;
            // The worn piece's attributes, as a bag item's.
            for (size_t i = 3; i < w.size(); ++i) {
                int64_t n = 0;
                std::string key, why;
                if (!KeyValue(w[i], key, n)) return;
                if (!SetItemAttribute(e.attribs, key, n, &why)) return Fail(why);
            }
            p.equip.push_back(e);
        } else if (k == "look") {
            LookValue l;
            if (Count(w, 2) && Get(w, 1, l.part, 0, 14) && Get(w, 2, l.number, 0)) p.looks.push_back(l);
        } else if (k == "item") {
            // Four fixed values, container, slot, item id and count, come before the optional
            // attributes, so those start at word 5 here but at word 3 for equip.
            BagItem b;
            if (w.size() < 5) return Fail("'item' takes at least 4 values");
            if (!(Get(w, 1, b.container, 0, 58) && Get(w, 2, b.slot, 0, 255) && Get(w, 3, b.itemId, 1) &&
                  Get(w, 4, b.count, 1)))
                return;
            // Attributes of equipment: "key=value" words after the count.
            for (size_t i = 5; i < w.size(); ++i) {
                int64_t n = 0;
                std::string key, why;
                if (!KeyValue(w[i], key, n)) return;
                if (!SetItemAttribute(b.attribs, key, n, &why)) return Fail(why);
            }
            p.items.push_back(b);
        } else {
            Fail("unknown player key " + k);
        }
    }

    // A skill line is eleven numbers told apart by position alone. The upper limits follow the
    // widths SkillValues::Bytes writes: 127 for signed bytes, 32767 for signed 16-bit values,
    // 65535 for the id and for the flags it splits in two.
    void Skill(const std::vector<std::string>& w) {
        if (w[0] != "skill") return Fail("unknown skills key " + w[0]);
        SkillValues s;
        if (Count(w, 11) && Get(w, 1, s.id, 1, 65535) && Get(w, 2, s.level, 0, 127) &&
            Get(w, 3, s.castTime, 0, 32767) && Get(w, 4, s.hitTime, 0, 32767) && Get(w, 5, s.cooldown, 0, 32767) &&
            Get(w, 6, s.range, 0, 32767) && Get(w, 7, s.kind, 0, 127) && Get(w, 8, s.targetFlags, 0, 65535) &&
            Get(w, 9, s.areaShape, 0, 127) && Get(w, 10, s.areaSize, 0, 32767) && Get(w, 11, s.manaCost, 0, 32767))
            out_.skills.push_back(s);
    }

    void Actor(const std::vector<std::string>& w) {
        // The actor section is entered only by OpenSection, which appends an actor first, so
        // back() always has one to return.
        ActorValues& a = out_.actors.back();
        const std::string& k = w[0];
        const bool drop = a.kind == ActorKind::kDrop;
        // The actor's kind is part of the conditions below, so a key that does not suit it falls
        // through to the last branch: owner under [npc] gives "unknown key owner for this actor".
        if (k == "id") Count(w, 1) && Get(w, 1, a.id, 1);
        else if (k == "template" && !drop) Text(w, a.templateId);
        else if (k == "record" && a.kind == ActorKind::kMonster) Count(w, 1) && Get(w, 1, a.record, 1);
        else if (k == "name" && !drop) Text(w, a.name);
        else if (k == "position") Count(w, 2) && Get(w, 1, a.x, 0) && Get(w, 2, a.y, 0);
        else if (k == "facing") Count(w, 1) && Get(w, 1, a.facing, 0, 179);
        else if (k == "level" && !drop) Count(w, 1) && Get(w, 1, a.level, 0, 255);
        else if (k == "hp" && !drop) Count(w, 2) && Get(w, 1, a.hp, 0) && Get(w, 2, a.maxHp, 0);
        else if (k == "life" && !drop) Count(w, 1) && Get(w, 1, a.life, 0, 1);
        else if (k == "refresh_type" && a.kind == ActorKind::kNpc) Count(w, 1) && Get(w, 1, a.refreshType, 0);
        else if (k == "item" && drop) Count(w, 1) && Get(w, 1, a.itemId, 1);
        else if (k == "count" && drop) Count(w, 1) && Get(w, 1, a.count, 1);
        else if (k == "owner" && drop) Text(w, a.owner);
        else Fail("unknown key " + k + " for this actor");
    }

    DemoWorld& out_;
    std::string* error_;
    Section section_ = Section::kNone;
    int line_ = 0;
    bool ok_ = true;
    bool sawEntry_ = false;
};

}  // namespace

// The world is reset first, so nothing from an earlier parse remains. After a failure it holds
// whatever was read up to that point and should not be used.
bool ParseDemoWorld(std::string_view text, DemoWorld& out, std::string* error) {
    out = DemoWorld();
    Parser p(out, error);
    if (!p.Run(text)) return false;
    // A missing id shows only once the whole text is read, so this message has no line number. The
    // id key accepts nothing below 1, so a value of 0 or less here means that no id line set it.
    for (const ActorValues& a : out.actors)
        if (a.id <= 0) {
            if (error) *error = "an actor without an id";
            return false;
        }
    return true;
}

// If the file cannot be opened, out is left untouched, unlike after a parse error. An empty file
// opens and then fails for want of an [entry] section.
bool ReadDemoWorld(const std::string& path, DemoWorld& out, std::string* error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        if (error) *error = "cannot open " + path;
        return false;
    }
    std::ostringstream text;
    text << f.rdbuf();
    return ParseDemoWorld(text.str(), out, error);
}

std::string DemoWorldPath(const std::string& sourceDir) {
    return sourceDir + "/content/testserver/scenarios/demo-world.txt";
}

}  // namespace scenario

namespace scenario {

// Sets one attribute in an item's block and is called once per key=number word on the same vector,
// so the attributes add up over the calls. why may be null.
bool SetItemAttribute(std::vector<uint8_t>& b, const std::string& key, int64_t value, std::string* why) {
    // The first call grows an empty vector to a zeroed block; on later calls the size already fits
    // and the bytes set before stay.
    b.resize(itemattr::kBlockSize);
    // Taken after the resize, which may move the storage; the two helpers below write through this
    // pointer.
    uint8_t* p = b.data();
    auto i16 = [&](int at) { bytes::StoreLe16(p + at, static_cast<uint16_t>(value)); };
    auto i32 = [&](int at) { bytes::StoreLe32(p + at, static_cast<uint32_t>(value)); };
    if (key == "bound") {
        // Only the bound bit changes: the state word is read, the bit is set for a nonzero value
        // or cleared for 0, and the other bits are written back as they were.
        const int state = RecI16(p, itemattr::kStateWord);
        bytes::StoreLe16(p + itemattr::kStateWord,
                         static_cast<uint16_t>(value ? (state | itemattr::kStateBound) : (state & ~itemattr::kStateBound)));
    } else if (key == "dur") {
        i16(itemattr::kDurability);
    } else if (key == "maxdur") {
        i16(itemattr::kDurabilityMax);
    } else if (key == "plus") {
        p[itemattr::kPlusLevel] = static_cast<uint8_t>(value);
    } else if (key == "quality") {
        p[itemattr::kQuality] = static_cast<uint8_t>(value);
    } else if (key == "holyfire") {
        i32(itemattr::kHolyFire);
    } else if (key == "cloak") {
        // The next branch takes need1 to need8, with the size tested first so that key[4] exists.
        // The digit picks a 16-bit place: need3 is stored at kRequirements + 2 * 2, four bytes in.
        i32(itemattr::kMagicCloak);
    } else if (key.size() == 5 && key.compare(0, 4, "need") == 0 && key[4] >= '1' && key[4] <= '8') {
        i16(itemattr::kRequirements + 2 * (key[4] - '1'));
    } else {
        if (why) *why = "unknown item attribute " + key;
        return false;
    }
    return true;
}

}  // namespace scenario
