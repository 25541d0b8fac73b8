/*
 * Turns item links in chat text into a binary attachment for sending, and a received attachment
 * back into links to stored item copies. Both directions cut the text into plain and link tokens
 * first, so rewriting touches whole links only. Sending resolves each link to an item, writes the
 * items in the order of their link text and puts that position into the outgoing link. Receiving
 * stores a copy of each readable entry under a growing id and swaps the positions for those ids.
 */
#include "world/chat/chat_link_store.h"

#include <cstdio>
#include <cstring>

#include "core/byte_reader.h"
#include "core/log.h"
#include "core/msg_body.h"
#include "world/item/item.h"
#include "world/item/item_mgr.h"

namespace {

constexpr int kItemKind = 1, kPetKind = 7;

// "/[container,slot]" exactly.
bool ParseLink(const char* text, int& container, int& slot) {
    // %n is stored only once the closing bracket has matched, and it does not count as a
    // conversion. For "/[3,5" both numbers are read but used stays 0, so text[0] is '/' and the
    // link is refused; trailing characters fail the same test.
    int used = 0;
    if (std::sscanf(text, "/[%d,%d]%n", &container, &slot, &used) != 2) return false;
    return text[used] == '\0';
}

std::string LinkText(int container, int slot) {
    char token[40];
    std::snprintf(token, sizeof token, "/[%d,%d]", container, slot);
    return token;
}

// The text's tokens: item links ("/[container,slot]") apart, everything
// else as written. A doubled mark is a plain '/', and the second byte of a
// double-byte character never starts a link.
struct Token {
    std::string text;
    bool link = false;
};
std::vector<Token> Tokens(const std::string& text) {
    std::vector<Token> out;
    // Extends the last plain token and opens a new one only at the start or after a link, so a run
    // of plain text stays one token.
    auto plain = [&](const char* p, size_t n) {
        if (out.empty() || out.back().link) out.push_back({});
        out.back().text.append(p, n);
    };
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (c > 0x80 && i + 1 < n) {
            plain(&text[i], 2);
            i += 2;
            continue;
        }
        // Taking both marks at once keeps the second from starting a link: "//[1,2]" comes out as
        // plain text, its marks still doubled.
        if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            plain(&text[i], 2);
            i += 2;
            continue;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '[') {
            const size_t close = text.find(']', i + 2);
            int container = 0, slot = 0;
            if (close != std::string::npos && close - i < 40 &&
                ParseLink(text.substr(i, close - i + 1).c_str(), container, slot)) {
                out.push_back({text.substr(i, close - i + 1), true});
                i = close + 1;
                continue;
            }
        }
        plain(&text[i], 1);
        ++i;
    }
    return out;
}

void PutLe32(std::string& s, uint32_t v) {
    char b[4];
    bytes::StoreLe32(reinterpret_cast<uint8_t*>(b), v);
    s.append(b, 4);
}

}  // namespace

ChatLinkStore& ChatLinkStore::Instance() {
    static ChatLinkStore store;
    return store;
}
ChatLinkStore::ChatLinkStore() = default;
ChatLinkStore::~ChatLinkStore() = default;

void ChatLinkStore::Clear() { items_.clear(); }

CItem* ChatLinkStore::FindItem(int32_t linkId) const {
    const auto it = items_.find(linkId);
    return it == items_.end() ? nullptr : it->second.get();
}

int32_t ChatLinkStore::AddItem(const CItem& item) {
    std::unique_ptr<CItem> object;
    if (static_cast<int>(items_.size()) >= kMaxItems) {
        // Ids grow, so the first key is the oldest item. Its object is overwritten and filed under
        // the new id, so a pointer got from FindItem shows a different item once its entry has
        // been recycled.
        auto oldest = items_.begin();
        object = std::move(oldest->second);
        items_.erase(oldest);
        *object = item;
    } else {
        object = std::make_unique<CItem>(item);
    }
    const int32_t id = nextLinkId_++;
    items_[id] = std::move(object);
    return id;
}

int ChatLinkStore::AttribBytes(int type) {
    switch (type) {
    case kTypeItem: return 34;
    case kTypeEquipment: return 180;
    case kTypePet: return 138;
    default: return -1;
    }
}

int ChatLinkStore::EntryType(const CItem& item) {
    if (item.IsEquipment()) return kTypeEquipment;
    if (item.IsPet()) return kTypePet;
    return kTypeItem;
}

// The entry index is the position in the map's key order, and EncodeLinks counts the same way, so
// the two must change together. One plain item gives 9 + 13 + 34 = 56 bytes.
void ChatLinkStore::WriteAttachment(const std::map<std::string, const CItem*>& links, std::string& stream) {
    stream.clear();
    if (links.empty()) return;
    PutLe32(stream, 0);
    PutLe32(stream, static_cast<uint32_t>(kMagic));
    stream.push_back(static_cast<char>(links.size() & 0xFF));
    int32_t index = 0;
    for (const auto& [token, item] : links) {
        const int type = EntryType(*item);
        PutLe32(stream, static_cast<uint32_t>(item->id));
        PutLe32(stream, static_cast<uint32_t>(item->kind));
        stream.push_back(static_cast<char>(type));
        PutLe32(stream, static_cast<uint32_t>(index++));
        stream.append(reinterpret_cast<const char*>(item->Attribs()), static_cast<size_t>(AttribBytes(type)));
    }
    bytes::StoreLe32(reinterpret_cast<uint8_t*>(stream.data()), static_cast<uint32_t>(stream.size()));
}

std::vector<std::pair<int32_t, int32_t>> ChatLinkStore::ReadAttachment(const uint8_t* bytes, int length) {
    std::vector<std::pair<int32_t, int32_t>> out;
    const MsgBody b(bytes, length);
    if (!b.Has(0, kHeaderSize)) {
        if (length > 0) LogError("chat link attachment: %d bytes, shorter than its header", length);
        return out;
    }
    if (b.I32(4) != kMagic || b.I32(0) != length) {
        LogError("chat link attachment refused: magic %d, length %d of %d", b.I32(4), b.I32(0), length);
        return out;
    }
    const int n = b.U8(8);
    int at = kHeaderSize;
    for (int i = 0; i < n; ++i) {
        if (!b.Has(at, kEntryHeader)) {
            LogError("chat link attachment: entry %d of %d is cut", i, n);
            break;
        }
        const int type = b.U8(at + 8);
        const int attribs = AttribBytes(type);
        // An entry of an unknown type has no known size: the next entry
        // cannot be found, so the reading stops with what it has.
        if (attribs < 0 || !b.Has(at + kEntryHeader, attribs)) {
            LogError("chat link attachment: entry %d (type %d) does not fit", i, type);
            break;
        }
        // The kind sent at offset 4 of the entry is not read: it is derived from the entry type.
        // The type and the sender's index are kept in the copy's source fields.
        CItem item(b.I32(at), type == kTypePet ? kPetKind : kItemKind);
        item.sourceContainer = type;
        item.sourceSlot = b.I32(at + 9);
        std::memcpy(item.MutableAttribs(), b.data() + at + kEntryHeader, static_cast<size_t>(attribs));
        out.push_back({item.sourceSlot, AddItem(item)});
        at += kEntryHeader + attribs;
    }
    return out;
}

bool ChatLinkStore::EncodeLinks(const std::string& text, std::string& attachment, std::string& out,
                                size_t maxAttachment) {
    attachment.clear();
    out.clear();
    std::vector<Token> tokens = Tokens(text);
    std::map<std::string, const CItem*> links;
    std::vector<Token> kept;
    for (Token& t : tokens) {
        int container = 0, slot = 0;
        if (!t.link || !ParseLink(t.text.c_str(), container, slot)) {
            kept.push_back(std::move(t));
            continue;
        }
        // A link into the store itself is looked up there, so a received item can be passed on in
        // a new line.
        const CItem* item = container == kLinkContainer ? FindItem(slot)
                            : g_pItemMgr                ? g_pItemMgr->GetItem(container, slot)
                                                        : nullptr;
        // Links to empty places and to skills leave the line.
        if (!item || item->IsSkill()) continue;
        // The same link written twice gives one entry, and both places in the text get its index.
        links.emplace(t.text, item);
        kept.push_back(std::move(t));
    }
    WriteAttachment(links, attachment);
    // With the default limit five equipment entries fit (9 + 5 * 193 = 974 bytes) and a sixth does
    // not; on refusal both outputs are empty.
    if (attachment.size() > maxAttachment) {
        attachment.clear();
        return false;
    }
    // Key order is text order, so "/[1,10]" comes before "/[1,2]" and gets index 0: the line
    // "/[1,2]/[1,10]" is sent as "/[41,1]/[41,0]".
    std::map<std::string, int> index;
    int i = 0;
    for (const auto& l : links) index[l.first] = i++;
    for (const Token& t : kept) {
        const auto it = t.link ? index.find(t.text) : index.end();
        out += it == index.end() ? t.text : LinkText(kLinkContainer, it->second);
    }
    return true;
}

std::string ChatLinkStore::DecodeLinks(const std::string& text, const uint8_t* bytes, int length) {
    const std::vector<std::pair<int32_t, int32_t>> read = ReadAttachment(bytes, length);
    if (read.empty()) return text;
    // One pass: a link id equal to a later index is never rewritten again.
    std::map<int32_t, int32_t> idOf;
    // For a repeated index the first entry wins. A link whose index has no entry stays as written.
    for (const auto& [index, id] : read) idOf.emplace(index, id);
    std::string out;
    for (const Token& t : Tokens(text)) {
        int container = 0, slot = 0;
        const auto it = t.link && ParseLink(t.text.c_str(), container, slot) && container == kLinkContainer
                            ? idOf.find(slot)
                            : idOf.end();
        out += it == idOf.end() ? t.text : LinkText(kLinkContainer, it->second);
    }
    return out;
}
