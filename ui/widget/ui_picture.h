#pragma once
// The UI picture cache: one shared UiPicture per file name, its cells turned
// into display surfaces on first use and given back, one surface per frame
// for the whole cache, once a picture has not been used for 100 frames.
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/ref_object.h"
#include "gfx/sprite_set.h"

class IDisplay;

class UiPicture : public RefObject {
public:
    explicit UiPicture(const std::string& name) : name_(name) {}

    // Loads the cells that are missing; 1, or -1 when the file cannot be read.
    int Load();
    // One idle step; true when a surface was given back.
    bool IdleCheck();

    const std::string& GetName() const { return name_; }
    bool IsLoaded() const { return spriteSet_ != nullptr; }
    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    int32_t GetFrameCount() const { return frameCount_; }
    int32_t GetCellWidth() const { return cellWidth_; }
    int32_t GetCellHeight() const { return cellHeight_; }
    int32_t GetColumns() const { return columns_; }
    int32_t GetRows() const { return rows_; }
    const std::vector<int32_t>& GetSurfaces() const { return surfaces_; }
    const SpriteSet* GetSpriteSet() const { return spriteSet_.get(); }

protected:
    ~UiPicture() override;

private:
    void ReleaseSurfaces();

    std::string name_;
    std::vector<int32_t> surfaces_;
    SpriteSetPtr spriteSet_;
    int32_t columns_ = 0, rows_ = 0;
    int32_t width_ = 0, height_ = 0;
    int32_t cellWidth_ = 0, cellHeight_ = 0;
    int32_t frameCount_ = 0;
    int32_t lastUsedFrame_ = 0;
    int32_t releaseCursor_ = 0;
    // Every cell has its surface: a use only notes the frame.
    bool complete_ = false;
};

// The picture of that name with one more reference, or a new one.
UiPicture* GetPicture(const std::string& name);
// Gives back one reference; the last one takes the picture out of the list.
void RemovePicture(UiPicture* picture);

class PictureHandle : public RefObject {
public:
    enum : int32_t { kLoadNow = 0x1 };
    PictureHandle(const std::string& name, int32_t flags);

    int GetWidth() const;
    int GetHeight() const;
    int GetFrameCount() const;
    bool Contains(int x, int y) const;
    // The pixel as 0xAARRGGBB (bytes blue, green, red, alpha); 0 outside or
    // when the picture cannot be loaded.
    uint32_t GetPixel(int x, int y, int frame) const;
    bool HitTestPixel(int x, int y, int frame) const { return (GetPixel(x, y, frame) >> 24) != 0; }
    const std::string& GetPictureName() const { return picture_->GetName(); }
    void DrawPicture(int x, int y, int frame, unsigned flags, unsigned colour) const;
    UiPicture* GetPictureObject() const { return picture_; }

protected:
    ~PictureHandle() override;

private:
    UiPicture* picture_;
    int32_t flags_;
};
using PicturePtr = RefPtr<PictureHandle>;

// A handle that plays its frames over time; the root's mouse cursors.
class AnimatedPicture : public PictureHandle {
public:
    AnimatedPicture(const std::string& name, const std::string& path) : PictureHandle(path, 0), name_(name) {}

    // Moves the cycle on by an update's seconds (kept within one cycle, so
    // hours of play keep their precision).
    void Advance(float seconds);
    // The frame played now for the button state (see DrawAtMouse).
    int CurrentFrame(bool leftHeld, bool rightHeld) const;
    void DrawAtMouse() const;

    const std::string& GetName() const { return name_; }
    float elapsed_ = 0;
    float step_ = 0.8f;
    int32_t hotspotX_ = 0, hotspotY_ = 0;
    int32_t holdFrame_ = 0, rightFrame_ = 0;

private:
    std::string name_;
};

// The display the cache makes surfaces on (set by LoadUi; null: none made).
void SetPictureDisplay(IDisplay* display);
IDisplay* GetPictureDisplay();
// Once per drawn frame, after the tree is drawn.
void PictureFrameTick();
// The slots of the picture list (null after a removal).
const std::vector<UiPicture*>& GetPictureList();
// The last mouse position, written by the root's input dispatch.
void SetUiMousePosition(int x, int y);
void GetUiMousePosition(int& x, int& y);
// Writes dir/dump.txt listing every picture and deletes the plain-named
// copies found in dir (names with a folder part or ".." are only listed).
void DumpPictures(const char* directory);
