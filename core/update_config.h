#pragma once
// update.cfg: key=value lines read once at start. The shell copies the title
// version and server fields into the game device; the network code reads the
// addresses.
#include <cstddef>
#include <cstdint>
#include <cstdio>

struct UpdateConfig {
    uint32_t version;       // ver, a.b.c.d packed a<<24|b<<16|c<<8|d
    int32_t port;           // port
    char addr[256];         // addr
    char web[256];          // web
    char exe[256];          // exe
    char app[64];           // app
    char realver[64];       // realver
    int32_t serverversion;  // serverversion
    char zoneip[64];        // zoneip
};

// The process-wide record filled at entry.
extern UpdateConfig g_UpdateConfig;

// Zero-fills the record (only when the file opens) and reads the file.
// False when the file cannot be opened.
bool ReadUpdateConfig(UpdateConfig* config, const char* path);

// "a.b.c.d" -> ((a << 8 | b) << 8 | c) << 8 | d; missing parts count as 0.
uint32_t ParseVersion(const char* text);

// The key=value files' line reader: one line of at most kConfigLineMax
// characters into line (terminated, CR LF or LF removed); the rest of a longer
// line is skipped, so a huge line can neither stall the reader nor be taken
// for further keys. False at the end of the file.
constexpr size_t kConfigLineMax = 255;
bool ReadConfigLine(std::FILE* f, char (&line)[kConfigLineMax + 1]);
