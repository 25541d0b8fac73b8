#pragma once
// The one manager of the short-lived things painted over the game world:
// effect animations in scene objects, flying numbers, miss marks, weather,
// the timed notice over the player, effects attached to UI widgets, the
// shadow and target markers, the head bubbles and the small shared pictures.
// The game data makes it first of its managers; others reach it through
// EffectMgr::Instance().
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gfx/scene.h"
#include "world/effect/effect_marks.h"
#include "world/effect/effect_seams.h"
#include "world/effect/timed_objects.h"

class AvatarSprite;
class Effect;
class IDisplay;
class RichText;
class SpriteImage;

struct UiEffectEntry {
    std::string name;
    int delay = 0;
    int loop = 0;
    int offsetX = 0, offsetY = 0;
    Effect* effect = nullptr;  // owned
};

struct ServerEffectDef {
    std::string name, imageName;
    bool attackPlayer = false;
    int count = 10;
    int landingX = 0, landingY = 0;
    int speedX = 0, speedY = 200;
    int spawnRate = 2;
    int lifeBase = 2000;
    int accumulator = 0;
    int landFrameTime = 200;
    int landingChance = 30;
    int fallFrameTime = 200;
    int first = 0, last = 0, landing = -1;
};

// The record the rich text hands to ParseChatCode.
struct ChatCodeToken {
    int kind = 0;
    int value = 0;
    int sub = 0;
    int width = 0, height = 0;
    int length = 0;
    int flags = 0;  // bit 0: also numeric emote codes
    const char* text = nullptr;
    int textLength = -1;  // bytes readable at text; -1: up to the terminating zero
};

struct HeadBubble {
    int actorId = 0;  // 0: free
    int duration = 0;
    int elapsed = 0;
    int face = 0;     // 0 name plate, 1..17 a face icon
    std::unique_ptr<RichText> text;
    int anchorX = 0, anchorY = 0;
    int plateStyle = 0;
    bool followPlayer = false;
    int kind = 0;
    SpriteImage* kindIcon = nullptr;
};

struct Emote {
    SpriteImage* sprite = nullptr;
    char name[16] = {};
    char code[16] = {};
};

// Digits read by slash codes: exactly count when strict, -1 on failure.
int ParseDigits(const char* text, int& count, bool strict);
bool MatchChatCode(const char* code, const char* text, int textLength);
// The slash codes that need no emote table: /Cnn, /Fnn, /S+nn, /S-nn, /Pnnn,
// /<...> and /[...] (an item link fills the token but answers false).
bool ParseChatTagCode(ChatCodeToken& token);

class EffectMgr {
public:
    static constexpr int kBubbles = 32;
    static constexpr int kEmotes = 100;
    static constexpr int kPlateStyles = 17;
    static constexpr int kNoticeMs = 5000;
    static constexpr int kMaxPattern = 32;

    explicit EffectMgr(IDisplay* display);
    ~EffectMgr();
    EffectMgr(const EffectMgr&) = delete;
    EffectMgr& operator=(const EffectMgr&) = delete;
    static EffectMgr* Instance();

    // --- settings from above ---
    void SetPerform(int perform) { perform_ = perform; }
    int GetPerform() const { return perform_; }
    IDisplay* Display() const { return display_; }
    // Whether actors hang their HP bars on their head texts (on by default).
    void SetDrawOverlay(bool on) { drawOverlay_ = on; }
    bool DrawOverlay() const { return drawOverlay_; }

    // --- scene objects ---
    int AddObject(TimedSceneObject* object);
    int CountObjects() const;
    // Null (and logged) for a slot outside the list.
    TimedSceneObject* GetObject(int slot) const;
    void DeleteObject(int slot);
    void SetObjectFlag(int slot, int value);
    void ClearObjects();
    void AddObjectsToDrawList();

    // --- effect objects; ownerId 0: no owner, no throttle ---
    EffectObject* CreateEffectObject(const char* file, int x, int y, int loop, float facing, int ownerId);
    int AddEffect(const char* file, int x, int y, float facing);
    EffectObject* CreateEffectByKind(int kind, int value, int x, int y, int loop, float facing, int ownerId);
    // The file CreateEffectByKind uses; empty for none.
    static std::string EffectFileByKind(int kind, int value);
    int AddFlyingNumber(int value, int style, int x, int y, int otherX, int otherY, int delay);
    int AddMissMark(int x, int y, int delay);
    SpriteObject* CreateImageObject(const char* path, int x, int y, int frameTime);
    int ShowEffectPattern(const uint8_t* pattern, int n, int spacing, int ignored, int ownerId);

    // --- timed notice over the main player ---
    void ShowNotice(const char* text, int lines);
    void DrawNotice();
    bool NoticeShown() const { return noticeShown_; }
    const std::string& NoticeText() const { return notice_; }
    int NoticeLines() const { return noticeLines_; }

    // --- effects on UI widgets, by widget id ---
    void AddUiEffect(int widgetId, const char* file, int offsetX, int offsetY, int loop, int delay);
    void AddUiEffectByPath(const char* path, const char* file, int offsetX, int offsetY, int loop, int delay);
    void RemoveUiEffects(int widgetId);
    void RemoveUiEffectsByPath(const char* path);
    void DrawUiEffects(int widgetId, int originX, int originY);
    void UpdateUiEffects(int ms);
    void ClearUiEffects();
    const std::vector<UiEffectEntry>* GetUiEffects(int widgetId) const;

    void DrawKeyedEffect(const char* file, int offsetX, int offsetY, int number);

    // --- frame ---
    void Update(int ms);
    void DrawShadow(int x, int y);
    void DrawTargetMarker(int x, int y, int kind);
    void TrackHpBar(int actorId, int ms) {
        trackedActor_ = actorId;
        trackedTime_ = ms;
    }
    int TrackedActor() const { return trackedActor_; }
    void DrawTrackedHpBar(int viewX, int viewY);

    // --- weather ---
    bool LoadServerEffects();
    bool LoadServerEffectsFromText(const char* text);
    void SetWeather(const char* name);
    void SetSpecialWeather(const char* name);
    void ApplyServerEffect(int id);
    void ShowServerEffect(const char* name, int id, int actorId, int durationMs);
    void DrawWeather();
    FallingParticles* MapWeather() const { return weather_.get(); }
    FallingParticles* SpecialWeather() const { return specialWeather_.get(); }
    const std::string& SpecialWeatherName() const { return specialName_; }
    int SpecialWeatherTime() const { return specialTime_; }
    const std::map<int, ServerEffectDef>& ServerEffects() const { return serverEffects_; }
    // Weather made from now on starts its random numbers here.
    void SetWeatherSeed(uint32_t seed) { weatherSeed_ = seed; }

    // --- common images ---
    SpriteImage* GetMoneyImage(int i) const;
    SpriteImage* GetBowlderImage() const { return GetMoneyImage(3); }
    SpriteImage* GetFamilyStashImage() const { return famStash_; }
    SpriteImage* GetNpcPortrait(int id);
    SpriteImage* GetSketchMap(const char* name);
    SpriteImage* GetMiniMap(const char* name);
    SpriteImage* GetStoryImage();
    SpriteImage* GetPetImage(int petId, bool icon);
    SpriteImage* GetHeadPicture(int index, int sub, bool namePicture);
    SpriteImage* GetDialogHead(int cls, int hair, int variant);
    SpriteImage* GetHeadImage(int cls, int hair, int variant);
    SpriteImage* GetCachedImage(const char* path);
    // A drawing site's hold on one cached picture of a fixed path: looked up
    // by its path once per manager, then taken as it is (the path lookups
    // were a good share of an item slot's drawing). Cached pictures stay
    // until the manager goes.
    struct ImageRef {
        const char* path;
        uint64_t owner = 0;
        SpriteImage* image = nullptr;
    };
    SpriteImage* GetCachedImage(ImageRef& ref) {
        if (ref.owner != cacheId_) {
            ref.image = GetCachedImage(ref.path);
            ref.owner = cacheId_;
        }
        return ref.image;
    }
    // The flash an item icon shows when its cooldown ends (effect 9005).
    AvatarSprite* GetFlashSprite() const { return markers_[3].get(); }
    void DrawCommonImage(int index, int x, int y, unsigned colour);
    void DrawBuddyIcon(int x, int y, bool online, bool teacher, bool male, bool messenger);
    void DrawOnlineBar(int x, int y, bool online);
    void DrawMoney(int64_t amount, const Rect& box, unsigned colour, bool leftAligned);
    void SetNumberSprites(const char* digitPath, const char* signPath, const int* widths);
    int MeasureNumber(int value, int& width, int& height, int spacing) const;
    int DrawNumber(int value, int x, int y, unsigned colour, int spacing);

    // --- emotes and slash codes ---
    bool ParseChatCode(ChatCodeToken& token) const;
    const char* GetEmoteName(int i) const;
    const Emote& GetEmote(int i) const { return emotes_[size_t(i)]; }
    void DrawEmote(int index, int x, int y, int w, int h, bool animate);

    // --- head bubbles ---
    int SetNpcHeadIcon(int actorId, int duration, int face, const char* text, bool followPlayer, int kind);
    void DrawNpcHeadIcons(int viewX, int viewY);
    const HeadBubble& GetBubble(int i) const { return bubbles_[size_t(i)]; }
    // Rectangle of the plate; a plate whose middle piece has no width is not drawn.
    bool DrawNamePlate(int style, int textWidth, int px, int py, Rect& out);

    // --- ripple, wear warnings, fades, aim markers ---
    CursorRipple& Ripple() { return *ripple_; }
    void SetWearWarning(int slot, int severe, bool show);
    void UpdateWearWarnings(int ms);
    void DrawWearWarnings(int x, int y);
    const EnduranceAnim& GetWearWarning(int slot) const { return wear_[size_t(slot)]; }
    float WearBackgroundAlpha() const { return wearAlpha_; }
    void StartFadeIn(int durationMs);
    void DrawFadeIn();
    int FadeDuration() const { return fadeDuration_; }
    void PresentBlankFrame();
    void DrawRangeCircle(int x, int y, int radius, int ignored);
    void DrawDirectionArrow(int ox, int oy, int tx, int ty, int value);
    SpriteObject* RangeRing() const { return ring_.get(); }

private:
    bool AllowOwnedEffect(const char* file, int ownerId);
    void LoadCommonImages();
    void ReleaseCommonImages();
    SpriteImage* LoadIfPresent(const char* path);
    SpriteImage* Load(const char* path);
    std::unique_ptr<FallingParticles> MakeKnownWeather(const char* name);
    bool BubbleAnchor(int actorId, int& ax, int& ay, EffectActorView* view);

    IDisplay* display_;
    int perform_ = 0;
    bool drawOverlay_ = true;

    std::vector<TimedSceneObject*> objects_;
    std::vector<std::pair<int, TimedSceneObject*>> objects2_;
    std::vector<Effect*> preloaded_;
    std::map<std::string, Effect*> keyed_;
    std::map<int, std::vector<UiEffectEntry>> uiEffects_;
    std::unique_ptr<AvatarSprite> markers_[4];
    std::unique_ptr<AvatarSprite> arrow_;
    std::unique_ptr<SpriteObject> ring_;
    std::unique_ptr<CursorRipple> ripple_;
    std::unique_ptr<FallingParticles> weather_, specialWeather_;
    std::string specialName_;
    int specialTime_ = 0;
    std::map<int, ServerEffectDef> serverEffects_;
    uint32_t weatherSeed_ = 1;
    int trackedActor_ = 0, trackedTime_ = 0;
    int markerCalls_ = 0, markerFrame_ = 0;

    std::string notice_;
    uint32_t noticeStart_ = 0;
    int noticeLines_ = 0;
    bool noticeShown_ = false;

    int fadeDuration_ = 0, fadeElapsed_ = 0;
    EnduranceAnim wear_[11];
    SpriteImage* wearBack_ = nullptr;
    float wearAlpha_ = 0;

    // Common images.
    Emote emotes_[kEmotes];
    SpriteImage* textIcons_[25] = {};
    SpriteImage* faces_[17] = {};
    SpriteImage* bubbleFrame_ = nullptr;
    SpriteImage* talkFrame_ = nullptr;
    SpriteImage* plates_[kPlateStyles][4] = {};
    HeadBubble bubbles_[kBubbles];
    SpriteImage* markIcons_[6] = {};
    SpriteImage* buddyIcons_[4] = {};
    SpriteImage* onlineBars_[2] = {};
    SpriteImage* miss_ = nullptr;
    SpriteImage* sketchMark_ = nullptr;
    SpriteImage* money_[16] = {};
    SpriteImage* family_[2] = {};
    SpriteImage* famStash_ = nullptr;
    struct HeadCacheEntry {
        int cls = -1, hair = 0, variant = 0;
        SpriteImage* image = nullptr;
    };
    HeadCacheEntry headCache_[64];
    struct KeyedImage {
        std::string key;
        int id = -1;
        SpriteImage* image = nullptr;
    };
    KeyedImage portrait_, sketch_, mini_, story_;
    int petId_ = -1;
    SpriteImage* petImage_ = nullptr;
    SpriteImage* petIcon_ = nullptr;
    int dialogCls_ = -1, dialogHair_ = 0, dialogVariant_ = 0;
    SpriteImage* dialogHead_ = nullptr;
    SpriteImage* headPictures_[15] = {};
    std::map<std::string, SpriteImage*, std::less<>> cached_;  // found by any string, no copy
    uint64_t cacheId_ = 0;  // this manager's, never another's (ImageRef)
    struct TimedSprite {
        SpriteImage* image = nullptr;
        uint32_t lastUse = 0;
    };
    std::map<std::string, TimedSprite> timedSprites_;
    SpriteImage* numberDigits_ = nullptr;
    SpriteImage* numberSign_ = nullptr;
    std::vector<int> numberWidths_;
};
