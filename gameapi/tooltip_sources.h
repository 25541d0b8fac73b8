#pragma once
// The tooltip texts that feature modules write: the texts of the query types
// a module owns (the tracked task's hint 106, masters 128-130, dialog status
// 140-142, arena list 144, battle queue 166, pet butler 175, PWorld ranking
// 179, ancient cards 187, the dialog texts 10, 11, 17), the soul-part and named-soul texts of an
// item, the suit lines, and the time-limited and limited-goods lines. The
// feature layer installs the real object; until then each call logs once
// that its writer is not there and writes nothing ("").
#include <string>

class CItem;

class TooltipSources {
public:
    virtual ~TooltipSources() = default;

    // The text of a query type (type, index); false: nobody owns the type.
    virtual bool GetTypeText(int type, int index, std::string& out);

    // Soul parts (0 shoe ring, 1 glove, 2 neck ring, 3 face, 4 cap, 5 wing,
    // 6 cloth): the part's info text of an item; perfectLevel gets the level
    // the part counts as perfect at. noHeader leaves the title line out.
    virtual bool GetSoulInfoText(int part, const CItem& item, bool noHeader, int& perfectLevel, std::string& out);

    // Named-item souls: the item's name with its soul, the soul's attribute
    // lines, the title colour code (null: the usual colour) and the lines of
    // a soul item.
    virtual bool FormatSoulItemName(const CItem& item, std::string& out);
    virtual void BuildSoulAttribText(const CItem& item, std::string& out);
    virtual const char* GetSoulColorCode(const CItem& item);
    virtual void BuildSoulItemTooltip(const CItem& item, std::string& out);

    // The suit lines of an equipment item.
    virtual void BuildSuitTooltip(const CItem& item, std::string& out);

    // The mall's line of limited goods' stock.
    virtual bool GetLimitedGoodsText(const CItem& item, std::string& out);
};

// The caller keeps ownership; null restores the default.
void SetTooltipSources(TooltipSources* sources);
TooltipSources& GetTooltipSources();
