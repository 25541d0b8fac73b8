// The schema reader of yxtypelib over arbitrary text: a schema it accepts must
// load, and its XML must build the same image again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/proto/typelib.h"
#include "tools/typelib/schema_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    SchemaResult r = BuildSchema(text, "fuzz.xml");
    if (!r.error.empty()) return 0;
    auto lib = TypeLibLoadBytes(r.image.data(), r.image.size());
    if (!lib) std::abort();
    SchemaResult again = BuildSchema(TypeLibXmlText(*lib, false), "again.xml");
    if (!again.error.empty() || again.image != r.image) std::abort();
    return 0;
}
