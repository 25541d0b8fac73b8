/*
 * Reads key=value lines into a fixed-size UpdateConfig record. ReadUpdateConfig pulls lines
 * through ReadConfigLine, splits each at its first equals sign and stores the value by key: text
 * through CopyField, numbers through atoi, ver through ParseVersion. Keys outside its chain are
 * ignored, and a repeated key overwrites the earlier value.
 */
#include "core/update_config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

UpdateConfig g_UpdateConfig;

namespace {

// N is deduced from the destination array, so snprintf cuts a long value to N - 1 characters and
// still terminates it.
template <size_t N>
void CopyField(char (&field)[N], const char* value) {
    std::snprintf(field, N, "%s", value);
}

}  // namespace

bool ReadConfigLine(FILE* f, char (&line)[kConfigLineMax + 1]) {
    size_t n = 0;
    int c = 0;
    // Set by any byte read, so an empty line or a last line without a newline still counts as a
    // line.
    bool any = false;
    while ((c = std::fgetc(f)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (n < kConfigLineMax) line[n++] = static_cast<char>(c);
    }
    line[n] = 0;
    // Windows text mode turns CR LF into LF; do the same here.
    if (n > 0 && line[n - 1] == '\r') line[n - 1] = 0;
    return any;
}

uint32_t ParseVersion(const char* text) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s", text ? text : "");
    uint32_t parts[4] = {0, 0, 0, 0};
    char* p = buf;
    for (int i = 0; i < 4 && p; ++i) {
        // The fourth part is not searched for a dot; atoi stops there, so "1.2.3.4.5" packs to
        // 0x01020304 and "1.2" to 0x01020000.
        char* dot = i < 3 ? std::strchr(p, '.') : nullptr;
        if (dot) *dot = 0;
        parts[i] = static_cast<uint32_t>(std::atoi(p));
        p = dot ? dot + 1 : nullptr;
    }
    return ((parts[0] << 8 | parts[1]) << 8 | parts[2]) << 8 | parts[3];
}

bool ReadUpdateConfig(UpdateConfig* config, const char* path) {
    FILE* f = std::fopen(path, "r");
    if (!f) return false;
    std::memset(config, 0, sizeof *config);
    char line[kConfigLineMax + 1];
    while (ReadConfigLine(f, line)) {
        char* eq = std::strchr(line, '=');
        if (!eq) continue;
        *eq = 0;
        const char* key = line;
        const char* value = eq + 1;
        if (!std::strcmp(key, "ver")) config->version = ParseVersion(value);
        else if (!std::strcmp(key, "port")) config->port = std::atoi(value);
        else if (!std::strcmp(key, "addr")) CopyField(config->addr, value);
        else if (!std::strcmp(key, "web")) CopyField(config->web, value);
        else if (!std::strcmp(key, "exe")) CopyField(config->exe, value);
        else if (!std::strcmp(key, "app")) CopyField(config->app, value);
        else if (!std::strcmp(key, "realver")) CopyField(config->realver, value);
        else if (!std::strcmp(key, "serverversion")) config->serverversion = std::atoi(value);
        else if (!std::strcmp(key, "zoneip")) CopyField(config->zoneip, value);
    }
    std::fclose(f);
    return true;
}
