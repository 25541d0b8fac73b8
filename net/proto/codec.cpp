/*
 * Keeps one process-wide codec state: the loaded description library, two tables that map message
 * ids to descriptions, and the descriptions of the log-in and zone-change blocks. The three load
 * functions pass their library to Install, which releases the old state, checks the new one and
 * then publishes it. An encode, decode or dump by message id looks its description up in a table
 * and hands it to a shared helper that calls the type library. The state has no lock, so a load or
 * release must not overlap an encode, decode or lookup.
 */
#include "net/proto/codec.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "core/log.h"
#include "net/proto/os_util.h"

namespace {

// Message ids travel as 16 bits; a union naming larger ids is refused rather
// than sizing a table by an untrusted number.
constexpr int kMaxMessageId = 65535;

// The table offsets and the two block metas refer into lib, so they mean nothing once lib is
// replaced or reset; all five members must change together.
struct CodecState {
    std::unique_ptr<TypeLib> lib;
    std::vector<int32_t> server;  // meta offsets, -1 where empty
    std::vector<int32_t> client;
    TypeMeta loginBlock, zoneChangeBlock;
};

CodecState& State() {
    static CodecState s;
    return s;
}

// Fills a table indexed by message id with the offset of each member's description. The size comes
// from the last entry's id, which relies on the union listing its entries in ascending id order.
bool BuildTable(const TypeLib& lib, int metaId, std::vector<int32_t>* table, std::string* why) {
    TypeMeta u = TypeLibFindMetaById(lib, metaId);
    if (!u || u.IsStruct()) {
        *why = "no message union of meta id " + std::to_string(metaId);
        return false;
    }
    const int n = u.EntryCount();
    // An empty union gives -1, hence a table of size 0 in which each lookup misses.
    const int last = n > 0 ? u.Entry(n - 1).Id() : -1;
    if (last > kMaxMessageId) {
        *why = "message id " + std::to_string(last) + " above 65535";
        return false;
    }
    // Ids without an entry stay at -1: a union with ids 0, 2 and 5 gets six slots, of which 1, 3
    // and 4 remain empty.
    table->assign(static_cast<size_t>(last + 1), -1);
    for (int i = 0; i < n; ++i) {
        TypeEntry e = u.Entry(i);
        // A member that is neither struct nor union leaves its slot at -1, so its id behaves like
        // one without a description.
        if (e.Id() >= 0 && (e.Class() == kTypeClassStruct || e.Class() == kTypeClassUnion)) (*table)[static_cast<size_t>(e.Id())] = e.NestedOffset();
    }
    return true;
}

// Takes ownership of the library. The old state goes first, so a refused load leaves the codec
// unloaded instead of running on the previous tables, and metas handed out earlier must not be
// used after a load.
int Install(std::unique_ptr<TypeLib> lib, const std::string& why) {
    CodecRelease();
    if (!lib) {
        LogMessage("ov_cs.bin refused: %s", why.c_str());
        return -1;
    }
    CodecState fresh;
    std::string fault;
    TypeMeta login = TypeLibFindMetaById(*lib, kLoginBlockMetaId), zone = TypeLibFindMetaById(*lib, kZoneChangeBlockMetaId);
    // The tables are built in a local state, so a failure in the second union leaves nothing half
    // installed; the short circuit keeps the first fault as the logged one.
    if (!BuildTable(*lib, kServerUnionMetaId, &fresh.server, &fault) || !BuildTable(*lib, kClientUnionMetaId, &fresh.client, &fault)) {
        LogMessage("ov_cs.bin refused: %s", fault.c_str());
        return -1;
    }
    if (!login || !zone) {
        LogMessage("ov_cs.bin refused: no %s block description", !login ? "log-in" : "zone-change");
        return -1;
    }
    CodecState& s = State();
    s.lib = std::move(lib);
    s.server = std::move(fresh.server);
    s.client = std::move(fresh.client);
    // The metas are rebuilt on the library pointer the state now owns; from the earlier lookup
    // just the offset is carried over.
    s.loginBlock = TypeMeta{s.lib.get(), login.offset};
    s.zoneChangeBlock = TypeMeta{s.lib.get(), zone.offset};
    return 0;
}

// One null meta stands for four cases: no library, a negative id, an id past the table and an
// empty slot. Callers need to test just the meta.
TypeMeta Lookup(const std::vector<int32_t>& table, int id) {
    const CodecState& s = State();
    if (!s.lib || id < 0 || static_cast<size_t>(id) >= table.size() || table[static_cast<size_t>(id)] < 0) return {};
    return TypeMeta{s.lib.get(), table[static_cast<size_t>(id)]};
}

int Encode(TypeMeta m, int capacity, void* out, int outCapacity, const void* record, int recordSize, int version) {
    if (!m) return 0;
    // The size goes in as the room and comes back as the bytes written. The smaller limit wins: a
    // 200000-byte buffer for a server message counts as 150000.
    TypeSpan o{out, std::min(outCapacity, capacity)};
    TypeConstSpan src{record, std::min(recordSize, capacity)};
    int r = TypeMetaPack(m, &o, &src, version);
    return r < 0 ? r : o.size;
}

// A list longer than its array keeps what fits; the cut is logged, at most
// kCutLines times a session, so a server that keeps sending such lists
// cannot fill the log.
constexpr int kCutLines = 64;
// Atomic because messages may be decoded on several threads. A reload does not reset the count.
std::atomic<int> g_cutLines{0};

void NoteCut(const char* side, int id, const TypeListCut& cut) {
    // fetch_add returns the value before the increment, so calls 0 to 63 are logged and number 63
    // adds the note that later cuts are silent.
    const int line = g_cutLines.fetch_add(1);
    if (line >= kCutLines) return;
    LogMessage("%s message %d: list %s sent with %d entries; the first %d kept%s", side, id, cut.field, cut.sent, cut.kept,
               line + 1 == kCutLines ? " (later cuts are not logged)" : "");
}

int Decode(TypeMeta m, int capacity, void* out, int outCapacity, const void* body, int bodyLength, int version,
           const char* side = nullptr, int id = 0) {
    if (!m) return 0;
    TypeSpan o{out, std::min(outCapacity, capacity)};
    TypeConstSpan in{body, bodyLength};
    TypeListCut cut;
    int r = TypeMetaUnpack(m, &o, &in, version, &cut);
    // Cuts are reported only for a decode that succeeded and only when a side was named; the two
    // block decoders name none, so their cuts are not logged.
    if (r == 0 && cut.lists > 0 && side) NoteCut(side, id, cut);
    return r < 0 ? r : o.size;
}

std::string Stamp() {
    char t[64];
    FormatTimeStamp(t, sizeof t);
    return std::string("[") + t + "]";
}

// The whole cs.log line of a message.
int Line(TypeMeta m, int id, bool server, const void* record, int recordSize, int version, std::string* out, bool bufferForm) {
    *out = Stamp();
    // A message without a description still yields a complete line and counts as success.
    if (!m) {
        char tail[64];
        std::snprintf(tail, sizeof tail, server ? "[SVRMSG %d]: No Data\n" : "[CLTMSG %d]: No Data.\n", id);
        *out += tail;
        return 0;
    }
    return TypeMetaDumpString(m, out, TypeConstSpan{record, recordSize}, version, bufferForm);
}

// The line is built in memory and written with one fwrite. A null file skips the write but still
// returns the formatting result, and a negative result does not hold back the text built so far.
int DumpFile(TypeMeta m, int id, bool server, const void* record, int recordSize, std::FILE* file, int version) {
    std::string s;
    int r = Line(m, id, server, record, recordSize, version, &s, false);
    if (file) std::fwrite(s.data(), 1, s.size(), file);
    return r;
}

// On entry *size is the room including the terminator, on return the characters without it. With
// room for 10 and a line of 25 characters, 9 are kept, *size becomes 9 and the result is -1.
int DumpText(TypeMeta m, int id, bool server, const void* record, int recordSize, char* text, int* size, int version) {
    if (!text || !size || *size <= 0) return -1;
    std::string s;
    int r = Line(m, id, server, record, recordSize, version, &s, true);
    const size_t room = static_cast<size_t>(*size) - 1, n = std::min(room, s.size());
    std::memcpy(text, s.data(), n);
    text[n] = '\0';
    *size = static_cast<int>(n);
    return (r < 0 || n < s.size()) ? -1 : 0;
}

}  // namespace

// A failed load arrives in Install as a null library together with the reason, so refusals from
// all three loaders are logged in one place.
int CodecLoad(const std::string& path) {
    std::string why;
    auto lib = TypeLibLoadFile(path, &why);
    return Install(std::move(lib), why);
}

int CodecLoadFile(std::FILE* file) {
    std::string why;
    auto lib = TypeLibLoad(file, &why);
    return Install(std::move(lib), why);
}

int CodecLoadBytes(const void* data, size_t size) {
    std::string why;
    auto lib = TypeLibLoadBytes(data, size, &why);
    return Install(std::move(lib), why);
}

// Drops the tables and block metas before the library they refer to. Calling it with nothing
// loaded is harmless, and the result is 0 in either case.
int CodecRelease() {
    CodecState& s = State();
    s.server.clear();
    s.client.clear();
    s.loginBlock = {};
    s.zoneChangeBlock = {};
    s.lib.reset();
    return 0;
}

bool CodecLoaded() { return State().lib != nullptr; }

TypeMeta ServerMessageMeta(int id) { return Lookup(State().server, id); }
TypeMeta ClientMessageMeta(int id) { return Lookup(State().client, id); }
int ServerMessageTableSize() { return static_cast<int>(State().server.size()); }
int ClientMessageTableSize() { return static_cast<int>(State().client.size()); }

int EncodeServerMessage(int id, void* out, int outCapacity, const void* record, int recordSize, int version) {
    return Encode(ServerMessageMeta(id), kServerMessageCapacity, out, outCapacity, record, recordSize, version);
}
int EncodeClientMessage(int id, void* out, int outCapacity, const void* record, int recordSize, int version) {
    return Encode(ClientMessageMeta(id), kClientMessageCapacity, out, outCapacity, record, recordSize, version);
}
int DecodeServerMessage(int id, void* out, int outCapacity, const void* body, int bodyLength, int version) {
    return Decode(ServerMessageMeta(id), kServerMessageCapacity, out, outCapacity, body, bodyLength, version, "server", id);
}
int DecodeClientMessage(int id, void* out, int outCapacity, const void* body, int bodyLength, int version) {
    return Decode(ClientMessageMeta(id), kClientMessageCapacity, out, outCapacity, body, bodyLength, version, "client", id);
}

int DumpServerMessage(int id, const void* record, int recordSize, std::FILE* file, int version) {
    return DumpFile(ServerMessageMeta(id), id, true, record, recordSize, file, version);
}
int DumpClientMessage(int id, const void* record, int recordSize, std::FILE* file, int version) {
    return DumpFile(ClientMessageMeta(id), id, false, record, recordSize, file, version);
}
void DumpMessageWithheld(bool server, int id, int sub, std::FILE* file) {
    if (!file) return;
    // The longest line, with two numbers of eleven characters, takes 76 characters plus the
    // terminator, so nothing is cut.
    char tail[96];
    if (server)
        std::snprintf(tail, sizeof tail, "[SVRMSG %d]: fields withheld (%s)\n", id, id == 57 ? "gift codes" : "a key");
    else
        std::snprintf(tail, sizeof tail, "[CLTMSG %d]: sub %d, fields withheld (a password or code)\n", id, sub);
    const std::string s = Stamp() + tail;
    std::fwrite(s.data(), 1, s.size(), file);
}
int DumpServerMessageText(int id, const void* record, int recordSize, char* text, int* size, int version) {
    return DumpText(ServerMessageMeta(id), id, true, record, recordSize, text, size, version);
}
int DumpClientMessageText(int id, const void* record, int recordSize, char* text, int* size, int version) {
    return DumpText(ClientMessageMeta(id), id, false, record, recordSize, text, size, version);
}

// No record size is passed, so block must hold the full 62 bytes. Without a loaded description the
// block functions return -1, where the message functions return 0.
int EncodeLoginBlock(void* out, int outCapacity, const void* block, int version) {
    TypeMeta m = State().loginBlock;
    return m ? Encode(m, kLoginBlockSize, out, outCapacity, block, kLoginBlockSize, version) : -1;
}
int DecodeLoginBlock(void* out, int outCapacity, const void* body, int bodyLength, int version) {
    TypeMeta m = State().loginBlock;
    return m ? Decode(m, kLoginBlockSize, out, outCapacity, body, bodyLength, version) : -1;
}
int EncodeZoneChangeBlock(void* out, int outCapacity, const void* block, int version) {
    TypeMeta m = State().zoneChangeBlock;
    return m ? Encode(m, kZoneChangeBlockSize, out, outCapacity, block, kZoneChangeBlockSize, version) : -1;
}
int DecodeZoneChangeBlock(void* out, int outCapacity, const void* body, int bodyLength, int version) {
    TypeMeta m = State().zoneChangeBlock;
    return m ? Decode(m, kZoneChangeBlockSize, out, outCapacity, body, bodyLength, version) : -1;
}

TypeMeta FindMessageMeta(const char* name) {
    const CodecState& s = State();
    return s.lib ? TypeLibFindMetaByName(*s.lib, name) : TypeMeta{};
}
// Takes a meta id, not a message id: 3 finds the log-in block here, while ServerMessageMeta(3)
// looks for message 3.
TypeMeta FindMessageMetaById(int id) {
    const CodecState& s = State();
    return s.lib ? TypeLibFindMetaById(*s.lib, id) : TypeMeta{};
}
const char* ServerMessageName(int id) {
    TypeMeta m = ServerMessageMeta(id);
    return m ? m.Name() : nullptr;
}
