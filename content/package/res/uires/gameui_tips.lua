-- The tooltips of the world page. Every game-drawn item or skill cell of
-- the page (a widget with a dragtype) gets the hover tip and the right-click
-- info panel: the cells of the files loaded before this one by the walk
-- below, every item slot of any file by its maker (UiItemSlot). The texts come ready
-- made, coloured with the rich-text codes, from GetTooltip, GetInfotip and
-- GetCompareTip.
local page = "UI.gameui"
local screen = UI.children.gameui
local kTipWidth = 280
local kLineHeight = 16
local kCardIcons = 16
local kSlotStyle = 67108864 -- 0x4000000: the game draws the cell
local ShowText = UiSetRichText

local function Lines(text)
    local n = 1
    for _ in string.gfind(text, "\n") do n = n + 1 end
    return n
end

local function TipText(w, h) return UiRichText(6, 6, w - 12, h - 12) end

-- The hover tip: the thing's text, sized to its lines, and beside an
-- equipment piece of the bag the worn one it would replace.
-- It keeps on the screen (edge check 0x2 | 0x4): a cell near the right edge
-- would otherwise push it out of sight. Drawn solid: the icons of a bag
-- behind it would show through its lines. Its layer is above every box of
-- the page, however often a box is brought to the top.
local kTipLayer = 20000
screen.children.tooltip = {
    type = "WIDGET", rect = { 0, 0, kTipWidth, 120 }, visible = 0, drawflag = 3, initlayer = kTipLayer, edgecheck = 6,
    bkcolor = { 8, 12, 24, 255 }, edgecolor = { 225, 200, 155, 255 },
    children = { text = TipText(kTipWidth, 120) },
    OnParseTooltip = function(kind, index, hosttype, hostindex, x, y)
        local tip = GetTooltip(kind, index, x, y, hosttype, hostindex)
        TooltipLast = tip
        if not tip.desc or tip.desc == "" then return 0 end
        local h = Lines(tip.desc) * kLineHeight + 20
        Win_SetSize(page .. ".tooltip", kTipWidth, h)
        Win_SetSize(page .. ".tooltip.text", kTipWidth - 12, h - 12)
        ShowText(page .. ".tooltip.text", tip.desc)
        local compare = ""
        if kind == 3 then compare = GetCompareTip(kind, index) end
        ShowText(page .. ".compare.text", compare)
        Win_ShowWidget(page .. ".compare", compare ~= "")
        return 1
    end,
    -- The worn piece's panel goes with the tip it stands beside.
    OnSelfHide = function() Win_ShowWidget(page .. ".compare", false) end,
}
-- Drawn solid: it stands apart from the pointer, over whatever page or
-- moving town lies there, and the worn piece's lines must read the same.
screen.children.compare = {
    type = "WIDGET", rect = { 16, 120, kTipWidth, 420 }, visible = 0, drawflag = 3, initlayer = kTipLayer,
    bkcolor = { 8, 12, 24, 255 }, edgecolor = { 150, 150, 150, 255 },
    children = { text = TipText(kTipWidth, 420) },
}

-- The info panel of a right click: name, lock state, the long text and the
-- cards set into the piece (container 16).
local infoChildren = {
    name = { type = "LABEL", rect = { 12, 32, 296, 18 }, textsize = 14, textstyle = 5, drawcolor = { 254, 217, 0, 255 } },
    lock = { type = "LABEL", rect = { 12, 52, 296, 16 }, textsize = 12, textstyle = 4, drawcolor = { 247, 245, 245, 255 } },
    text = { type = "TEXTLIST", rect = { 12, 72, 296, 360 }, textsize = 12, textstyle = 4, maxline = 80, rowspace = 2,
             richmode = 31, drawcolor = { 240, 240, 240, 255 } },
}
for i = 0, 5 do
    infoChildren["card" .. i] = {
        type = "WIDGET", rect = { 12 + i * 40, 440, 36, 36 }, drawflag = 3, bkcolor = { 16, 20, 32, 255 },
        edgecolor = { 110, 96, 70, 255 }, dragtype = kCardIcons, dragindex = i, style = kSlotStyle,
    }
end
infoChildren.close = UiButton(216, 484, "关闭", function() Win_ShowWidget(page .. ".infotip", false) end)
-- Drawn solid: its long text reads the same over whatever lies behind.
screen.children.infotip = UiSolidPanel(360, 40, 320, 524, "物品信息", infoChildren)
screen.children.infotip.visible = 0
screen.children.infotip.OnParseInfotip = function(kind, index)
    local info = GetInfotip(kind, index, 0, 0)
    InfotipLast = info
    if kind >= 1 and kind <= 3 then BagSelected = { kind = kind, index = index } end
    -- The cell whose 锁定 acts on it: a stored item, a worn piece, a pet.
    if kind == 7 then StoreChosen = index elseif kind == 5 then EquipChosen = index elseif kind == 24 then PetChosen = index end
    Win_SetText(page .. ".infotip.name", info.name)
    local lock = ""
    if info.lock == 1 then lock = "已加锁" elseif info.lockontime == 1 then lock = "定时锁定至" .. info.unlocktime end
    Win_SetText(page .. ".infotip.lock", lock)
    ShowText(page .. ".infotip.text", info.desc .. "\n" .. info.property)
    return 1
end

-- Every game-drawn cell of the page shows both.
local function Attach(children)
    for _, w in pairs(children) do
        if type(w) == "table" then
            if w.dragtype and w.dragtype ~= kCardIcons then
                w.tipwidget = UiItemTip
                w.infowidget = UiItemInfo
            end
            if w.children then Attach(w.children) end
        end
    end
end
Attach(screen.children)

-- A right-clicked item link of a chat line (UI event 245): the linked item's
-- hover tip above the pointer, until the pointer leaves the chat lines.
local KeepItemLinkTip = screen.OnItemLinkTip
screen.OnItemLinkTip = function(container, slot, hosttype, hostindex, x, y)
    KeepItemLinkTip(container, slot, hosttype, hostindex, x, y)
    if screen.children.tooltip.OnParseTooltip(container, slot, hosttype, hostindex, x, y) ~= 1 then return end
    local _, h = Win_GetSize(page .. ".tooltip")
    Win_SetPos(page .. ".tooltip", x, math.max(0, y - h - 8))
    Win_ShowWidget(page .. ".tooltip", true)
end
screen.children.chat.children.lines.OnMouseOut = function() Win_ShowWidget(page .. ".tooltip", false) end

-- The suit switch: shown by the game while the worn suit has a second look.
screen.children.taozhuangchangebtn = {
    type = "BUTTON", rect = { 700, 690, 64, 22 }, visible = 0, caption = "换装", textsize = 12, textstyle = 5,
    drawflag = 3, bkcolor = { 40, 60, 100, 255 }, edgecolor = { 225, 200, 155, 255 },
    drawcolor = { 255, 255, 255, 255 },
    OnClick = function() TaoZhuangChange() end,
}
