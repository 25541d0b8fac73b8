#pragma once
// What the three edit widgets share: byte measures of GBK text (every byte
// half the text size wide, a double-byte character never split), caret
// stepping over whole characters, the caret blink, the entry history and the
// clipboard they copy to and paste from.
#include <cstdint>
#include <string>
#include <vector>

namespace edittext {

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

// Overwrites a buffer that held a password so the compiler keeps the writes.
void Wipe(void* data, size_t size);

}  // namespace edittext
