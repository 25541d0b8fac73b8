#pragma once
// Scenario fields against the message descriptions: where a dotted path
// lies in a decoded record, writing a value there and comparing one read
// from a client request.
#include <cstdint>
#include <string>
#include <vector>

#include "net/proto/typelib.h"
#include "tools/testserver/scenario_script.h"

struct FieldSpot {
    int offset = 0;  // in the record
    int unit = 0;    // bytes of one element
    int count = 1;   // elements (a string's width in bytes, unit 1)
    int cls = 0;     // kTypeClass*
    int room = 0;    // bytes from offset to the field's end ("data[40]=hex:..." fills on from element 40)
    int Width() const { return unit * count; }
};

// "a.b[2].c" in meta; false when a part is unknown or an index is out of range.
bool FindFieldSpot(TypeMeta meta, const std::string& path, FieldSpot* out);

// The id of a server (or client) message given as a number or as its name
// in the message list; -1 when there is none with a description.
int ScenarioMessageId(const std::string& word, bool server);

// A file under the server's folder (a picture the content tools drew), never
// an absolute path or a way up; its bytes, false when it cannot be read.
bool ScenarioFilePath(const std::string& path);
bool ReadScenarioFile(const std::string& path, std::vector<uint8_t>* bytes);

// Writes f into rec (sized to the description's record); false with why.
// In a hex value "{clock+N}" (or "-N") stands for four little-endian bytes:
// the client's clock in seconds (SetScenarioClockSeconds) plus N.
// "file:<path>" and "filesize:<path>" read a file under the server's folder
// when the message goes out; a check of the script before that (readFiles
// false) only refuses a path that leaves the folder.
bool WriteScenarioField(TypeMeta meta, std::vector<uint8_t>& rec, const ScenarioField& f, std::string* why,
                        bool readFiles = true);
// The client's clock the "{clock+N}" of this thread's next writes count
// from (0 until set: a scenario checked at load writes zeros there).
void SetScenarioClockSeconds(int64_t seconds);
// A hex text with its "{clock+N}" marks replaced; false for a malformed mark.
bool ExpandScenarioClock(const std::string& hex, std::string* out);
// Compares f with a decoded record; false with why ("name: got X, want Y").
bool MatchScenarioField(TypeMeta meta, const uint8_t* rec, int size, const ScenarioField& f, std::string* why);

// The name of the field that picks a record's branch: the first of its
// fields named sub, code, operation, type, kind or channel; empty when none.
std::string ScenarioKeyField(TypeMeta meta);

// "id" or "id name=value" for the (id, sub or code) of a server record: the
// first of its fields named sub, code, operation, type, kind or channel.
std::string ScenarioSentKey(int id, const uint8_t* rec, int size);
