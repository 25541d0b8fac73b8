#pragma once
// The codec front: the one place where the protocol's description file
// (resbin/ov_cs.bin) meets message ids. One process-wide set of tables, loaded
// by the main thread at start-up and read-only afterwards (any thread may
// encode and decode then).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "net/proto/typelib.h"

inline constexpr int kServerMessageCapacity = 150000;
inline constexpr int kClientMessageCapacity = 32767;
inline constexpr int kLoginBlockSize = 62;
inline constexpr int kZoneChangeBlockSize = 127;
// Metas the file must hold, by meta id.
inline constexpr int kServerUnionMetaId = 1;
inline constexpr int kClientUnionMetaId = 2;
inline constexpr int kLoginBlockMetaId = 3;
inline constexpr int kZoneChangeBlockMetaId = 4;

// 0, or -1 with everything released (the reason is logged).
int CodecLoad(const std::string& path);
int CodecLoadFile(std::FILE* file);
int CodecLoadBytes(const void* data, size_t size);
int CodecRelease();
bool CodecLoaded();

// Encoders: the encoded length, the encoder's negative result, or 0 for an id
// without a description (an empty body). The record is read within
// recordSize bytes (at most the table's capacity).
int EncodeServerMessage(int id, void* out, int outCapacity, const void* record, int recordSize, int version);
int EncodeClientMessage(int id, void* out, int outCapacity, const void* record, int recordSize, int version);
// Decoders: the decoded length, the decoder's negative result, or 0 for an
// undescribed id. A counted list sent longer than its array keeps the first
// entries that fit (its count says so) and the cut is logged.
int DecodeServerMessage(int id, void* out, int outCapacity, const void* body, int bodyLength, int version);
int DecodeClientMessage(int id, void* out, int outCapacity, const void* body, int bodyLength, int version);

// One cs.log line: "[time stamp][name]: fields...\n", or the "No Data" line.
int DumpServerMessage(int id, const void* record, int recordSize, std::FILE* file, int version);
int DumpClientMessage(int id, const void* record, int recordSize, std::FILE* file, int version);
// The line of a message whose fields are secret (a request's password or
// code, a server's key): its id and the request's sub-command only.
void DumpMessageWithheld(bool server, int id, int sub, std::FILE* file);
// The same into text (size in/out); -1 when it did not fit.
int DumpServerMessageText(int id, const void* record, int recordSize, char* text, int* size, int version);
int DumpClientMessageText(int id, const void* record, int recordSize, char* text, int* size, int version);

int EncodeLoginBlock(void* out, int outCapacity, const void* block, int version);
int DecodeLoginBlock(void* out, int outCapacity, const void* body, int bodyLength, int version);
int EncodeZoneChangeBlock(void* out, int outCapacity, const void* block, int version);
int DecodeZoneChangeBlock(void* out, int outCapacity, const void* body, int bodyLength, int version);

TypeMeta FindMessageMeta(const char* name);
TypeMeta FindMessageMetaById(int id);
// The meta of a message id in either table, or null.
TypeMeta ServerMessageMeta(int id);
TypeMeta ClientMessageMeta(int id);
const char* ServerMessageName(int id);
// Slots of the two tables (last member id + 1).
int ServerMessageTableSize();
int ClientMessageTableSize();
