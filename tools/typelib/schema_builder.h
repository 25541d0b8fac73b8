#pragma once
// Reads a message-description schema (the XML dialect the library writes) and
// lays it out as a library image: fields packed without padding, unions as
// large as their largest member, dotted refer/select/target paths resolved,
// "sizetype" metas given length prefixes wherever they are used.
#include <cstdint>
#include <string>
#include <vector>

struct SchemaField {
    std::string name;
    int32_t offset = 0;
    int32_t size = 0;
    int32_t count = 1;
    int32_t unit = 0;
    std::string type;  // row name or meta name
    bool nested = false;
};
struct SchemaMeta {
    std::string name;
    int32_t id = -1;
    int32_t recordSize = 0;
    bool isStruct = true;
    std::vector<SchemaField> fields;
};

struct SchemaResult {
    std::vector<uint8_t> image;
    std::vector<SchemaMeta> metas;
    std::string error;  // "file:line: text" when the build failed
};

SchemaResult BuildSchema(const std::string& xmlText, const std::string& fileName);
// A C++ header of constexpr sizes and field offsets for each meta.
std::string LayoutHeader(const std::vector<SchemaMeta>& metas, const std::string& source);
