// EDIT fed a stream of characters, keys, pastes, inserts and mouse positions
// decoded from the input. After every step: the text stays within maxChar
// (a numeric edit shows its whole clamped value),
// caret and anchor stand on character boundaries (unless a lead byte waits
// for its trail), and a password edit's caption holds only "*".
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/text_util.h"
#include "ui/classes/edit.h"

namespace {

class FuzzClipboard : public edittext::Clipboard {
public:
    bool Set(const std::string& t) override {
        text = t;
        return true;
    }
    bool Get(std::string& t) override {
        t = text;
        return true;
    }
    std::string text;
};

void Check(EDIT* e, bool password) {
    const std::string& t = e->Caption();
    // A numeric edit shows its whole clamped value, whatever maxChar says.
    if (!(e->GetEditMethod() & kEditNumeric) && static_cast<int>(t.size()) > e->MaxChar()) {
        if (getenv("EDIT_STREAM_DEBUG")) fprintf(stderr, "long text [%s] method %d\n", t.c_str(), e->GetEditMethod());
        abort();
    }
    for (int pos : {e->Caret(), e->Anchor()}) {
        if (pos < 0 || pos > static_cast<int>(t.size())) abort();
        const bool waiting = pos > 0 && IsDbcsLeadByte(t.c_str(), pos - 1);
        if (!waiting && pos < static_cast<int>(t.size()) && IsDbcsTrailByte(t.c_str(), pos)) {
            if (getenv("EDIT_STREAM_DEBUG")) fprintf(stderr, "text [%s] caret %d anchor %d\n", t.c_str(), e->Caret(), e->Anchor());
            abort();
        }
    }
    if (password)
        for (char c : t)
            if (c != '*') abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzClipboard clipboard;
    static bool ready = false;
    if (!ready) {
        edittext::SetClipboard(&clipboard);
        ready = true;
    }
    if (size < 2) return 0;
    const bool password = data[0] & 1;
    if (data[0] & 2) {
        auto flip = [](void* record, WIDGET*) {
            auto* r = static_cast<UiCipherRecord*>(record);
            const int n = r->length < r->capacity ? r->length : r->capacity;
            for (int i = 0; i < n; ++i) r->output[i] = static_cast<char>(r->text[i] ^ 0x33);
            r->capacity = n;
            return 1;
        };
        SetUiHook(kHookEncipher, flip);
        SetUiHook(kHookDecipher, flip);
    } else {
        ClearUiHooks();
    }
    auto* e = new EDIT;
    e->ResetProperties();
    e->SetRectRaw({0, 0, 120, 20});
    e->SetCaptionRectRaw({2, 2, 100, 16});
    e->SetProperty(PropValue(29, 0, password ? 0x2F : (data[0] >> 2) & 0x3F, nullptr));
    e->SetProperty(PropValue(95, 0, 1 + data[1] % 40, nullptr));
    size_t i = 2;
    auto next = [&]() -> uint8_t { return i < size ? data[i++] : 0; };
    while (i < size) {
        const uint8_t op = next();
        const uint8_t arg = next();
        switch (op % 8) {
        case 0:
        case 1: e->OnChar(arg, 0, 0); break;
        case 2: e->OnKeyDown(arg % 0x30, (op >> 3) & 0xC, 0); break;
        case 3: clipboard.text.assign(reinterpret_cast<const char*>(data + i), std::min<size_t>(arg % 12, size - i)); e->Paste(); break;
        case 4: e->InsertText(std::string(reinterpret_cast<const char*>(data + i), std::min<size_t>(arg % 8, size - i)), op >> 6); break;
        case 5: e->HandleMessage(kMsgLButtonDown, 0, static_cast<intptr_t>(arg)); break;
        case 6: e->HandleMessage(kMsgMouseMove, 0, static_cast<intptr_t>(arg) * 2 - 60); break;
        case 7: e->Copy(); e->Update(0.05); break;
        }
        Check(e, password);
    }
    e->Release();
    return 0;
}
