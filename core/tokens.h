#pragma once
// Readers for the text tables of the world graphics: separated tokens, CR LF
// lines, and small integer expressions ("0x1F", "'A'+1", "(1+2)*3").
// The token buffers are shared: read tokens from one thread only.

// Next token (separators: space, comma, tab), evaluated as an expression.
int ReadNumberToken(const char* text, int* position);
// Next token; valid until the next text token is read. At most 255 bytes:
// a longer token is cut and the rest of it skipped.
const char* ReadTextToken(const char* text, int* position);
// Copies the text up to the next carriage return (cut to lineSize bytes; line
// holds lineSize + 1) and moves past it and a following line feed. 0 when a
// line was read, -2 at the end. Text without a carriage return gives an empty
// line and moves to the end.
int ReadTextLine(const char* text, int* position, int textLength, char* line, int lineSize);
// Decimal, hexadecimal (0x..) and quoted-character operands with + - * / and
// parentheses, 32-bit wrapping arithmetic; 0 on any error or division by zero.
int EvaluateExpression(const char* token);
