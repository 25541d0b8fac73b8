#pragma once
// A game master's console commands typed into the chat input ("//..."): the
// client runs a few itself and reports on them in a system line; every other
// line goes on to the server as chat. Each command is one row of the table in
// gm_console.cpp.

// Runs the line when it is a client-side command; *handled tells whether it
// was consumed (a consumed line is not sent).
void RunGmCommand(const char* line, bool* handled);
