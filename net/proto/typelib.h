#pragma once
// The message codec's type library: a read-only image of record descriptions
// ("metas") and named macros, used in place (every reference is an offset),
// with one generic encoder and decoder that walk a description, and the text,
// XML and C-header renderings. An image is checked once when it is loaded, so
// the walks can trust its offsets; records and wire bytes are still checked
// against the buffers they are given on every call.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

inline constexpr int kTypeLibHeaderSize = 112;
inline constexpr uint16_t kTypeLibMagic = 17493;
inline constexpr uint16_t kTypeLibBuild = 103;
inline constexpr int kTypeMacroSize = 36;
inline constexpr int kTypeIdIndexSize = 8;
inline constexpr int kTypeNameIndexSize = 36;
inline constexpr int kTypeMetaTableSize = 8;
inline constexpr int kTypeMetaHeadSize = 88;
inline constexpr int kTypeEntrySize = 152;
inline constexpr int kTypeNameSize = 32;
inline constexpr int kTypeMaxLevels = 32;
inline constexpr int kTypeRowCount = 19;

// Type classes (column "class" of the built-in rows).
enum TypeClass : int32_t {
    kTypeClassUnion = 0,
    kTypeClassStruct = 1,
    kTypeClassChar = 2,
    kTypeClassUChar = 3,
    kTypeClassShort = 4,
    kTypeClassUShort = 5,
    kTypeClassInt = 6,
    kTypeClassUInt = 7,
    kTypeClassLongLong = 10,
    kTypeClassULongLong = 11,
    kTypeClassDate = 12,
    kTypeClassTime = 13,
    kTypeClassDateTime = 14,
    kTypeClassMoney = 15,
    kTypeClassFloat = 16,
    kTypeClassDouble = 17,
    kTypeClassString = 18,
};

struct TypeRow {
    const char* name;
    const char* cName;
    const char* singlePrefix;
    const char* arrayPrefix;
    int32_t typeClass;
    int32_t size;
    int32_t swapped;
};
// The 19 built-in rows; lookups by name (ignoring case), number or class.
const TypeRow* TypeRowByName(const char* name);
const TypeRow* TypeRowByNumber(int row);
const TypeRow* TypeRowByClass(int typeClass);
int TypeRowNumber(const TypeRow* row);

// A loaded image. Byte 0 is the file header; offsets count from byte 112.
struct TypeLib {
    std::vector<uint8_t> image;
    const uint8_t* Data() const { return image.data() + kTypeLibHeaderSize; }
    int32_t Header(int offset) const;
    const char* Name() const { return reinterpret_cast<const char*>(image.data() + 80); }
    int32_t Id() const { return Header(4); }
    int32_t Version() const { return Header(32); }
    int32_t Padding() const { return Header(36); }
    int32_t MetaCapacity() const { return Header(40); }
    int32_t MetaCount() const { return Header(44); }
    int32_t MacroCapacity() const { return Header(48); }
    int32_t MacroCount() const { return Header(52); }
    // Macro number i: its name and value.
    const char* MacroName(int i) const;
    int32_t MacroValue(int i) const;
};

// One field description inside a meta (152 bytes in the image).
struct TypeEntry {
    const uint8_t* p = nullptr;
    int32_t Get(int offset) const;
    int32_t Id() const { return Get(0); }
    int32_t NestedOffset() const { return Get(4); }
    int32_t Io() const { return Get(8); }
    int32_t IoMacro() const { return Get(12); }
    int32_t Version() const { return Get(16); }
    int32_t VersionMacro() const { return Get(20); }
    int32_t Size() const { return Get(24); }
    int32_t Offset() const { return Get(28); }
    int32_t Count() const { return Get(32); }
    int32_t Unit() const { return Get(36); }
    int32_t CountMacro() const { return Get(40); }
    int32_t IdMacro() const { return Get(44); }
    int32_t Row() const { return Get(48); }
    int32_t Class() const { return Get(52); }
    int32_t Target() const { return Get(56); }
    int32_t TargetSize() const { return Get(60); }
    int32_t Placement() const { return Get(64); }
    int32_t LengthSize() const { return Get(68); }
    int32_t Refer() const { return Get(72); }
    int32_t ReferSize() const { return Get(76); }
    int32_t Select() const { return Get(80); }
    int32_t SelectSize() const { return Get(84); }
    const char* Name() const { return reinterpret_cast<const char*>(p + 88); }
    const char* Desc() const { return reinterpret_cast<const char*>(p + 120); }
};

// A meta of a loaded image (null when lib is null).
struct TypeMeta {
    const TypeLib* lib = nullptr;
    int32_t offset = -1;
    explicit operator bool() const { return lib != nullptr; }
    const uint8_t* Head() const { return lib->Data() + offset; }
    int32_t Get(int at) const;
    int32_t LengthTypeSize() const { return Get(8); }
    int32_t LengthTypeRow() const { return Get(12); }
    int32_t Id() const { return Get(16); }
    int32_t IdMacro() const { return Get(20); }
    int32_t RecordSize() const { return Get(24); }
    int32_t EntryCount() const { return Get(36); }
    int32_t IndexType() const { return Get(40); }
    bool IsStruct() const { return Get(44) != 0; }
    int32_t VersionMacro() const { return Get(48); }
    int32_t Version() const { return Get(52); }
    const char* Name() const { return reinterpret_cast<const char*>(Head() + 56); }
    TypeEntry Entry(int i) const { return TypeEntry{Head() + kTypeMetaHeadSize + kTypeEntrySize * i}; }
    // The meta a struct or union field refers to.
    TypeMeta Nested(const TypeEntry& e) const { return TypeMeta{lib, e.NestedOffset()}; }
};

// Loading. A refused image yields null and, when asked, the reason.
std::unique_ptr<TypeLib> TypeLibLoadBytes(const void* data, size_t size, std::string* why = nullptr);
std::unique_ptr<TypeLib> TypeLibLoad(std::FILE* file, std::string* why = nullptr);
std::unique_ptr<TypeLib> TypeLibLoadFile(const std::string& path, std::string* why = nullptr);
// Checks an image's structure; empty when sound, else the first fault.
std::string TypeLibValidate(const uint8_t* image, size_t size);

TypeMeta TypeLibFindMetaById(const TypeLib& lib, int32_t id);
TypeMeta TypeLibFindMetaByName(const TypeLib& lib, const char* name);
TypeMeta TypeLibMetaAt(const TypeLib& lib, int number);
// The macro number or -1.
int TypeLibFindMacro(const TypeLib& lib, const char* name);
int TypeLibMacroValue(const TypeLib& lib, const char* name, int32_t* value);
// 0 and the entry index, or -1 with index -1.
int TypeMetaFindEntry(TypeMeta meta, int32_t id, int* index);

// A buffer and its size; pack, unpack and the dumps replace the size by the
// bytes used.
struct TypeSpan {
    void* ptr;
    int size;
};
struct TypeConstSpan {
    const void* ptr;
    int size;
};

// A codec version of 0 means no limit.
int TypeMetaPack(TypeMeta meta, TypeSpan* out, TypeConstSpan* source, int version);
// Counted lists sent longer than their arrays: the decoder keeps the first
// ones (the record's count then says how many) and reads the others away.
struct TypeListCut {
    int lists = 0;           // lists cut in the record
    const char* field = "";  // the first one's field name
    int32_t sent = 0, kept = 0;
};
// The record is zero-filled (up to its size and the capacity) before decoding.
int TypeMetaUnpack(TypeMeta meta, TypeSpan* out, TypeConstSpan* input, int version, TypeListCut* cut = nullptr);

// The cs.log text of a record: "[name]: field=value ...\n".
int TypeMetaDumpText(TypeMeta meta, std::FILE* file, TypeConstSpan record, int version);
// The same line into text (size in/out); -1 when it does not fit.
int TypeMetaDumpTextBuf(TypeMeta meta, TypeSpan* text, TypeConstSpan record, int version);
int TypeMetaDumpString(TypeMeta meta, std::string* out, TypeConstSpan record, int version, bool bufferForm);
// The record as XML.
int TypeMetaToXml(TypeMeta meta, std::string* out, TypeConstSpan record, int version);
int TypeMetaToXmlFile(TypeMeta meta, std::FILE* file, TypeConstSpan record, int version);
int TypeMetaToXmlPath(TypeMeta meta, const std::string& path, TypeConstSpan record, int version);

// The whole library as XML. The buffer form fails when the text does not fit;
// *size returns the text length either way.
int TypeLibWriteXml(const TypeLib& lib, char* buffer, int* size);
std::string TypeLibXmlText(const TypeLib& lib, bool fileForm);
int TypeLibWriteXmlFile(const TypeLib& lib, const std::string& path);
// A dotted path naming the field at a record offset of the entry's meta.
std::string TypeLibFieldPath(TypeMeta meta, const TypeEntry& self, int32_t offset);

void TypeLibDescribe(std::FILE* file, const TypeLib& lib);
std::string TypeLibDescribeText(const TypeLib& lib);
int TypeLibWriteHeader(const TypeLib& lib, const std::string& path, const char* lead);
std::string TypeLibHeaderText(const TypeLib& lib, const std::string& path, const char* lead);

struct TypeLibCreateParams {
    int32_t version = 0;
    int32_t padding = 0;
    int32_t totalSize = 0;
    int32_t id = -1;
    int32_t macroCapacity = 0;
    int32_t metaCapacity = 0;
    uint8_t reserved[8] = {};
    char name[32] = {};
};
// Lays out an empty image in buffer (params.totalSize bytes).
int TypeLibCreate(void* buffer, const TypeLibCreateParams& params);

int TypeLibSave(const TypeLib& lib, std::FILE* file);
int TypeLibSaveFile(const TypeLib& lib, const std::string& path);
int TypeLibSize(const TypeLib& lib);
// A copy into buffer when it is large enough, else null.
void* TypeLibCopy(const TypeLib& lib, void* buffer, int size);
