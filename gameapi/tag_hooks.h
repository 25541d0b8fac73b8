#pragma once
// UI hooks of the rich text: the tag parser (slot 5), the tag writer (slot 6)
// and the link target (slot 9). Without them every tag stays literal text.
#include "ui/widget/ui_hooks.h"

// Recognises the tag at the start of record.text: the effect manager's emote
// codes (none while it is not loaded), /Cnn, /Fnn, /S+nn, /S-nn, /Pnnn,
// /<...>, /[...] and the chat's link form /L...; (kind 8). A text that is no
// tag leaves kind -1 and length 0. Always 0: callers read the record.
int HookParseRichTag(TagRecord& record);
// From kind and value writes the tag's text and its length: 5 "/Cnn",
// 6 "/Fnn", 4 the emote code or "/Pnnn"; any other kind "" and 0.
int HookMakeRichTag(TagRecord& record);
// Every link reacts to both buttons (mode 3).
int HookClassifyLink(TagRecord& record);
