#include "tools/typelib/schema_builder.h"

#include <expat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>

#include "core/byte_reader.h"
#include "net/proto/typelib.h"

namespace {

struct Attrs {
    std::map<std::string, std::string> v;
    int line = 0;
    bool Has(const char* k) const { return v.count(k) != 0; }
    std::string Get(const char* k) const {
        auto it = v.find(k);
        return it == v.end() ? std::string() : it->second;
    }
};

struct RawType {
    Attrs attrs;
    std::vector<Attrs> items;
};

struct Parsed {
    Attrs lib;
    std::vector<Attrs> macros;
    std::vector<RawType> types;
    std::string error;
    int errorLine = 0;
    std::string file;
    std::vector<std::string> stack;
};

struct BuildError : std::runtime_error {
    int line;
    BuildError(int l, const std::string& t) : std::runtime_error(t), line(l) {}
};

void OnStart(void* ud, const XML_Char* name, const XML_Char** atts) {
    auto* p = static_cast<Parsed*>(ud);
    Attrs a;
    for (int i = 0; atts[i]; i += 2) a.v[atts[i]] = atts[i + 1];
    std::string n = name;
    const std::string parent = p->stack.empty() ? "" : p->stack.back();
    if (n == "typelib" && parent.empty()) p->lib = a;
    else if (n == "macros" && parent == "typelib") {
    } else if (n == "macro" && parent == "macros") p->macros.push_back(a);
    else if (n == "type" && parent == "typelib") p->types.push_back(RawType{a, {}});
    else if (n == "item" && parent == "type") p->types.back().items.push_back(a);
    else {
        if (p->error.empty()) p->error = "unexpected element <" + n + ">";
        n = "?";  // nothing inside a misplaced element is taken either
    }
    p->stack.push_back(n);
}

void OnEnd(void* ud, const XML_Char*) { static_cast<Parsed*>(ud)->stack.pop_back(); }

struct ParseCtx {
    Parsed parsed;
    XML_Parser parser;
};

void OnStartLined(void* ud, const XML_Char* name, const XML_Char** atts) {
    auto* c = static_cast<ParseCtx*>(ud);
    const bool hadError = !c->parsed.error.empty();
    OnStart(&c->parsed, name, atts);
    int line = static_cast<int>(XML_GetCurrentLineNumber(c->parser));
    if (!hadError && !c->parsed.error.empty()) c->parsed.errorLine = line;
    Parsed& p = c->parsed;
    const std::string n = p.stack.back();
    if (n == "typelib") p.lib.line = line;
    else if (n == "macro" && !p.macros.empty()) p.macros.back().line = line;
    else if (n == "type" && !p.types.empty()) p.types.back().attrs.line = line;
    else if (n == "item" && !p.types.empty() && !p.types.back().items.empty()) p.types.back().items.back().line = line;
}
void OnEndLined(void* ud, const XML_Char* name) { OnEnd(&static_cast<ParseCtx*>(ud)->parsed, name); }

bool ParseInt(const std::string& s, int32_t* out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 0);
    if (errno || *end || v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

struct MetaPlan {
    RawType* raw;
    std::string name;
    int32_t id = -1, idMacro = -1, version = 0, versionMacro = -1;
    bool isStruct = true;
    int32_t lenSize = 0, lenRow = 0;
    int32_t recordSize = -1;  // -1 not laid out yet, -2 being laid out
    struct Item {
        const Attrs* a;
        int32_t id = 0, idMacro = -1, count = 1, countMacro = -1, version = 0, versionMacro = -1, io = 0, ioMacro = -1;
        int32_t row = 0, cls = 0, nested = -1, unit = 0, size = 0, offset = 0;
        int32_t target = 0, targetSize = 0, refer = 0, referSize = 0, select = 0, selectSize = 0, placement = 0, lenSize = 0;
    };
    std::vector<Item> items;
    int32_t offsetInArea = 0;
};

class Builder {
public:
    Builder(Parsed& p) : p_(p) {}

    SchemaResult Run() {
        SchemaResult r;
        const int libLine = p_.lib.line;
        lib_ = p_.lib;
        if (!ParseInt(lib_.Has("version") ? lib_.Get("version") : "0", &libVersion_)) throw BuildError(libLine, "bad library version");
        if (lib_.Has("id") && !ParseInt(lib_.Get("id"), &libId_)) throw BuildError(libLine, "bad library id");
        if (lib_.Has("padding") && !ParseInt(lib_.Get("padding"), &padding_)) throw BuildError(libLine, "bad padding");
        if (lib_.Get("name").size() > 31) throw BuildError(libLine, "library name longer than 31 characters");
        CheckText(lib_.Get("name"), libLine, "library name");
        if (libVersion_ < 0 || padding_ < 0) throw BuildError(libLine, "library version and padding must not be negative");

        for (const Attrs& m : p_.macros) {
            std::string n = m.Get("name");
            int32_t v;
            if (n.empty() || n.size() > 31) throw BuildError(m.line, "macro name empty or longer than 31 characters");
            CheckText(n, m.line, "macro name");
            if (!ParseInt(m.Get("id"), &v)) throw BuildError(m.line, "macro " + n + " has no numeric id");
            if (macros_.count(n)) throw BuildError(m.line, "macro " + n + " defined twice");
            macros_[n] = {v, m.line};
        }
        int num = 0;
        for (auto& kv : macros_) macroNumber_[kv.first] = num++;

        for (RawType& t : p_.types) {
            MetaPlan m;
            m.raw = &t;
            m.name = t.attrs.Get("name");
            const int line = t.attrs.line;
            if (m.name.empty() || m.name.size() > 31) throw BuildError(line, "type name empty or longer than 31 characters");
            CheckText(m.name, line, "type name");
            if (metaByName_.count(m.name)) throw BuildError(line, "type " + m.name + " defined twice");
            std::string cls = t.attrs.Get("class");
            if (cls == "union") m.isStruct = false;
            else if (cls != "struct") throw BuildError(line, "class must be struct or union");
            if (t.attrs.Has("id")) Value(t.attrs.Get("id"), line, "id", &m.id, &m.idMacro);
            m.version = libVersion_;
            if (t.attrs.Has("version")) {
                Value(t.attrs.Get("version"), line, "version", &m.version, &m.versionMacro);
                CheckPositive(m.version, m.versionMacro, line, "version");
            }
            if (t.attrs.Has("sizetype")) {
                const TypeRow* row = TypeRowByName(t.attrs.Get("sizetype").c_str());
                if (!row || (row->size != 1 && row->size != 2 && row->size != 4) || row->typeClass < kTypeClassChar ||
                    row->typeClass > kTypeClassUInt)
                    throw BuildError(line, "sizetype must be an integer type of 1, 2 or 4 bytes");
                m.lenSize = row->size;
                m.lenRow = TypeRowNumber(row);
            }
            metaByName_[m.name] = static_cast<int>(plans_.size());
            plans_.push_back(std::move(m));
        }
        if (plans_.empty()) throw BuildError(libLine, "no types");
        for (size_t i = 0; i < plans_.size(); ++i) Layout(static_cast<int>(i));
        for (auto& m : plans_) ResolvePaths(m);
        r.image = Emit();
        std::string why;
        if (!TypeLibLoadBytes(r.image.data(), r.image.size(), &why)) throw BuildError(libLine, "image refused: " + why);
        for (auto& m : plans_) {
            SchemaMeta sm;
            sm.name = m.name;
            sm.id = m.id;
            sm.recordSize = m.recordSize;
            sm.isStruct = m.isStruct;
            for (auto& it : m.items) {
                SchemaField f;
                f.name = it.a->Get("name");
                f.offset = it.offset;
                f.size = it.size;
                f.count = it.count;
                f.unit = it.unit;
                f.type = it.a->Get("type");
                f.nested = it.nested >= 0;
                sm.fields.push_back(f);
            }
            r.metas.push_back(std::move(sm));
        }
        return r;
    }

private:
    // Names and descriptions go back out as XML attributes unescaped, so
    // characters that would need escaping (or that XML folds) are refused.
    static void CheckText(const std::string& text, int line, const char* what) {
        for (unsigned char c : text)
            if (c < 0x20 || c == 0x7F || c == '<' || c == '>' || c == '&' || c == '"' || c == '\'')
                throw BuildError(line, std::string(what) + " \"" + text + "\" holds a character XML would have to escape");
    }

    // A version or padding written out only when above 0 must be above 0 when given.
    static void CheckPositive(int32_t value, int32_t macro, int line, const char* what) {
        if (macro < 0 && value <= 0) throw BuildError(line, std::string(what) + " must be above 0");
    }

    void Value(const std::string& text, int line, const char* what, int32_t* value, int32_t* macro) {
        if (ParseInt(text, value)) return;
        auto it = macros_.find(text);
        if (it == macros_.end()) throw BuildError(line, std::string(what) + " \"" + text + "\" is neither a number nor a macro");
        *value = it->second.value;
        *macro = macroNumber_[text];
    }

    void Layout(int index) {
        MetaPlan& m = plans_[index];
        if (m.recordSize >= 0) return;
        if (m.recordSize == -2) throw BuildError(m.raw->attrs.line, "type " + m.name + " contains itself");
        m.recordSize = -2;
        int64_t at = 0, largest = 0;
        m.items.clear();
        for (const Attrs& a : m.raw->items) {
            MetaPlan::Item it;
            it.a = &a;
            const int line = a.line;
            std::string name = a.Get("name");
            if (name.empty() || name.size() > 31) throw BuildError(line, "item name empty or longer than 31 characters");
            if (a.Get("desc").size() > 31) throw BuildError(line, "desc longer than 31 characters");
            CheckText(name, line, "item name");
            CheckText(a.Get("desc"), line, "desc");
            it.id = 0;
            if (a.Has("id")) Value(a.Get("id"), line, "id", &it.id, &it.idMacro);
            else if (!m.isStruct) throw BuildError(line, "union member without an id");
            if (a.Has("count")) Value(a.Get("count"), line, "count", &it.count, &it.countMacro);
            if (it.count < 0) throw BuildError(line, "negative count");
            it.version = m.version;
            if (a.Has("version")) {
                Value(a.Get("version"), line, "version", &it.version, &it.versionMacro);
                CheckPositive(it.version, it.versionMacro, line, "version");
            }
            if (a.Has("io")) Value(a.Get("io"), line, "io", &it.io, &it.ioMacro);
            std::string type = a.Get("type");
            if (const TypeRow* row = TypeRowByName(type.c_str()); row && row->typeClass > kTypeClassStruct) {
                const int rowNumber = TypeRowNumber(row);
                if (rowNumber == 8 || rowNumber == 9) throw BuildError(line, "long and ulong are 8 bytes on this platform: use int or uint");
                it.row = TypeRowNumber(row);
                it.cls = row->typeClass;
                it.unit = row->size;
            } else {
                auto f = metaByName_.find(type);
                if (f == metaByName_.end()) throw BuildError(line, "unknown type \"" + type + "\"");
                Layout(f->second);
                MetaPlan& n = plans_[f->second];
                it.cls = n.isStruct ? kTypeClassStruct : kTypeClassUnion;
                it.row = it.cls;
                it.nested = f->second;
                it.unit = n.recordSize;
                if (n.lenSize > 0) {
                    it.placement = -n.lenSize;
                    it.lenSize = n.lenSize;
                }
            }
            if (it.count == 0 && it.cls != kTypeClassString) throw BuildError(line, "count 0 is only for a string at the end of its record");
            const int64_t size = int64_t{it.unit} * it.count;
            if (size > INT32_MAX / 2) throw BuildError(line, "field too large");
            it.size = static_cast<int32_t>(size);
            it.offset = m.isStruct ? static_cast<int32_t>(at) : 0;
            if (m.isStruct) at += size;
            largest = std::max(largest, size);
            if (!m.isStruct && !m.items.empty() && m.items.back().id > it.id) throw BuildError(line, "union members must be sorted by id");
            m.items.push_back(it);
        }
        for (size_t i = 0; i + 1 < m.items.size(); ++i)
            if (m.items[i].count == 0 && m.isStruct) throw BuildError(m.items[i].a->line, "a string of count 0 must be the last field");
        const int64_t total = m.isStruct ? at : largest;
        if (total > INT32_MAX / 2) throw BuildError(m.raw->attrs.line, "record too large");
        m.recordSize = static_cast<int32_t>(total);
    }

    // A dotted path inside meta m: the field's record offset and size.
    void Resolve(const MetaPlan& m, const MetaPlan::Item& self, const std::string& path, int line, int32_t* off, int32_t* size) {
        if (path == "this") {
            *off = self.offset;
            *size = self.unit;
            return;
        }
        const MetaPlan* cur = &m;
        int32_t base = 0;
        size_t start = 0;
        while (true) {
            size_t dot = path.find('.', start);
            std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            const MetaPlan::Item* hit = nullptr;
            for (auto& it : cur->items)
                if (it.a->Get("name") == part) hit = &it;
            if (!hit) throw BuildError(line, "no field \"" + part + "\" in " + cur->name);
            base += hit->offset;
            if (dot == std::string::npos) {
                if (hit->nested >= 0) throw BuildError(line, "\"" + path + "\" names a struct or union, not a field");
                *off = base;
                *size = hit->unit;
                return;
            }
            if (hit->nested < 0 || !plans_[hit->nested].isStruct) throw BuildError(line, "\"" + part + "\" is not a struct");
            cur = &plans_[hit->nested];
            start = dot + 1;
        }
    }

    void ResolvePaths(MetaPlan& m) {
        for (auto& it : m.items) {
            const Attrs& a = *it.a;
            if (a.Has("refer")) {
                Resolve(m, it, a.Get("refer"), a.line, &it.refer, &it.referSize);
                if (it.referSize != 1 && it.referSize != 2 && it.referSize != 4) throw BuildError(a.line, "refer field must be 1, 2 or 4 bytes");
            }
            if (a.Has("select")) {
                Resolve(m, it, a.Get("select"), a.line, &it.select, &it.selectSize);
                if (it.selectSize != 1 && it.selectSize != 2 && it.selectSize != 4) throw BuildError(a.line, "select field must be 1, 2 or 4 bytes");
            } else if (it.cls == kTypeClassUnion) {
                throw BuildError(a.line, "union field without select");
            }
            if (a.Has("target")) {
                int32_t unit;
                Resolve(m, it, a.Get("target"), a.line, &it.target, &unit);
                it.targetSize = unit > 0 ? unit : 1;
            }
        }
    }

    std::vector<uint8_t> Emit() {
        int64_t metaBytes = 0;
        for (auto& m : plans_) metaBytes += kTypeMetaHeadSize + int64_t{kTypeEntrySize} * static_cast<int64_t>(m.items.size());
        const int32_t macroCap = static_cast<int32_t>(macros_.size());
        const int32_t metaCap = static_cast<int32_t>(plans_.size());
        const int64_t total = kTypeLibHeaderSize + int64_t{kTypeMacroSize} * macroCap +
                              int64_t{kTypeIdIndexSize + kTypeNameIndexSize + kTypeMetaTableSize} * metaCap + metaBytes;
        if (total > INT32_MAX) throw BuildError(lib_.line, "library too large");
        std::vector<uint8_t> img(static_cast<size_t>(total));
        TypeLibCreateParams cp;
        cp.version = libVersion_;
        cp.padding = padding_;
        cp.totalSize = static_cast<int32_t>(total);
        cp.id = libId_;
        cp.macroCapacity = macroCap;
        cp.metaCapacity = metaCap;
        std::string name = lib_.Get("name");
        std::memcpy(cp.name, name.data(), std::min<size_t>(name.size(), 31));
        if (TypeLibCreate(img.data(), cp) != 0) throw BuildError(lib_.line, "cannot lay out the library");
        uint8_t* d = img.data() + kTypeLibHeaderSize;
        auto put = [&](int64_t at, int32_t v) { bytes::StoreLe32(d + at, static_cast<uint32_t>(v)); };
        auto text = [&](int64_t at, const std::string& s) { std::memcpy(d + at, s.data(), std::min<size_t>(s.size(), 31)); };
        const int32_t macrosAt = bytes::LoadLeI32(img.data() + 60), idsAt = bytes::LoadLeI32(img.data() + 64);
        const int32_t namesAt = bytes::LoadLeI32(img.data() + 68), tableAt = bytes::LoadLeI32(img.data() + 72);
        int32_t areaAt = bytes::LoadLeI32(img.data() + 76);
        int i = 0;
        for (auto& kv : macros_) {
            text(macrosAt + int64_t{kTypeMacroSize} * i, kv.first);
            put(macrosAt + int64_t{kTypeMacroSize} * i + 32, kv.second.value);
            ++i;
        }
        int32_t at = areaAt;
        for (auto& m : plans_) {
            m.offsetInArea = at;
            at += kTypeMetaHeadSize + kTypeEntrySize * static_cast<int32_t>(m.items.size());
        }
        for (size_t k = 0; k < plans_.size(); ++k) {
            MetaPlan& m = plans_[k];
            const int64_t h = m.offsetInArea;
            put(tableAt + int64_t{kTypeMetaTableSize} * static_cast<int64_t>(k), m.offsetInArea);
            put(h + 8, m.lenSize);
            put(h + 12, m.lenRow);
            put(h + 16, m.id);
            put(h + 20, m.idMacro);
            put(h + 24, m.recordSize);
            put(h + 28, m.offsetInArea);
            put(h + 36, static_cast<int32_t>(m.items.size()));
            put(h + 44, m.isStruct ? 1 : 0);
            put(h + 48, m.versionMacro);
            put(h + 52, m.version);
            text(h + 56, m.name);
            for (size_t j = 0; j < m.items.size(); ++j) {
                const auto& it = m.items[j];
                const int64_t e = h + kTypeMetaHeadSize + int64_t{kTypeEntrySize} * static_cast<int64_t>(j);
                const int32_t f[] = {it.id, it.nested >= 0 ? plans_[it.nested].offsetInArea : -1, it.io, it.ioMacro, it.version, it.versionMacro,
                                     it.size, it.offset, it.count, it.unit, it.countMacro, it.idMacro, it.row, it.cls, it.target,
                                     it.targetSize, it.placement, it.lenSize, it.refer, it.referSize, it.select, it.selectSize};
                for (size_t q = 0; q < sizeof f / sizeof f[0]; ++q) put(e + 4 * static_cast<int64_t>(q), f[q]);
                text(e + 88, it.a->Get("name"));
                text(e + 120, it.a->Get("desc"));
            }
        }
        bytes::StoreLe32(img.data() + 44, static_cast<uint32_t>(metaCap));
        bytes::StoreLe32(img.data() + 52, static_cast<uint32_t>(macroCap));
        bytes::StoreLe32(img.data() + 56, static_cast<uint32_t>(at));
        std::vector<int> order(plans_.size());
        for (size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return plans_[a].id < plans_[b].id; });
        for (size_t k = 0; k < order.size(); ++k) {
            put(idsAt + int64_t{kTypeIdIndexSize} * static_cast<int64_t>(k), plans_[order[k]].id);
            put(idsAt + int64_t{kTypeIdIndexSize} * static_cast<int64_t>(k) + 4, order[k]);
        }
        std::sort(order.begin(), order.end(), [&](int a, int b) { return std::strcmp(plans_[a].name.c_str(), plans_[b].name.c_str()) < 0; });
        for (size_t k = 0; k < order.size(); ++k) {
            text(namesAt + int64_t{kTypeNameIndexSize} * static_cast<int64_t>(k), plans_[order[k]].name);
            put(namesAt + int64_t{kTypeNameIndexSize} * static_cast<int64_t>(k) + 32, order[k]);
        }
        return img;
    }

    struct Macro {
        int32_t value;
        int line;
    };
    Parsed& p_;
    Attrs lib_;
    int32_t libVersion_ = 0, libId_ = -1, padding_ = 0;
    std::map<std::string, Macro> macros_;  // sorted byte-wise, as the library searches them
    std::map<std::string, int> macroNumber_;
    std::map<std::string, int> metaByName_;
    std::vector<MetaPlan> plans_;
};

}  // namespace

SchemaResult BuildSchema(const std::string& xmlText, const std::string& fileName) {
    SchemaResult r;
    ParseCtx ctx;
    ctx.parser = XML_ParserCreate(nullptr);
    XML_SetUserData(ctx.parser, &ctx);
    XML_SetElementHandler(ctx.parser, OnStartLined, OnEndLined);
    if (XML_Parse(ctx.parser, xmlText.data(), static_cast<int>(xmlText.size()), 1) == XML_STATUS_ERROR) {
        r.error = fileName + ":" + std::to_string(XML_GetCurrentLineNumber(ctx.parser)) + ": " + XML_ErrorString(XML_GetErrorCode(ctx.parser));
        XML_ParserFree(ctx.parser);
        return r;
    }
    XML_ParserFree(ctx.parser);
    if (!ctx.parsed.error.empty()) {
        r.error = fileName + ":" + std::to_string(ctx.parsed.errorLine) + ": " + ctx.parsed.error;
        return r;
    }
    try {
        Builder b(ctx.parsed);
        r = b.Run();
    } catch (const BuildError& e) {
        r = SchemaResult{};
        r.error = fileName + ":" + std::to_string(e.line) + ": " + e.what();
    }
    return r;
}

std::string LayoutHeader(const std::vector<SchemaMeta>& metas, const std::string& source) {
    std::string s = "// Generated by yxtypelib from " + source + ": sizes and field offsets of the\n"
                    "// in-memory message records. Do not edit.\n#pragma once\n\nnamespace ov_cs {\n";
    for (const SchemaMeta& m : metas) {
        s += "\nnamespace " + m.name + " {\n";
        s += "inline constexpr int kSize = " + std::to_string(m.recordSize) + ";\n";
        if (m.id != -1) s += "inline constexpr int kId = " + std::to_string(m.id) + ";\n";
        for (const SchemaField& f : m.fields) {
            if (!m.isStruct) continue;
            s += "inline constexpr int " + f.name + " = " + std::to_string(f.offset) + ";\n";
            if (f.count != 1) s += "inline constexpr int " + f.name + "_count = " + std::to_string(f.count) + ";\n";
        }
        s += "}  // namespace " + m.name + "\n";
    }
    s += "\n}  // namespace ov_cs\n";
    return s;
}
