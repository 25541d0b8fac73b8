/*
 * Recognises one tag at the start of a record's text and writes its kind, value, mode, size and
 * byte length back into the same record. ParseTestTag tries each form in turn and fills the record
 * through Set only on a match, so a return of 0 leaves it unchanged. The installed hook passes its
 * record straight to that parser.
 */
#include "tests/ui/classes/support/test_tags.h"

#include <cctype>
#include <cstring>

namespace uitest {
namespace {

// Stops at the first non-digit, the terminating zero included, so short text is not read past its
// end. Number relies on this check having passed.
bool Digits(const char* s, int n) {
    for (int i = 0; i < n; ++i)
        if (!isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}
int Number(const char* s, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) v = v * 10 + (s[i] - '0');
    return v;
}
void Set(TagRecord* r, int kind, int value, int mode, int w, int h, int length) {
    r->kind = kind;
    r->value = value;
    r->mode = mode;
    r->width = w;
    r->height = h;
    r->length = length;
}

}  // namespace

int ParseTestTag(TagRecord* r) {
    const char* t = r->text;
    if (t[0] != '/') return 0;
    static const char* const kCodes[] = {"/:)", "/:("};
    for (int i = 1; i >= 0; --i)
        if (strncmp(t, kCodes[i], strlen(kCodes[i])) == 0) {
            Set(r, 4, i, 0, 20, 20, static_cast<int>(strlen(kCodes[i])));
            return 1;
        }
    if ((r->option & 1) && strncmp(t, "/:D", 3) == 0) {
        Set(r, 4, 100, 0, 20, 20, 3);
        return 1;
    }
    if (t[1] == '<') {
        const char* end = strchr(t + 2, '>');
        if (!end) return 0;
        // The length counts both brackets and the slash: "/<x>" gives value 1 and length 4, the
        // closing "/<>" value 0 and length 3.
        Set(r, 8, end > t + 2 ? 1 : 0, 3, 0, 0, static_cast<int>(end - t + 1));
        return 1;
    }
    if (t[1] == 'C' && Digits(t + 2, 2)) {
        Set(r, 5, Number(t + 2, 2), 0, 0, 0, 4);
        return 1;
    }
    if (t[1] == 'F' && Digits(t + 2, 2) && Number(t + 2, 2) <= 1) {
        Set(r, 6, Number(t + 2, 2), 0, 0, 0, 4);
        return 1;
    }
    if (t[1] == 'P' && Digits(t + 2, 3)) {
        const int n = Number(t + 2, 3);
        if (n >= 200 && n <= 224) {
            // "/P205" gives value 1005.
            Set(r, 4, n + 800, 0, 24, 24, 5);
            return 1;
        }
        return 0;
    }
    if (t[1] == 'S' && (t[2] == '+' || t[2] == '-') && Digits(t + 3, 2) && Number(t + 3, 2) <= 31) {
        // "/S+03" gives value 8 with mode 1; "/S-03" gives the same bit with mode 2.
        Set(r, 7, 1 << Number(t + 3, 2), t[2] == '+' ? 1 : 2, 0, 0, 5);
        return 1;
    }
    if (t[1] == '[') {
        const char* end = strchr(t + 2, ']');
        if (!end) return 0;
        Set(r, 9, end > t + 2 ? 1 : 0, 3, 0, 0, static_cast<int>(end - t + 1));
        return 1;
    }
    return 0;
}

void InstallTestTagHook() {
    SetUiHook(kHookTagParse, [](void* record, WIDGET*) { return ParseTestTag(static_cast<TagRecord*>(record)); });
}

}  // namespace uitest
