#include "ui/classes/edit_text.h"

#include <cstring>

#include "core/text_util.h"
#include "platform/clipboard.h"

namespace edittext {

bool IsLead(uint8_t b) { return b >= 0x81 && b <= 0xFE; }

std::vector<int> CharRightEdges(const char* text, int n, int size) {
    std::vector<int> edges(static_cast<size_t>(n > 0 ? n : 0));
    for (int i = 0; i < n; ++i) {
        int e = static_cast<int>((static_cast<int64_t>(i) + 1) * size / 2);
        if (IsDbcsLeadByte(text, i)) e += size / 2;
        edges[static_cast<size_t>(i)] = e;
    }
    return edges;
}

int CharIndexAtX(const char* text, int x, int size) {
    const int n = text ? static_cast<int>(strlen(text)) : 0;
    if (n == 0) return 0;
    const std::vector<int> edges = CharRightEdges(text, n, size);
    if (x < edges[0]) return 0;
    for (int i = 0; i + 1 < n; ++i)
        if (edges[static_cast<size_t>(i)] <= x && x < edges[static_cast<size_t>(i) + 1]) {
            // The edge of a lead byte is its trail's: step past the pair.
            return IsDbcsLeadByte(text, i) ? i + 2 : i + 1;
        }
    return n;
}

int FitFirstVisible(int size, const char* text, int caretOffset, int width, int* caretX) {
    const int n = static_cast<int>(strlen(text));
    if (caretOffset > n) caretOffset = n;
    if (caretOffset < 0) caretOffset = 0;
    auto offset = [size](int bytes) { return static_cast<int>(static_cast<int64_t>(bytes) * size / 2); };
    int k = 0;
    while (k < caretOffset && offset(caretOffset - k) > width) k += IsDbcsLeadByte(text, k) ? 2 : 1;
    if (k > caretOffset) k = caretOffset;
    if (caretX) *caretX = offset(caretOffset - k);
    return k;
}

int PrevChar(const std::string& text, int pos) {
    if (pos <= 0) return 0;
    if (pos >= 2 && IsDbcsLeadByte(text.c_str(), pos - 2)) return pos - 2;
    return pos - 1;
}

int NextChar(const std::string& text, int pos) {
    const int n = static_cast<int>(text.size());
    if (pos >= n) return n;
    if (pos + 1 < n && IsDbcsLeadByte(text.c_str(), pos)) return pos + 2;
    return pos + 1;
}

bool InsideChar(const std::string& text, int pos) {
    return pos > 0 && pos < static_cast<int>(text.size()) && IsDbcsTrailByte(text.c_str(), pos);
}

void Blink::Step(double seconds, bool running) {
    if (!running) {
        phase = 1;
        timer = 0;
        return;
    }
    timer += static_cast<int32_t>(seconds * 1000);
    if ((phase == 1 && timer > onMs) || (phase == 0 && timer > offMs)) {
        phase ^= 1;
        timer = 0;
    }
}

void History::Add(const std::string& text) {
    if (text.empty()) return;
    for (int i = kMax - 1; i > 0; --i) entries[i] = entries[i - 1];
    entries[0] = text;
    if (count < kMax) ++count;
    index = -1;
}

namespace {
class PlatformClipboard : public Clipboard {
public:
    bool Set(const std::string& gbk) override { return platform::SetClipboardText(gbk); }
    bool Get(std::string& gbk) override {
        if (!platform::HasClipboardText()) return false;
        gbk = platform::GetClipboardText();
        return true;
    }
};
Clipboard* g_clipboard = nullptr;
}  // namespace

void SetClipboard(Clipboard* clipboard) { g_clipboard = clipboard; }
Clipboard& GetClipboard() {
    static PlatformClipboard platformClipboard;
    return g_clipboard ? *g_clipboard : platformClipboard;
}

void Wipe(void* data, size_t size) {
    volatile auto* p = static_cast<volatile unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) p[i] = 0;
}

}  // namespace edittext
