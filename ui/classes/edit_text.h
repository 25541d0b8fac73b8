#pragma once
// What the three edit widgets share: byte measures of GBK text (every byte
// half the text size wide, a double-byte character never split), caret
// stepping over whole characters, the caret blink, the entry history and the
// clipboard they copy to and paste from.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/classes/rich_text.h"

class WIDGET;

namespace edittext {

// What the script API's clipboard and insert calls reach on any text widget
// (the single-line edit and both rich edits).
class TextEditOps {
public:
    virtual void Paste() = 0;
    virtual void Copy() = 0;
    virtual void Cut() = 0;
    virtual void InsertText(const std::string& text, int mode) = 0;

protected:
    ~TextEditOps() = default;
};

bool IsLead(uint8_t b);
// The right edge of every byte of text[0..n): a lead byte shares its trail's.
std::vector<int> CharRightEdges(const char* text, int n, int size);
// The byte position under x; never inside a double-byte character.
int CharIndexAtX(const char* text, int x, int size);
// Bytes firstVisible must advance (never stopping after a lead byte) so the
// caret, caretOffset bytes in, fits width; caretX gets its offset.
int FitFirstVisible(int size, const char* text, int caretOffset, int width, int* caretX);
// The position one character before / after pos in text.
int PrevChar(const std::string& text, int pos);
int NextChar(const std::string& text, int pos);
// Whether pos lies between the two bytes of a double-byte character.
bool InsideChar(const std::string& text, int pos);

// Caret blink: shown for onMs, hidden for offMs.
struct Blink {
    int32_t timer = 0;
    int32_t phase = 1;
    int32_t onMs = 700;
    int32_t offMs = 400;
    void Step(double seconds, bool running);
};

// The last entered texts, newest first.
struct History {
    static constexpr int kMax = 8;
    std::string entries[kMax];
    int32_t count = 0;
    int32_t index = -1;
    void Add(const std::string& text);
};

// The clipboard the edits use; the platform's unless a test installs one.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual bool Set(const std::string& gbk) = 0;
    virtual bool Get(std::string& gbk) = 0;
};
void SetClipboard(Clipboard* clipboard);  // null restores the platform's
Clipboard& GetClipboard();

// ---- item lists of the rich edits ----
// The rich edits keep one item per character or tag; positions are item
// indexes, so a caret can never stand inside a double-byte character.

// Summed text bytes of the items (a tag counts its source text).
int ItemsTextLength(const std::vector<RichTextItem>& items);
// The items' texts joined, [from, to).
std::string ItemsText(const std::vector<RichTextItem>& items, int from, int to);
// A one-byte item of the kind (Char or LeadByte), width half the text size.
RichTextItem ByteItem(RichTextKind kind, uint8_t byte, int textSize);
RichTextItem NewlineItem();
// Completes a waiting lead byte with its trail: a full character.
void CompleteWide(RichTextItem& lead, uint8_t trail, int textSize);
bool IsPendingLead(const std::vector<RichTextItem>& items, int caret);
int CountKind(const std::vector<RichTextItem>& items, RichTextKind kind);

// The item list, caret and anchor of one rich edit, with the insert and remove
// rules both share. An insert happens only while the summed text is below
// maxChar; a lead byte also needs room for its trail, so the text never grows
// past maxChar when the character completes.
struct ItemEdit {
    std::vector<RichTextItem>* items = nullptr;
    int32_t* caret = nullptr;
    int32_t* anchor = nullptr;
    int32_t maxChar = 255;
    bool anchorFollowsInsert = false;  // the multi-line edit moves both

    int Count() const { return static_cast<int>(items->size()); }
    bool InsertItem(int index, const RichTextItem& item);
    int RemoveItemAt(int index);
    bool DeleteSelection();
    // One typed or pasted byte at the caret; newlines only when allowed, and
    // lowTrail: any byte up to 0x80 completes a waiting lead (else only > 0x3F).
    void InsertByte(uint8_t byte, int textSize, bool newlines, bool lowTrail);
    // Turns "/" sequences into tag items through the tag hook: every tag the
    // allowed mask lets through replaces its source characters.
    void FormTags(int richflag, int richmode, int textSize);
    void Clamp();
};

// The colours the rich edits draw with: the caption colour (grey when
// disabled), shadow, link and selection, through the render factor.
struct RichEditColours {
    uint32_t text = 0, shadow = 0, link = 0, selection = 0;
    int32_t hookArgument = 8;
    static RichEditColours Of(const WIDGET& w, uint32_t selColor, uint32_t grayColor);
    void Styles(const WIDGET& w, TextStyle& style, TextStyle& defaults) const;
};
// Whether an edit's caret shows now: enabled, focused (or kept shown by its
// extended style) and in the visible blink phase.
bool CaretShown(const WIDGET& w, int blinkPhase);
// From item found back to the nearest link start or item link: its mode, the
// record in out; 0 for a link end or no link.
int FindLinkBack(const std::vector<RichTextItem>& items, int found, TagRecord* out);

// Overwrites a buffer that held a password so the compiler keeps the writes.
void Wipe(void* data, size_t size);

}  // namespace edittext
