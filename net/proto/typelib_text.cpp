// The library-wide renderings: XML (read back by the schema tool), the
// description dump and the C header.
#include <cctype>
#include <cstdarg>
#include <cstring>

#include "net/proto/os_util.h"
#include "net/proto/typelib.h"

namespace {

void Add(std::string* s, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Formats twice, first to learn the size and then into the grown string. Arguments must not point
// into *s, since the resize may move its text.
void Add(std::string* s, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list aq;
    // Formatting uses up a va_list, so the measuring pass gets a copy and ap stays fresh for the
    // real one.
    va_copy(aq, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, aq);
    va_end(aq);
    if (n > 0) {
        size_t at = s->size();
        // One byte more than the text, for the terminator vsnprintf writes; the second resize
        // drops it. Three characters grow the string by 4, then back to 3, so the next append
        // follows directly.
        s->resize(at + static_cast<size_t>(n) + 1);
        std::vsnprintf(s->data() + at, static_cast<size_t>(n) + 1, fmt, ap);
        s->resize(at + static_cast<size_t>(n));
    }
    va_end(ap);
}

void Attr(std::string* s, const char* name, const std::string& value) { Add(s, " %s=\"%s\"", name, value.c_str()); }

// Gives the macro's name when the number refers to one, else the plain value. A negative macro
// number means none, so macro -1 with value 16 gives "16".
std::string MacroOr(const TypeLib& lib, int macro, int32_t value) {
    if (macro >= 0 && macro < lib.MacroCount()) return lib.MacroName(macro);
    return std::to_string(value);
}

std::string Upper(const char* s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

}  // namespace

// Walks down from meta: at each level the first field whose bytes cover the offset adds its name,
// and a struct field is entered with the offset made relative to it. The walk ends at a plain
// field, a union or a gap and returns the names gathered so far, an empty text if nothing matched
// at the top.
std::string TypeLibFieldPath(TypeMeta meta, const TypeEntry& self, int32_t offset) {
    std::string path;
    TypeMeta m = meta;
    int32_t rest = offset;
    for (int depth = 0; depth < kTypeMaxLevels && m; ++depth) {
        const int n = m.EntryCount();
        int hit = -1;
        for (int i = 0; i < n; ++i) {
            TypeEntry e = m.Entry(i);
            // A field of no bytes holds no offset, except a text that runs to
            // the end of its record.
            int32_t span = e.Size();
            if (span <= 0 && e.Class() == kTypeClassString && e.Count() == 0) span = m.RecordSize() - e.Offset();
            if (span > 0 && rest >= e.Offset() && rest < e.Offset() + span) {
                hit = i;
                break;
            }
        }
        if (hit < 0) break;
        TypeEntry e = m.Entry(hit);
        // Entries are compared by their address in the image, so only the very field being
        // described gives "this", and only at the top level.
        if (depth == 0 && e.p == self.p) return "this";
        if (!path.empty()) path += ".";
        path += e.Name();
        if (e.Class() != kTypeClassStruct) break;
        TypeMeta nested = m.Nested(e);
        // The remainder drops the array index: for an array at offset 8 with records of 12 bytes,
        // offset 35 gives 27 % 12 = 3 inside one element. The 1 keeps an empty nested record from
        // causing a division by zero.
        int32_t step = nested.RecordSize() > 0 ? nested.RecordSize() : 1;
        rest = (rest - e.Offset()) % step;
        m = nested;
    }
    return path;
}

// The two forms differ in versions only. The file form leaves out a type's own version, so its
// items are compared with the library's instead. With library version 5, a type and its item both
// at 3 and no version macros, the file form writes the 3 on the item, the buffer form on the type.
std::string TypeLibXmlText(const TypeLib& lib, bool fileForm) {
    std::string s;
    Add(&s, "<%s", "typelib");
    if (lib.Name()[0]) Attr(&s, "name", lib.Name());
    if (lib.Id() != -1) Attr(&s, "id", std::to_string(lib.Id()));
    if (lib.Version() > 0) Attr(&s, "version", std::to_string(lib.Version()));
    if (lib.Padding() > 0) Attr(&s, "padding", std::to_string(lib.Padding()));
    s += " >\n";
    if (lib.MacroCount() > 0) {
        Add(&s, "\t<%s>\n", "macros");
        for (int i = 0; i < lib.MacroCount(); ++i) {
            Add(&s, "\t\t<%s", "macro");
            Attr(&s, "name", lib.MacroName(i));
            Attr(&s, "id", std::to_string(lib.MacroValue(i)));
            s += " />\n";
        }
        Add(&s, "\t</%s>\n", "macros");
    }
    for (int k = 0; k < lib.MetaCount(); ++k) {
        TypeMeta m = TypeLibMetaAt(lib, k);
        Add(&s, "\t<%s", "type");
        if (m.Name()[0]) Attr(&s, "name", m.Name());
        if (m.LengthTypeSize() > 0 && TypeRowByNumber(m.LengthTypeRow())) Attr(&s, "sizetype", TypeRowByNumber(m.LengthTypeRow())->name);
        if (m.IdMacro() >= 0) Attr(&s, "id", MacroOr(lib, m.IdMacro(), m.Id()));
        else if (m.Id() != -1) Attr(&s, "id", std::to_string(m.Id()));
        Attr(&s, "class", m.IsStruct() ? "struct" : "union");
        if (!fileForm) {
            if (m.VersionMacro() >= 0) Attr(&s, "version", MacroOr(lib, m.VersionMacro(), m.Version()));
            else if (m.Version() > 0 && m.Version() != lib.Version()) Attr(&s, "version", std::to_string(m.Version()));
        }
        s += " >\n";
        const int32_t versionBase = fileForm ? lib.Version() : m.Version();
        for (int i = 0; i < m.EntryCount(); ++i) {
            TypeEntry e = m.Entry(i);
            Add(&s, "\t\t<%s", "item");
            Attr(&s, "name", e.Name());
            Attr(&s, "id", MacroOr(lib, e.IdMacro(), e.Id()));
            // A count of 1 is the default and left out, while 0 is written, since it must not be
            // read back as 1.
            if (e.CountMacro() >= 0) Attr(&s, "count", MacroOr(lib, e.CountMacro(), e.Count()));
            else if (e.Count() != 1 && e.Count() >= 0) Attr(&s, "count", std::to_string(e.Count()));
            if (e.VersionMacro() >= 0) Attr(&s, "version", MacroOr(lib, e.VersionMacro(), e.Version()));
            else if (e.Version() > 0 && e.Version() != versionBase) Attr(&s, "version", std::to_string(e.Version()));
            if (e.IoMacro() >= 0) Attr(&s, "io", MacroOr(lib, e.IoMacro(), e.Io()));
            else if (e.Io() != 0) Attr(&s, "io", std::to_string(e.Io()));
            // A nested record is named by its meta, other fields by their built-in row. The row
            // number has to lie within the table, as the row is used directly.
            if (e.Class() == kTypeClassStruct || e.Class() == kTypeClassUnion) Attr(&s, "type", m.Nested(e).Name());
            else Attr(&s, "type", TypeRowByNumber(e.Row())->name);
            // These three links are stored as record offsets with a byte size, where size 0 means
            // no link. The offset is turned back into a dotted field path, so the text does not
            // depend on the layout.
            if (e.TargetSize() > 0) Attr(&s, "target", TypeLibFieldPath(m, e, e.Target()));
            if (e.ReferSize() > 0) Attr(&s, "refer", TypeLibFieldPath(m, e, e.Refer()));
            if (e.SelectSize() > 0) Attr(&s, "select", TypeLibFieldPath(m, e, e.Select()));
            if (e.Desc()[0]) Attr(&s, "desc", e.Desc());
            s += " />\n";
        }
        Add(&s, "\t</%s>\n", "type");
    }
    Add(&s, "</%s>\n", "typelib");
    return s;
}

int TypeLibWriteXml(const TypeLib& lib, char* buffer, int* size) {
    std::string s = TypeLibXmlText(lib, false);
    const int room = *size;
    *size = static_cast<int>(s.size());
    // Equal sizes fail too, as the terminator needs a byte: a text of 100 bytes takes a buffer of
    // 101. A null buffer fails with the length already set, so a caller can ask first and then
    // allocate the length plus one.
    if (!buffer || room < 0 || s.size() >= static_cast<size_t>(room)) return -1;
    std::memcpy(buffer, s.c_str(), s.size() + 1);
    return 0;
}

int TypeLibWriteXmlFile(const TypeLib& lib, const std::string& path) {
    std::string s = TypeLibXmlText(lib, true);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return -1;
    bool ok = std::fwrite(s.data(), 1, s.size(), f) == s.size();
    // Buffered bytes may be written out only at the close, so its failure counts as a failed
    // write.
    if (std::fclose(f) != 0) ok = false;
    return ok ? 0 : -1;
}

std::string TypeLibDescribeText(const TypeLib& lib) {
    std::string s;
    Add(&s, "\nLIB(\"%s\"): ID=%d ver=%d Metas %d/%d Macros:%d/%d pad:%d:\n\n", lib.Name(), lib.Id(), lib.Version(), lib.MetaCount(),
        lib.MetaCapacity(), lib.MacroCount(), lib.MacroCapacity(), lib.Padding());
    for (int i = 0; i < lib.MacroCount(); ++i) Add(&s, "Macro Name=\"%s\" id=%d\n", lib.MacroName(i), lib.MacroValue(i));
    for (int k = 0; k < lib.MetaCount(); ++k) {
        TypeMeta m = TypeLibMetaAt(lib, k);
        const int ls = m.LengthTypeSize();
        const char* lt = ls == 1 ? "uchar" : ls == 2 ? "ushort" : ls == 4 ? "int" : "";
        Add(&s, "Meta(size=\"%s\") Name=\"%s\" idxType=%d id=%d entries=%d data=%d.\n", lt, m.Name(), m.IndexType(), m.Id(), m.EntryCount(),
            m.RecordSize());
        for (int i = 0; i < m.EntryCount(); ++i) {
            TypeEntry e = m.Entry(i);
            Add(&s, "\tEntry:\tName=\"%s\" ID=%d Desc=\"%s\" type=%d meta=%d off=%d count=%d\n", e.Name(), e.Id(), e.Desc(), e.Row(),
                e.NestedOffset(), e.Offset(), e.Count());
            Add(&s, "\t\t unit=%d size=%d select=(%d, %d) refer=(%d, %d) target=(%d, %d)\n", e.Unit(), e.Size(), e.Select(), e.SelectSize(),
                e.Refer(), e.ReferSize(), e.Target(), e.TargetSize());
        }
    }
    s += "\n";
    return s;
}

void TypeLibDescribe(std::FILE* file, const TypeLib& lib) {
    if (!file) return;
    std::string s = TypeLibDescribeText(lib);
    std::fwrite(s.data(), 1, s.size(), file);
}

namespace {

// Builds one member line. With lead "m_", an int named level becomes m_iLevel and a char array of
// 16 becomes m_szLevel[16]; an int array has an empty prefix, so its first letter goes to lower
// case, as in m_level[4]. A null lead keeps the name as stored, without a prefix.
std::string EntryLine(const TypeLib& lib, TypeMeta m, const TypeEntry& e, const char* lead) {
    std::string type = (e.Class() == kTypeClassStruct || e.Class() == kTypeClassUnion) ? Upper(m.Nested(e).Name())
                                                                                        : TypeRowByNumber(e.Row())->cName;
    std::string name = e.Name();
    std::string prefix;
    if (lead) {
        const TypeRow* row = TypeRowByNumber(e.Row());
        if (name.size() >= 2) prefix = e.Count() == 1 ? row->singlePrefix : row->arrayPrefix;
    }
    if (!name.empty() && lead) {
        name[0] = prefix.empty() ? static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])))
                                 : static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    }
    std::string suffix;
    // A count macro is written by name, in upper case to match its #define line. A count of 0 is
    // declared as one element, since standard C has no arrays of size 0.
    if (e.CountMacro() >= 0 && e.CountMacro() < lib.MacroCount()) suffix = "[" + Upper(lib.MacroName(e.CountMacro())) + "]";
    else if (e.Count() == 0) suffix = "[1]";
    else if (e.Count() != 1) suffix = "[" + std::to_string(e.Count()) + "]";
    std::string decl = std::string(lead ? lead : "") + prefix + name + suffix + ";";
    std::string s;
    // A version of 0, or one equal to the library's, does not call for a note by itself, but it is
    // printed once something else does.
    const bool note = (e.IdMacro() >= 0) || (e.Version() >= 1 && e.Version() != lib.Version()) || e.Desc()[0];
    if (!note) {
        Add(&s, "\t%s %-*s\n", type.c_str(), 24, decl.c_str());
    } else {
        std::string idPart = e.IdMacro() >= 0 && e.IdMacro() < lib.MacroCount() ? std::string(lib.MacroName(e.IdMacro())) + "," : "";
        std::string verPart = "Ver." + std::to_string(e.Version());
        Add(&s, "\t%s %-*s \t/* %s %s %s */\n", type.c_str(), 24, decl.c_str(), idPart.c_str(), verPart.c_str(), e.Desc());
    }
    return s;
}

}  // namespace

// Macros come first, then typedefs, then definitions, because member lines use the macro names and
// the upper-case typedefs. Definitions follow the image's order, and as nested records are held by
// value, C needs a nested type ahead of the one that uses it.
std::string TypeLibHeaderText(const TypeLib& lib, const std::string& path, const char* lead) {
    std::string s;
    s += "/********************************************************************\n";
    s += "**       This head file is generated by program,                   **\n";
    s += "**            Please do not change it directly.                    **\n";
    s += "********************************************************************/\n";
    s += "\n";
    if (lib.Version() > 0) {
        Add(&s, "/*       Version Number: %d          */\n", lib.Version());
        s += "\n";
    }
    std::string guard = MakeGuardName(path, 31);
    Add(&s, "#ifndef %s\n", guard.c_str());
    Add(&s, "#define %s\n\n", guard.c_str());
    Add(&s, "/*   %s   */", "Define Macros.");
    s += "\n\n";
    for (int i = 0; i < lib.MacroCount(); ++i) Add(&s, "#define %-*s \t%d\n", 40, Upper(lib.MacroName(i)).c_str(), lib.MacroValue(i));
    s += "\n\n";
    s += "#ifdef __cplusplus\n";
    s += "extern \"C\" {\n";
    s += "#endif\n\n";
    Add(&s, "/*   %s   */", "Structs/unions prototype.");
    s += "\n\n";
    for (int k = 0; k < lib.MetaCount(); ++k) {
        TypeMeta m = TypeLibMetaAt(lib, k);
        const char* kw = m.IsStruct() ? "struct" : "union ";
        std::string up = Upper(m.Name());
        Add(&s, "%s tag%s;\n", kw, m.Name());
        Add(&s, "typedef %s tag%-*s \t%s;\n", kw, 32, m.Name(), up.c_str());
        Add(&s, "typedef %s tag%-*s \t*LP%s;\n", kw, 32, m.Name(), up.c_str());
        s += "\n";
    }
    s += "\n\n";
    Add(&s, "/*   %s   */", "Define structs/unions.");
    s += "\n\n";
    // Packing to 1 stops the C compiler from adding padding of its own between members.
    Add(&s, "#pragma pack(%d)\n\n", 1);
    for (int k = 0; k < lib.MetaCount(); ++k) {
        TypeMeta m = TypeLibMetaAt(lib, k);
        Add(&s, "%s tag%s\n", m.IsStruct() ? "struct" : "union", m.Name());
        s += "{\n";
        for (int i = 0; i < m.EntryCount(); ++i) s += EntryLine(lib, m, m.Entry(i), lead);
        s += "};\n";
        s += "\n";
    }
    s += "\n";
    s += "#pragma pack()\n\n";
    s += "#ifdef __cplusplus\n";
    s += "}\n";
    s += "#endif\n\n";
    Add(&s, "#endif /* %s */\n", guard.c_str());
    return s;
}

int TypeLibWriteHeader(const TypeLib& lib, const std::string& path, const char* lead) {
    std::string s = TypeLibHeaderText(lib, path, lead);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return -1;
    bool ok = std::fwrite(s.data(), 1, s.size(), f) == s.size();
    if (std::fclose(f) != 0) ok = false;
    return ok ? 0 : -1;
}
