#pragma once
// Items linked into chat lines. A sent line's item links ("/[container,slot]")
// become links of container 41 with an index, and the items travel whole in
// a binary attachment beside the text; a received line's items are copied
// into this store under growing link ids and its indexes are rewritten into
// those ids, so that the item of a link is found as container 41, slot link
// id. The store keeps the last 1001 received items.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CItem;

class ChatLinkStore {
public:
    static constexpr int kLinkContainer = 41;
    static constexpr int32_t kFirstLinkId = 100;
    static constexpr int kMaxItems = 1001;
    static constexpr int32_t kMagic = 100132;
    static constexpr int kHeaderSize = 9, kEntryHeader = 13;
    static constexpr int kTypeItem = 0, kTypeEquipment = 1, kTypePet = 2;
    // The request's attachment field; a line whose attachment does not fit is refused.
    static constexpr size_t kMaxAttachment = 1024;

    static ChatLinkStore& Instance();
    ChatLinkStore();
    ~ChatLinkStore();

    // The item of a link id; null when none is stored under it.
    CItem* FindItem(int32_t linkId) const;
    // Stores a copy and returns its link id (the oldest item's object is
    // reused once the store is full).
    int32_t AddItem(const CItem& item);

    // The text to send and its attachment (empty without surviving links);
    // false when the attachment would pass maxAttachment bytes.
    bool EncodeLinks(const std::string& text, std::string& attachment, std::string& out,
                     size_t maxAttachment = kMaxAttachment);
    // The text to show of a received line with its attachment.
    std::string DecodeLinks(const std::string& text, const uint8_t* bytes, int length);

    // The two halves of the attachment format. ReadAttachment stores what it
    // reads (entries are read while they fit the stated length and are of a
    // known type) and hands back (index, link id) pairs in entry order.
    static void WriteAttachment(const std::map<std::string, const CItem*>& links, std::string& stream);
    std::vector<std::pair<int32_t, int32_t>> ReadAttachment(const uint8_t* bytes, int length);

    static int AttribBytes(int type);
    static int EntryType(const CItem& item);
    int32_t nextLinkId() const { return nextLinkId_; }
    int size() const { return static_cast<int>(items_.size()); }
    void Clear();

private:
    int32_t nextLinkId_ = kFirstLinkId;
    std::map<int32_t, std::unique_ptr<CItem>> items_;
};
