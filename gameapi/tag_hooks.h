#pragma once
// UI hooks of the rich text: the tag parser (slot 5), the tag writer (slot 6),
// the inline picture (slot 7), the clicked link (slot 8), the link target
// (slot 9) and the item-link text (slot 32). Without them every tag stays
// literal text and pictures and item links draw nothing.
#include <string>

#include "gameapi/describe/quality.h"  // the item link's colour
#include "ui/widget/ui_hooks.h"

class CItem;

// Recognises the tag at the start of record.text: the effect manager's emote
// codes (none while it is not loaded), /Cnn, /Fnn, /S+nn, /S-nn, /Pnnn,
// /<...>, /[...] and the chat's link form /L...; (kind 8). A text that is no
// tag leaves kind -1 and length 0. Always 0: callers read the record.
int HookParseRichTag(TagRecord& record);
// From kind and value writes the tag's text and its length: 5 "/Cnn",
// 6 "/Fnn", 4 the emote code or "/Pnnn"; any other kind "" and 0.
int HookMakeRichTag(TagRecord& record);
// Draws a kind-4 item centred in its box: emotes 0..99 (a missing one shows
// emote 0) and the numbered pictures 1000..1999; other values nothing. Bit 3
// of the argument animates it.
int HookDrawRichTag(const UiInlinePictureRecord& record);
// A link clicked with the left (mode 1) or right (mode 2) button. Named links
// "/<name=value>": "talkto" opens a private talk (left) or the player menu
// (right), "filter" blocks the player (left), "http" opens the web page;
// item links "/[container,slot]": left hands the link to the chat input,
// right shows the item's tooltip at the pointer. widget: the clicked widget.
int HookLinkClicked(const TagRecord& record, WIDGET* widget);
// Every link reacts to both buttons (mode 3).
int HookClassifyLink(TagRecord& record);
// "[name]" of the item an item link "/[container,slot]" names and the colour
// number of its quality (0 for other items than equipment); no item there
// leaves the record as it was.
int HookItemLinkText(UiItemLinkRecord& record);

// The text-list line on which a named link was last clicked (for reports).
std::string& LinkReportText();
// The player a "talkto" link of that line names ("" for other links): the
// report is about him, so a menu opened for another player offers none.
std::string& LinkReportName();

