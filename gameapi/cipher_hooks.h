#pragma once
// UI hooks of the text fields: the input-method switch and the in-memory
// encipherment of password fields under the log-in key.
#include "ui/widget/ui_hooks.h"

// 1 when the output holds the enciphered text. A text whose cipher would not
// fit the room is refused (output length 0).
int HookEncipherText(UiCipherRecord& record);
// 1 when deciphered; the text always ends inside the room (a text that
// fills it loses its last byte). The output length is the deciphered one.
int HookDecipherText(UiCipherRecord& record);
// Remembers the field's request; text input itself stays on, and the
// candidate area moves to the field that asked.
int HookImeSwitch(const UiImeRecord& record, const WIDGET* field = nullptr);
