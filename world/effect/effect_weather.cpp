// Weather of the effect manager: the map weather, the special weather the
// server switches on for a time, and the server effect table.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/log.h"
#include "ui/script/script_value.h"
#include "world/effect/effect_mgr.h"

namespace {

constexpr const char* kServerEffectPath = "res/weather/svreffect.cfg";
// The table's particle counts feed one allocation each; beyond this no
// screen shows a difference.
constexpr int kMaxParticles = 5000;
// Counts the pictures of a range with both ends included: 0..255 passes, 0..256 is skipped. The
// check subtracts in 64 bits because two extreme int values would overflow.
constexpr int64_t kMaxSprites = 256;

// The rows below fill these fields by position, so a new or moved field means changing every row.
// A -1 keeps the default only in spawnRate, lifeBase, landFrameTime and landingChance; in the
// other columns it is handed on as a real value.
struct KnownWeather {
    const char* name;
    int count, first, last, landing;
    int landingX, landingY;
    int speedX, speedY;
    int spawnRate, lifeBase, landFrameTime, landingChance;
    int startEdge;
};
// -1 in a changed column: keep the default.
constexpr KnownWeather kKnown[] = {
    {"firerain", 1000, 15, 17, 14, -24, 0, -200, 800, 200, 500, 40, 10, 0},
    {"butterfly", 200, 33, 40, -1, 0, 0, 50, 200, -1, 5000, -1, -1, 1},
    {"goldrain", 1000, 12, 12, 9, -24, 0, -200, 800, 200, 500, 40, -1, 0},
    {"bloodrain", 1000, 13, 13, 10, -24, 0, -200, 800, 200, 500, 40, -1, 0},
    {"roserain", 300, 18, 21, -1, 0, 0, 0, 200, 10, -1, -1, -1, 0},
    {"snowflake", 50, 22, 23, -1, 0, 0, -20, 80, 5, 5300, -1, -1, 0},
    {"proposemarriage", 300, 28, 32, -1, 0, 0, -20, 80, 10, 5300, -1, -1, 0},
    {"smallsendflower", 300, 53, 54, -1, 0, 0, 0, 200, 10, -1, -1, -1, 0},
    {"bigsendflower", 300, 55, 56, -1, 0, 0, 0, 200, 10, -1, -1, -1, 0},
};

// On a missing or non-finite number out is left alone, which lets callers preset a default and
// ignore the result. Large values are limited before the cast, since converting an out-of-range
// double to int is undefined: 3000000000 becomes 2147483647. Fractions are cut, so 1.9 gives 1.
bool NumberOf(const ScriptTable& t, const char* key, int& out) {
    double v = 0;
    if (!t.GetNumberOf(key, v) || !std::isfinite(v)) return false;
    out = v >= 2147483647.0 ? 2147483647 : v <= -2147483648.0 ? int(-2147483647 - 1) : int(v);
    return true;
}

// Adds the usable entries of the list to the table. Faulty entries are skipped one by one; the
// only thing that gives false is a repeated id.
bool ReadEffectList(std::map<int, ServerEffectDef>& table, const ScriptList& list) {
    for (int i = 0; i < list.GetCount(); ++i) {
        const ScriptValue* node = list.GetAt(i);
        if (!node || node->GetType() != ScriptHost::kTypeTable) continue;
        const auto& t = static_cast<const ScriptTable&>(*node);
        int id = 0;
        if (!NumberOf(t, "serverid", id)) {
            // The log counts entries from 1, while i starts at 0.
            LogError("server effect entry %d has no serverid; skipped", i + 1);
            continue;
        }
        // A repeated id ends the reading, and the entries stored so far stay in the table. An
        // entry skipped earlier never reached the table, so its id may still be used by a later
        // one.
        if (table.count(id)) {
            LogMessage("server effect id already exsit: %d", id);
            return false;
        }
        ServerEffectDef d;
        std::string name, image;
        int attack = 0;
        const ScriptValue* n = t.Get("name");
        const ScriptValue* im = t.Get("imgname");
        // These three are required of both kinds of effect, whatever else the entry holds.
        if (!ScriptValueToString(n, name) || !ScriptValueToString(im, image) || !NumberOf(t, "attackplayer", attack)) {
            LogError("server effect %d lacks name, imgname or attackplayer; skipped", id);
            continue;
        }
        d.name = name;
        d.imageName = image;
        // Exactly 1 selects the effect shown at an actor; any other number, 2 included, makes the
        // entry a falling weather that needs the fields below.
        d.attackPlayer = attack == 1;
        if (!d.attackPlayer) {
            if (!NumberOf(t, "imgstartidx", d.first) || !NumberOf(t, "imgendidx", d.last) ||
                !NumberOf(t, "imgdropidx", d.landing)) {
                LogError("server effect %d lacks its sprite numbers; skipped", id);
                continue;
            }
            NumberOf(t, "limitnum", d.count);
            // The log line comes before the change so it shows the number from the table: 8000 is
            // reported and becomes 5000, -3 becomes 0.
            if (d.count > kMaxParticles || d.count < 0) {
                LogError("server effect %d: limitnum %d limited to 0..%d", id, d.count, kMaxParticles);
                d.count = d.count < 0 ? 0 : kMaxParticles;
            }
            // Each number of the range is a file to load; a range from a
            // damaged table could ask for billions of them.
            if (int64_t(d.last) - int64_t(d.first) >= kMaxSprites) {
                LogError("server effect %d: sprite range %d..%d too long; skipped", id, d.first, d.last);
                continue;
            }
            // From here on the fields are optional: a key that is missing keeps the default of
            // ServerEffectDef.
            NumberOf(t, "dropimgpos_x", d.landingX);
            NumberOf(t, "dropimgpos_y", d.landingY);
            NumberOf(t, "dropvel_x", d.speedX);
            NumberOf(t, "dropvel_y", d.speedY);
            NumberOf(t, "emitterrate", d.spawnRate);
            NumberOf(t, "age", d.lifeBase);
            NumberOf(t, "emitteraccumtime", d.accumulator);
            NumberOf(t, "dropstep", d.landFrameTime);
            NumberOf(t, "droprate", d.landingChance);
            NumberOf(t, "framestep", d.fallFrameTime);
        }
        table[id] = d;
    }
    return true;
}

}  // namespace

// An unreadable table is logged but still returns true and leaves no server effects, because the
// old ones are cleared first. False therefore means a repeated id, not a failed load.
bool EffectMgr::LoadServerEffects() {
    serverEffects_.clear();
    ScriptList list("effectlist");
    if (!LoadScriptGlobal(kServerEffectPath, &list) || list.Failed()) {
        LogError("server effect table %s not read", kServerEffectPath);
        return true;
    }
    return ReadEffectList(serverEffects_, list);
}

// Same results as loading from the path, with null treated as empty text.
bool EffectMgr::LoadServerEffectsFromText(const char* text) {
    serverEffects_.clear();
    ScriptList list("effectlist");
    if (!LoadScriptGlobalFromText(text ? text : "", &list) || list.Failed()) {
        LogError("server effect table not read");
        return true;
    }
    return ReadEffectList(serverEffects_, list);
}

// The running weather is dropped first, so null or an unknown name switches it off, and naming the
// current weather again starts it afresh.
void EffectMgr::SetWeather(const char* name) {
    weather_.reset();
    if (!name) return;
    if (std::strcmp(name, "rawrain") == 0) {
        weather_ = std::make_unique<RainParticles>(display_);
    } else if (std::strcmp(name, "dropleaf") == 0) {
        weather_ = std::make_unique<FallingParticles>(display_, "DH_TY", 100, 3, 8, -1);
    }
    if (weather_) weather_->Seed(weatherSeed_);
}

// Builds one of the table's weathers, or gives null for an unknown name. Names are compared
// exactly, case included, and name must not be null because it goes straight to strcmp.
std::unique_ptr<FallingParticles> EffectMgr::MakeKnownWeather(const char* name) {
    for (const KnownWeather& k : kKnown) {
        if (std::strcmp(k.name, name) != 0) continue;
        auto w = std::make_unique<FallingParticles>(display_, "DH_TY", k.count, k.first, k.last, k.landing);
        w->SetLandingOffset(k.landingX, k.landingY);
        w->SetSpeed(k.speedX, k.speedY);
        if (k.spawnRate >= 0) w->spawnRate = k.spawnRate;
        if (k.lifeBase >= 0) w->lifeBase = k.lifeBase;
        if (k.landFrameTime >= 0) w->landFrameTime = k.landFrameTime;
        if (k.landingChance >= 0) w->landingChance = k.landingChance;
        w->startEdge = k.startEdge;
        w->Seed(weatherSeed_);
        return w;
    }
    return nullptr;
}

// The name is remembered even when it matches no known weather; ShowServerEffect compares against
// it later.
void EffectMgr::SetSpecialWeather(const char* name) {
    specialName_ = name ? name : "";
    specialWeather_.reset();
    if (name) specialWeather_ = MakeKnownWeather(name);
}

// Builds the falling weather from a loaded table entry, and an unknown id just leaves the special
// weather off. specialName_ is not touched here, so the caller has to set it to keep name and
// weather in step.
void EffectMgr::ApplyServerEffect(int id) {
    specialWeather_.reset();
    auto it = serverEffects_.find(id);
    if (it == serverEffects_.end()) return;
    const ServerEffectDef& d = it->second;
    auto w = std::make_unique<FallingParticles>(display_, d.imageName, d.count, d.first, d.last, d.landing);
    w->SetLandingOffset(d.landingX, d.landingY);
    w->SetSpeed(d.speedX, d.speedY);
    w->spawnRate = d.spawnRate;
    w->lifeBase = d.lifeBase;
    w->landFrameTime = d.landFrameTime;
    w->landingChance = d.landingChance;
    w->fallFrameTime = d.fallFrameTime;
    w->accumulator = d.accumulator;
    w->Seed(weatherSeed_);
    specialWeather_ = std::move(w);
}

// A given name takes precedence and picks a built-in weather, in which case id is not looked at.
// With a null name the id picks a table entry, which is either a weather or an effect at an actor.
void EffectMgr::ShowServerEffect(const char* name, int id, int actorId, int durationMs) {
    std::string wanted = name ? name : "";
    if (!name) {
        auto it = serverEffects_.find(id);
        if (it == serverEffects_.end()) return;
        wanted = it->second.name;
        if (it->second.attackPlayer) {
            EffectActorView a;
            // Actor effects need a live lookup: with id 0 or an actor that is not found nothing is
            // shown, and the special weather and its time stay as they were.
            if (actorId == 0 || !EffectActors().FindActor(actorId, a)) return;
            EffectObject* o = CreateEffectObject(it->second.imageName.c_str(), a.x, a.y, 1, 0, 0);
            o->x = a.x;
            o->y = a.y;
            o->duration = durationMs;
            AddObject(o);
            return;
        }
    }
    // When the wanted name is already set, the particles are not rebuilt and only the time below
    // is renewed. This also holds for two table ids that share a name: the second does not replace
    // the first one's weather.
    if (wanted != specialName_) {
        if (name) {
            SetSpecialWeather(name);
        } else {
            ApplyServerEffect(id);
            specialName_ = wanted;
        }
    }
    // The time is replaced, not added: with 3000 ms left, a call with 5000 leaves 5000.
    specialTime_ = durationMs;
}

// Special weather hides the map weather without removing it, so the map weather shows again once
// the special one is gone. An unknown special name builds nothing and so hides nothing.
void EffectMgr::DrawWeather() {
    if (specialWeather_)
        specialWeather_->Draw(0, 0, 0, 0);
    else if (weather_)
        weather_->Draw(0, 0, 0, 0);
}
