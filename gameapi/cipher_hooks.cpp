#include "gameapi/cipher_hooks.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/cipher.h"
#include "core/log.h"
#include "core/login_key.h"
#include "ui/widget/ui_root.h"
#include "ui/widget/widget.h"
#include "world/input_mgr.h"

int HookEncipherText(UiCipherRecord& r) {
    if (!r.text || !r.output || r.length <= 0) {
        r.capacity = 0;
        return 1;
    }
    if (TeaEncryptedLength(r.length) > r.capacity) {
        LogError("password text of %d bytes does not fit its cipher room", r.length);
        r.capacity = 0;
        return 0;
    }
    int written = 0;
    TeaEncrypt(r.text, r.length, GetLoginKey(), reinterpret_cast<uint8_t*>(r.output), &written);
    r.capacity = written;
    return 1;
}

int HookDecipherText(UiCipherRecord& r) {
    if (!r.output || r.capacity <= 0) return 0;
    const int room = r.capacity;
    if (!r.text || r.length <= 0) {
        r.output[0] = '\0';
        r.capacity = 0;
        return 1;
    }
    // Deciphered aside, then copied into the whole room: a text that fills
    // it is cut by its last byte below, not refused.
    std::vector<uint8_t> plain(static_cast<size_t>(r.length));
    int written = r.length;
    if (!TeaDecrypt(r.text, r.length, GetLoginKey(), plain.data(), &written) || written > room) {
        // Whatever the failed pass wrote is wiped: the empty text, never part
        // of a plain password.
        std::fill(plain.begin(), plain.end(), uint8_t{0});
        std::memset(r.output, 0, static_cast<size_t>(room));
        r.capacity = 0;
        return 0;
    }
    std::memcpy(r.output, plain.data(), static_cast<size_t>(written));
    std::fill(plain.begin(), plain.end(), uint8_t{0});
    if (written < room) r.output[written] = '\0';
    r.output[room - 1] = '\0';
    r.capacity = written;
    return 1;
}

int HookImeSwitch(const UiImeRecord& record, const WIDGET* field) {
    if (!g_pInputMgr) return 1;
    const Rect r = field ? field->GetRect() : Rect();
    // The root's keyboard target is already the field gaining focus, or
    // no longer the one losing it.
    const UiRoot* root = GetUiRoot();
    g_pInputMgr->SetImeOpen(record.on != 0, r.x, r.y, r.w, r.h, root && root->GetInputTarget());
    return 1;
}
