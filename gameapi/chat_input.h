#pragma once
// A line typed into the chat input with the goal chosen beside it: links
// typed by hand are dropped, a shortcut ("/a " .. "/h ") picks its channel,
// else the goal does (loudspeaker and master checks, recent partners), and
// the line leaves through the chat request. forget: a player goal is talked
// to without becoming a recent partner.
void ChatInput(const char* goal, const char* line, bool forget);
