-- The exchange windows of the world page, loaded after gameui.lua: the NPC
-- shop with its basket, the trade with both offers, the own stall, the
-- storage, the card inlay, the NPC dialogue, the transport list, the compose
-- lists, the count and price prompts, and the world itself as the ground a
-- dragged item is dropped on (container 113). gameui.lua's small shop,
-- trade and storage boxes grow into these windows: their labels and close
-- buttons stay where they are.
local page = "UI.gameui"
local screen = UI.children.gameui
local children = screen.children
local Label = UiLabel
local Slot = UiItemSlot
local kCell = 38 -- a slot and the gap to the next

local function Path(name) return page .. "." .. name end
local function Set(name, text) Win_SetText(Path(name), tostring(text or "")) end
local function Open(name, on)
    UiShowOnTop(Path(name), on)
end

-- A row-by-row grid of one container's slots, named <prefix><slot>.
local function Grid(into, prefix, x, y, columns, rows, container)
    for i = 0, columns * rows - 1 do
        into[prefix .. i] = Slot(x + (i % columns) * kCell, y + math.floor(i / columns) * kCell, container, i)
    end
end

-- A flat button that keeps its width (the framed picture has one of its own).
local function Button(x, y, w, caption, onClick)
    return {
        type = "BUTTON", rect = { x, y, w, 24 }, caption = caption, textsize = 12, drawflag = 3,
        bkcolor = { 40, 52, 76, 255 }, edgecolor = { 143, 166, 208, 255 }, drawcolor = { 255, 255, 255, 255 },
        OnClick = onClick,
    }
end

-- A number box (digits only, kept between 0 and most: an int32 unless given).
local function NumberEdit(x, y, w, maxchar, most)
    return UiNumber({
        type = "EDIT", rect = { x, y, w, 22 }, captionrect = { 4, 0, w - 8, 22 }, textsize = 12, textstyle = 4,
        maxchar = maxchar or 10, drawflag = 3, bkcolor = { 8, 16, 28, 255 },
        edgecolor = { 143, 166, 208, 255 }, drawcolor = { 255, 255, 255, 255 },
    }, most)
end

-- An open-or-close event's handler: a window filled by refresh shows while
-- open is not 0.
local function ShowWhileOpen(name, refresh)
    return function(open)
        if open ~= 0 then
            refresh()
            Open(name, true)
        else
            Open(name, false)
        end
    end
end

-- The typed number of a number box (nil while it is empty).
local function Typed(name) return UiTypedNumber(Path(name)) end
-- Runs fn with the typed numbers of the boxes named, nothing while one of
-- them is empty: a number not typed is not sent as 0.
local function WithTyped(fn, ...)
    local names = { ... }
    return function()
        local values = {}
        for i, name in ipairs(names) do
            values[i] = Typed(name)
            if values[i] == nil then return end
        end
        fn(unpack(values))
    end
end

-- Grows one of gameui.lua's boxes; its x, y, labels and close button stay.
local function Grow(name, w, h, opaque)
    local box = children[name]
    box.rect[3], box.rect[4] = w, h
    box.children.title.rect[3] = w
    if opaque then box.bkcolor = { 24, 32, 48, 255 } end
    return box.children
end

-- A box of this file, hidden until the game or the player opens it.
local function Box(name, x, y, w, h, title, kids, onClose)
    kids.close = Button(w - 64, h - 30, 56, "关闭", function()
        if onClose then onClose() end
        Open(name, false)
    end)
    local p = UiPanel(x, y, w, h, title, kids)
    p.visible = 0
    p.bkcolor = { 24, 32, 48, 255 }
    children[name] = p
    return p.children
end

-- ---- the NPC shop: the goods (8) and the basket (9) ----
-- Each good's price under it (a player's stall shows its goods here too);
-- under the basket its total and what the bags would weigh after the deal.
-- Leaving the shop (its close button) ends the sale with the NPC.
local kShopRow = 54 -- a slot, its price and the gap to the next row
local shop = Grow("shop", 240, 394, true)
shop.goodshead = Label(8, 124, 200, 18)
local function PricedSlots(prefix, y, rows, container)
    for i = 0, 6 * rows - 1 do
        local x, sy = 6 + (i % 6) * kCell, y + math.floor(i / 6) * kShopRow
        shop[prefix .. i] = Slot(x, sy, container, i)
        local p = Label(x - 1, sy + 37, kCell, 14, { 254, 217, 0, 255 })
        p.textstyle = 5
        shop[prefix .. "p" .. i] = p
    end
end
PricedSlots("g", 142, 2, 8)
shop.baskethead = Label(8, 250, 200, 18)
PricedSlots("b", 268, 1, 9)
shop.total = Label(8, 322, 224, 18, { 254, 217, 0, 255 })
shop.money = Label(8, 342, 220, 18)
shop.buy = Button(8, 364, 52, "买卖", function() ConfirmShopSale() end)
shop.clear = Button(64, 364, 52, "清空", function() ClearNpcShop() end)
shop.page1 = Button(120, 364, 52, "一页", function() ToggleNpcShop(1) end)
shop.page2 = Button(176, 364, 52, "二页", function() ToggleNpcShop(2) end)
local closeShop = shop.close.OnClick
shop.close.OnClick = function()
    CancelShopSale()
    closeShop()
end

local function RefreshShop()
    Set("shop.goodshead", "货物 " .. GetNumUsedSlot(8))
    Set("shop.baskethead", "购物篮 " .. GetNumUsedSlot(9))
    -- (A stall's rows carry the owner's price as their own.)
    local function Price(container, slot)
        local _, price = GetShopItemInfo(container, slot)
        return price and price > 0 and price or ""
    end
    for i = 0, 11 do Set("shop.gp" .. i, Price(8, i + 1)) end
    for i = 0, 5 do Set("shop.bp" .. i, Price(9, i + 1)) end
    Set("shop.total", "合计 " .. tostring(GetTotalPrice()) .. "  负重 " .. tostring(GetWeightAfterShop()) .. "/" ..
        tostring(GetMaxWeight()))
    Set("shop.money", "金钱 " .. tostring(GetPlayerMoney()))
end

UiAfterEvent(screen, "OnNpcShop", function(open)
    if open ~= 0 then RefreshShop() end
end)
-- The goods and the basket change with each good moved (UI event 45 with 2)
-- and with the bags.
UiAfterEvent(screen, "OnPlayerPanels", function()
    if Win_IsVisible(Path("shop")) then RefreshShop() end
end)

-- ---- the trade: the own offer (12) and the partner's (13) ----
local trade = Grow("trade", 420, 330, true)
trade.minehead = Label(16, 128, 190, 18)
trade.hishead = Label(214, 128, 190, 18)
Grid(trade, "m", 16, 148, 5, 2, 12)
Grid(trade, "h", 214, 148, 5, 2, 13)
trade.moneyhead = Label(16, 232, 60, 22)
trade.money = NumberEdit(76, 232, 120, 10)
-- Enter offers the typed money to the partner.
trade.money.OnEnter = function() InputDealMoney(Typed("trade.money") or 0) end
-- The money of the offer may stay empty: the lock then offers none.
trade.lock = Button(16, 266, 56, "锁定", function() LockDealItem(Typed("trade.money") or 0) end)
trade.deal = Button(78, 266, 56, "交易", function() CompleteDeal() end)
-- Closing the window cancels the trade.
local closeTrade = trade.close.OnClick
trade.close.OnClick = function()
    CancelDeal()
    closeTrade()
end
trade.moneyhead.caption = "金钱"
-- The two faces over the offers: the player's own and the partner's, as he
-- looked when the trade opened (customtype 1).
trade.myface = { type = "WIDGET", rect = { 248, 32, 64, 80 }, style = 0x2000000, custombuffer = 2 }
trade.hisface = { type = "WIDGET", rect = { 330, 32, 64, 80 }, style = 0x2000000, custombuffer = 2, customtype = 1 }

UiAfterEvent(screen, "OnTrade", function(open)
    Set("trade.minehead", "我的物品")
    Set("trade.hishead", "对方物品")
    if open ~= 0 then
        Set("trade.money", "")
        Win_BringToTop(Path("trade"))
    end
end)

-- ---- the storage (7) and its money ----
local store = Grow("storage", 420, 300, true)
Grid(store, "s", 16, 110, 10, 3, 7)
store.moneyhead = Label(16, 232, 60, 22)
store.moneyhead.caption = "金钱"
store.money = NumberEdit(76, 232, 120, 10)
store.put = Button(16, 262, 56, "存钱", WithTyped(function(n) SaveMoney(0, n) end, "storage.money"))
-- 取钱 asks the property lock first: at level 1 the lock's password is
-- asked before any money leaves, and the amount waits for its answer (UI
-- event 87 with 9, below). At other levels the request's own check holds it.
local takeWaiting = nil
store.take = Button(78, 262, 56, "取钱", WithTyped(function(n)
    local gate = FilterUIKeyOper(1)
    if gate == 0 then
        SaveMoney(1, n)
    elseif gate == 1 then
        takeWaiting = n
    end
end, "storage.money"))
local familyC = screen.OnFamilyC
screen.OnFamilyC = function(value, ...)
    if familyC then familyC(value, ...) end
    if tonumber(value) == 9 and takeWaiting then
        local n = takeWaiting
        takeWaiting = nil
        SaveMoney(1, n)
    end
end
-- The storage cell last right-clicked (its info panel shown, which sets
-- StoreChosen): 锁定 locks its item, or unlocks it when it is locked.
store.lock = Button(140, 262, 56, "锁定", function()
    if StoreChosen == nil or not UiCanLockItems() then return end
    StashItemSecuLock(GetInfotip(7, StoreChosen, 0, 0).lock == 1 and 0 or 1, StoreChosen)
end)
-- Closing the window closes the storage with the NPC.
local closeStore = store.close.OnClick
store.close.OnClick = function()
    CloseStore(false)
    closeStore()
end
-- UI event 54: a storage of two pages opens on one of them (1, the page's
-- kind, the other's) or the server closes it (0); the window is the same.
screen.OnStoragePages = function(...)
    UiKeep("OnStoragePages", ...)
    local open, kind = ...
    if open == 1 then Set("storage.kind", "第" .. (tonumber(kind) + 1) .. "页  共2页") end
    Open("storage", open == 1)
    if open == 1 and Win_IsVisible(Path("bag")) then Win_BringToTop(Path("bag")) end
end

-- ---- the own stall (23) ----
local kStallRows = 6
local stall = Box("stall", 20, 90, 420, 380, "摆摊", {
    namehead = Label(16, 40, 60, 22),
    name = {
        type = "EDIT", rect = { 76, 40, 200, 22 }, captionrect = { 4, 0, 192, 22 }, textsize = 12, textstyle = 4,
        maxchar = 31, drawflag = 3, bkcolor = { 8, 16, 28, 255 }, edgecolor = { 143, 166, 208, 255 },
        drawcolor = { 255, 255, 255, 255 },
    },
    count = Label(286, 40, 120, 22),
})
stall.namehead.caption = "店名"
Grid(stall, "s", 16, 72, 10, 1, 23)
for i = 1, kStallRows do
    stall["row" .. i] = Label(16, 120 + (i - 1) * 30, 300, 18)
    stall["del" .. i] = Button(340, 116 + (i - 1) * 30, 56, "下架", function() DelShopItem(i) end)
end
stall.send = Button(16, 318, 56, "上架", function() CreateShop(UiText(Path("stall.name")), 0) end)
stall.open = Button(78, 318, 56, "开张", function() CreateShop(UiText(Path("stall.name")), 1) end)
stall.finish = Button(140, 318, 56, "收摊", function() EndShop() end)

local function RefreshStall()
    local n = GetNumShopItem()
    Set("stall.count", "商品 " .. n)
    for i = 1, kStallRows do
        local name, price = ShopItemInfo(i)
        Set("stall.row" .. i, name and (name .. "  " .. tostring(price)) or "")
        Win_ShowWidget(Path("stall.del" .. i), name ~= nil)
    end
end

UiAfterEvent(screen, "OnStall", ShowWhileOpen("stall", RefreshStall))
-- While the window shows, its list holds bag items (the game's query 7):
-- a selling stall lends them from the bags, a buying stall does not.
children.stall.OnSelfShow = function() SetGlobalQuery(7, 1) end
children.stall.OnSelfHide = function() SetGlobalQuery(7, 0) end
UiAfterEvent(screen, "OnStallGoods", function() RefreshStall() end)

-- ---- the count prompt (a stack dragged without Shift) ----
local count = Box("countask", 412, 300, 200, 130, "数量", {
    name = Label(16, 36, 168, 18),
    amount = NumberEdit(16, 62, 120, 6),
})
-- Arrows at the box's right end step the amount by one, within 1 and the most.
local function Spin(y, caption, up)
    return { type = "SPIN", rect = { 100, y, 18, 11 }, style = up and 0x4 or 0, caption = caption, textsize = 12,
             drawflag = 3, bkcolor = { 40, 52, 80, 255 }, drawcolor = { 255, 255, 255, 255 } }
end
count.amount.children = { up = Spin(0, "+", true), down = Spin(11, "-", false) }
count.amount.captionrect = { 4, 0, 94, 22 }
count.amount.editmethod = 0x12  -- a number: digits only, kept within the range
count.ok = Button(16, 100, 56, "确定", function()
    Open("countask", false)
    SetInputNumber(Typed("countask.amount") or 0)
end)

UiAfterEvent(screen, "OnCountPrompt", function(max, flag, name)
    Set("countask.name", tostring(name or "") .. " (1-" .. tostring(max) .. ")")
    Win_SetValue(page .. ".countask.amount", 1, 11)
    Win_SetValue(page .. ".countask.amount", tonumber(max) or 1, 12)
    Set("countask.amount", max)
    Open("countask", true)
end)

-- ---- the price prompt (an item dropped on the stall list) ----
local price = Box("priceask", 392, 280, 240, 160, "定价", {
    name = Label(16, 36, 208, 18),
    pricehead = Label(16, 62, 40, 22),
    price = NumberEdit(60, 62, 120, 10),
    counthead = Label(16, 92, 40, 22),
    amount = NumberEdit(60, 92, 120, 6),
})
price.pricehead.caption = "单价"
price.counthead.caption = "数量"
-- Both numbers must be typed: the box stays until they are.
price.ok = Button(16, 130, 56, "确定", WithTyped(function(unit, n)
    Open("priceask", false)
    AddShopItem(unit, n)
end, "priceask.price", "priceask.amount"))

-- The game passes the unit price, the most there is and the item's name.
UiAfterEvent(screen, "OnStallBuyPrompt", function(unit, max, name)
    if max == nil then return end
    Set("priceask.name", tostring(name or "") .. " (最多 " .. tostring(max) .. ")")
    Set("priceask.price", unit)
    -- The amount lies between 1 and the most there is.
    Win_SetValue(page .. ".priceask.amount", 1, 11)
    Win_SetValue(page .. ".priceask.amount", tonumber(max) or 1, 12)
    Set("priceask.amount", max)
    Open("priceask", true)
end)

-- ---- the card inlay (15 the equipment, 14 its holes) and compose ----
local inlay = Box("inlay", 560, 90, 220, 190, "镶嵌", {
    equipment = Slot(16, 40, 15, 0),
    fee = Label(60, 48, 150, 18),
})
Grid(inlay, "h", 16, 90, 5, 1, 14)
inlay.ok = Button(16, 156, 56, "镶嵌", function() ItemModConfirm(true) end)

-- The compose window: each list (kind, category, level, refine level) is
-- a row of buttons, a page of entries at a time, the stored choice marked;
-- the recipes the lists give stand in four slots a page at a time, each
-- with its 选择.
local kComposeKinds = 4
local kEntryButtons = 6
local RefreshCompose
local composeCategory = ""
local kRecipes = 4
local recipePage = 0
local entryFirst = { 0, 0, 0, 0 }
local compose = Box("compose", 360, 90, 420, 460, "合成", {
    cost = Label(16, 392, 250, 18),
    recipes = Label(130, 202, 120, 18),
})
local function Entries(kind) return GetComposeInfo(kind, composeCategory) end
for kind = 0, kComposeKinds - 1 do
    for j = 0, kEntryButtons - 1 do
        compose["e" .. kind .. "_" .. j] = Button(16 + j * 54, 36 + kind * 26, 52, "", function()
            local _, n = Entries(kind)
            local entry = entryFirst[kind + 1] + j
            if entry < n then ComposeChoose(kind, entry) end
        end)
    end
    local function Turn(step) return function()
        local _, n = Entries(kind)
        local first = entryFirst[kind + 1] + step * kEntryButtons
        if first >= 0 and first < n then entryFirst[kind + 1] = first end
        RefreshCompose()
    end end
    compose["eback" .. kind] = Button(344, 36 + kind * 26, 26, "<", Turn(-1))
    compose["enext" .. kind] = Button(374, 36 + kind * 26, 26, ">", Turn(1))
end
local function RecipeCount() return GetNumUsedSlot(15) or 0 end
for i = 0, kRecipes - 1 do
    compose["r" .. i] = Slot(16, 144 + i * 40, 15, i)
    compose["pick" .. i] = Button(60, 150 + i * 40, 56, "选择", function()
        local recipe = recipePage * kRecipes + i + 1
        if recipe <= RecipeCount() then ItemModSelect(recipe) end
    end)
end
local function TurnRecipes(step) return function()
    local p = recipePage + step
    if p >= 0 and p * kRecipes < RecipeCount() then recipePage = p end
    RefreshCompose()
end end
compose.rback = Button(130, 150, 56, "上页", TurnRecipes(-1))
compose.rnext = Button(130, 176, 56, "下页", TurnRecipes(1))
Grid(compose, "m", 16, 312, 5, 1, 14)
compose.ok = Button(16, 420, 56, "合成", function() ItemModConfirm(true) end)

-- Each list kind on its row, the stored selection marked; the recipe
-- slots show the page turned to.
RefreshCompose = function()
    for kind = 0, kComposeKinds - 1 do
        local entries, n, selected = Entries(kind)
        local first = entryFirst[kind + 1]
        if first >= n then first = 0 end
        entryFirst[kind + 1] = first
        for j = 0, kEntryButtons - 1 do
            local entry = first + j
            local path = page .. ".compose.e" .. kind .. "_" .. j
            local caption = entry < n and entries[entry + 1] or ""
            if entry < n and entry == selected then caption = "[" .. caption .. "]" end
            Win_SetText(path, caption)
            Win_ShowWidget(path, entry < n)
        end
        Win_ShowWidget(page .. ".compose.eback" .. kind, n > kEntryButtons)
        Win_ShowWidget(page .. ".compose.enext" .. kind, n > kEntryButtons)
    end
    local count = RecipeCount()
    if recipePage * kRecipes >= count then recipePage = 0 end
    for i = 0, kRecipes - 1 do Win_SetValue(page .. ".compose.r" .. i, recipePage * kRecipes + i, 38) end
    local pages = math.max(math.ceil(count / kRecipes), 1)
    Set("compose.recipes", "配方 " .. (recipePage + 1) .. "/" .. pages)
end

-- Chooses entry (0-based) of a list kind; a kind-1 entry is the category
-- the level list follows.
function ComposeChoose(kind, entry)
    if kind == 1 then
        local entries = GetComposeInfo(1, "")
        composeCategory = entries[entry + 1] or ""
    end
    SetComposeInfo(kind, entry)
    RefreshCompose()
    return 1
end

UiAfterEvent(screen, "OnComposePanel", function(open, kind)
    if open == 0 then
        Open("inlay", false)
        Open("compose", false)
    elseif kind == 2 then
        Set("inlay.fee", "")
        Open("inlay", true)
    else
        Set("compose.cost", "")
        recipePage = 0
        RefreshCompose()
        Open("compose", true)
    end
end)
-- The inlay says its holes and fee, compose its materials and cost.
UiAfterEvent(screen, "OnRecipeChosen", function(kind, materials, cost)
    Set("inlay.fee", "孔 " .. tostring(materials) .. "  费用 " .. tostring(cost))
    Set("compose.cost", "材料 " .. tostring(materials) .. "  费用 " .. tostring(cost))
end)

-- ---- the NPC dialogue ----
local kOptions, kInputs = 6, 3
local dialog = Box("dialog", 300, 120, 424, 330, "对话", {
    sentence = { type = "TEXTLIST", rect = { 16, 36, 392, 80 }, textsize = 12, textstyle = 4, maxline = 20, rowspace = 2,
                 drawcolor = { 240, 240, 240, 255 } },
}, function() NpcDialog() end)
local dialogInputs = {}
-- A chosen option answers with its number from 0 at the eighth character
-- ("option_0"): the request names the option by it, and ends the dialogue
-- there when the option was flagged.
for i = 1, kOptions do
    local b = Button(16, 124 + (i - 1) * 28, 392, "", function() NpcDialog("option_" .. (i - 1)) end)
    b.visible = 0
    dialog["option" .. i] = b
end
for i = 1, kInputs do
    dialog["inname" .. i] = Label(16, 124 + (i - 1) * 28, 160, 22)
    dialog["input" .. i] = NumberEdit(180, 124 + (i - 1) * 28, 160, 12)
    dialog["input" .. i].editmethod = 31
    dialog["input" .. i].visible = 0
end

-- The inputs' answer: every field as "<variable>=<number>", ';' between
-- them, each number kept within the field's bounds when it has any.
function DialogInputAnswer(inputs, typed)
    local answer = ""
    for i, field in ipairs(inputs) do
        local n = math.floor(tonumber(typed[i]) or 0)
        local low, high = tonumber(field.minvalue) or 0, tonumber(field.maxvalue) or 0
        if high > low then n = math.max(low, math.min(high, n)) end
        if i > 1 then answer = answer .. ";" end
        answer = answer .. tostring(field.varname or "") .. "=" .. n
    end
    return answer
end

dialog.answer = Button(16, 296, 56, "确定", function()
    local typed = {}
    for i = 1, #dialogInputs do typed[i] = UiText(Path("dialog.input" .. i)) end
    NpcDialog(DialogInputAnswer(dialogInputs, typed))
end)
dialog.answer.visible = 0

-- An option's words as shown: its codes between '#'s go.
local function Words(text) return (string.gsub(text or "", "#.*#", "")) end

local function RefreshDialog()
    local info, options, inputs = GetCurDlgInfo()
    Win_SetValue(Path("dialog.sentence"), 0, 32)
    Win_SetText(Path("dialog.sentence"), info.sentence, 405, 4293980400)
    dialogInputs = {}
    for i = 1, math.min(info.ninput, kInputs) do dialogInputs[i] = inputs[i] end
    for i = 1, kOptions do
        local on = i <= info.noption
        Win_ShowWidget(Path("dialog.option" .. i), on)
        if on then Set("dialog.option" .. i, Words(options[i])) end
    end
    for i = 1, kInputs do
        local on = i <= info.ninput
        Win_ShowWidget(Path("dialog.input" .. i), on)
        Set("dialog.inname" .. i, on and inputs[i].showname or "")
        if on then Set("dialog.input" .. i, "") end
    end
    Win_ShowWidget(Path("dialog.answer"), info.ninput > 0)
end

UiAfterEvent(screen, "OnNpcDialog", ShowWhileOpen("dialog", RefreshDialog))

-- ---- the transport list ----
local kPlaces = 6
local transport = Box("transport", 300, 120, 300, 260, "传送", {}, function() TransportClose() end)
for i = 1, kPlaces do
    transport["place" .. i] = Label(16, 40 + (i - 1) * 30, 190, 22)
    local b = Button(216, 38 + (i - 1) * 30, 64, "前往", function() TransportTo(i) end)
    b.visible = 0
    transport["go" .. i] = b
end

UiAfterEvent(screen, "OnTransport", function(n)
    if n < 0 then
        Open("transport", false)
        return
    end
    for i = 1, kPlaces do
        local name, free, value = GetTransport(i)
        Set("transport.place" .. i, name and (name .. "  " .. (free and "免费" or tostring(value))) or "")
        Win_ShowWidget(Path("transport.go" .. i), name ~= nil)
    end
    Open("transport", true)
end)

-- ---- the jade market ----
-- The market's offers (price, amount) and the player's own consignments;
-- the lists come with the server's answers (UI events 253 and 254), the
-- window with the consignment panel (UI event 74, -1 closes it).
local kJadeRows = 5
local jade = Box("jade", 200, 100, 520, 330, "彩玉市场", {
    markethead = Label(16, 36, 240, 18),
    minehead = Label(266, 36, 240, 18),
    amounthead = Label(16, 222, 40, 22),
    amount = NumberEdit(56, 222, 100, 8),
    pricehead = Label(166, 222, 40, 22),
    price = NumberEdit(206, 222, 100, 8),
}, function()
    -- Neither list page shows any more: a list answer goes to no page.
    SetGlobalQuery(44, 0)
    SetGlobalQuery(45, 0)
    CloseBowlderDlg(0)
end)
jade.amounthead.caption = "数量"
jade.pricehead.caption = "单价"
for i = 1, kJadeRows do
    jade["offer" .. i] = Label(16, 36 + i * 30, 240, 18)
    jade["mine" .. i] = Label(266, 36 + i * 30, 170, 18)
    local b = Button(440, 32 + i * 30, 64, "撤销", function()
        local e = GetMyBowlderInfo(i - 1)
        if e then CancelSellBowlder(e.seqno) end
    end)
    b.visible = 0
    jade["cancel" .. i] = b
end
jade.sell = Button(16, 256, 56, "寄售", WithTyped(function(n, unit) SellBowlder(n, unit) end, "jade.amount", "jade.price"))
jade.buy = Button(78, 256, 56, "购买", WithTyped(function(n, unit) BuyBowlder(n, unit) end, "jade.amount", "jade.price"))
jade.query = Button(140, 256, 56, "刷新", function()
    QueryBowlderInfo()
    QueryMyBowlderInfo()
end)
jade.change = Button(202, 256, 56, "兑换", WithTyped(function(n) BowlderChange(n) end, "jade.amount"))
jade.web = Button(264, 256, 80, "网页兑换", function() RequireExchgBowlder() end)
-- The server's answer to an exchange on the window's bottom line: the point
-- and coin balances (UI event 166), then its own text (UI event 260).
jade.balance = Label(16, 292, 200, 18)
jade.answer = Label(222, 292, 220, 18)
screen.OnCoinBalance = function(...)
    UiKeep("OnCoinBalance", ...)
    local _, _, points, _, coins = ...
    Set("jade.balance", "点数 " .. tostring(points) .. "  彩币 " .. tostring(coins))
end
screen.OnCoinText = function(...)
    UiKeep("OnCoinText", ...)
    local _, text = ...
    Set("jade.answer", tostring(text or ""))
end

local function RefreshJade()
    local offers, mine = GetBowlderInfoNum(), GetMyBowlderInfoNum()
    Set("jade.markethead", "市场 " .. offers)
    Set("jade.minehead", "我的寄售 " .. mine)
    for i = 1, kJadeRows do
        -- A market entry: the jade's value (the list's first number) and
        -- how many are on offer (its second); the function gives the second first.
        local count, value = GetBowlderInfo(i - 1)
        Set("jade.offer" .. i, count and (tostring(value) .. " x " .. tostring(count)) or "")
        local e = GetMyBowlderInfo(i - 1)
        Set("jade.mine" .. i, e and (tostring(e.price) .. " x " .. tostring(e.leftamnt)) or "")
        Win_ShowWidget(Path("jade.cancel" .. i), e ~= nil)
    end
end

UiAfterEvent(screen, "OnJadeConsign", function(open)
    if open == -1 then
        Open("jade", false)
        return
    end
    RefreshJade()
    Open("jade", true)
end)
UiAfterEvent(screen, "OnJadeSub1", function() RefreshJade() end)
UiAfterEvent(screen, "OnJadeSub2", function() RefreshJade() end)
UiAfterEvent(screen, "OnJadeSub3", function() RefreshJade() end)

-- ---- the consignment's answer ----
-- Under the market window while the consignment (NPC state 8) waits for the
-- player: by the kind the server opened it with, 0 consigns jade (an
-- amount, a unit price and a name), 1 buys a kind of jade from the market
-- (its five kinds, container 18: one picked, an amount typed), 2 takes back
-- one of the player's consignments (container 19: one picked). 确定 gives the
-- answer, 取消 leaves the consignment.
local consignKind, consignPick = -1, -1
local kConsignCells = 5
local consign = Box("consign", 200, 432, 520, 180, "寄售", {
    mode = Label(16, 36, 488, 18),
    amounthead = Label(260, 64, 36, 22),
    amount = NumberEdit(300, 62, 80, 8),
    pricehead = Label(390, 64, 36, 22),
    price = NumberEdit(430, 62, 80, 8),
    namehead = Label(260, 94, 36, 22),
    name = NumberEdit(300, 92, 140, 20),
})
consign.amounthead.caption, consign.pricehead.caption, consign.namehead.caption = "数量", "单价", "名称"
consign.name.editmethod = nil
for i = 0, kConsignCells - 1 do
    consign["m" .. i] = Slot(16 + i * 44, 58, 18, i)
    consign["j" .. i] = Slot(16 + i * 44, 58, 19, i)
    -- Under each jade its price: a kind's on the market, a consignment's own.
    consign["cp" .. i] = Label(14 + i * 44, 95, 44, 14, { 254, 217, 0, 255 })
    consign["cp" .. i].textstyle = 5
    consign["pick" .. i] = Button(16 + i * 44, 112, 40, "选" .. (i + 1), function()
        consignPick = i
        RefreshConsign()
    end)
end
local kConsignModes = {
    [0] = "寄售彩玉：填写数量、单价和名称",
    [1] = "购买彩玉：选择一种彩玉，填写数量",
    [2] = "取回寄售：选择一笔寄售",
}
function RefreshConsign()
    local k = consignKind
    Set("consign.mode", (kConsignModes[k] or "") .. (consignPick >= 0 and ("  已选第 " .. (consignPick + 1) .. " 个") or ""))
    for _, name in ipairs({ "pricehead", "price", "namehead", "name" }) do Win_ShowWidget(Path("consign." .. name), k == 0) end
    Win_ShowWidget(Path("consign.amounthead"), k == 0 or k == 1)
    Win_ShowWidget(Path("consign.amount"), k == 0 or k == 1)
    local used = k == 1 and GetNumUsedSlot(18) or (k == 2 and GetNumUsedSlot(19) or 0)
    for i = 0, kConsignCells - 1 do
        Win_ShowWidget(Path("consign.m" .. i), k == 1)
        Win_ShowWidget(Path("consign.j" .. i), k == 2)
        Win_ShowWidget(Path("consign.pick" .. i), i < used)
        local price = i < used and GetConsignPrice(k, i) or 0
        Set("consign.cp" .. i, price > 0 and price or "")
    end
end
-- An amount or price not typed (or 0) is not sent: the box stays open.
local function Positive(name)
    local n = Typed(name)
    return n and n > 0 and n or nil
end
consign.ok = Button(16, 146, 56, "确定", function()
    local k = consignKind
    if k == 0 then
        local n, unit = Positive("consign.amount"), Positive("consign.price")
        if n == nil or unit == nil then return end
        EndConsign(0, 1, n, unit, Path("consign.name"))
    elseif k == 1 then
        local n = Positive("consign.amount")
        if consignPick < 0 or n == nil then return end
        EndConsign(1, 1, n, consignPick)
    elseif k == 2 then
        if consignPick < 0 then return end
        EndConsign(2, 1, consignPick, 0)
        return -- the consignment stays open for the next
    end
    Open("consign", false)
end)
consign.cancel = Button(78, 146, 56, "取消", function()
    EndConsign(consignKind, 0)
    Open("consign", false)
end)

-- It goes with the market window.
children.jade.OnSelfHide = function() Win_ShowWidget(Path("consign"), false) end
UiAfterEvent(screen, "OnJadeConsign", function(open, value)
    local k = tonumber(open) or -1
    if k == -1 then
        Open("consign", false)
        return
    end
    -- (a list refreshed with the consignment open keeps the pick)
    if tonumber(value) ~= -1 then
        consignKind, consignPick = k, -1
        Set("consign.amount", "")
        Set("consign.price", "")
    end
    RefreshConsign()
    Open("consign", true)
end)

-- ---- the ground ----
-- An item dropped where no panel is lands on the world: the ground.
screen.dragtype = 113
screen.dragindex = 0
screen.itemdropflag = 1

-- Opens a window of this file as the game's event would (the test agent
-- and the demo use it); 1, 0 for no such window.
function ExchangeOpen(name)
    if not children[name] then return 0 end
    if name == "stall" then RefreshStall() end
    if name == "shop" then RefreshShop() end
    if name == "compose" then RefreshCompose() end
    if name == "jade" then RefreshJade() end
    Open(name, true)
    return 1
end

-- Puts every window of this file away (the scenarios that open them
-- leave the page as they found it); true.
local kWindows = { "shop", "trade", "storage", "stall", "countask", "priceask", "inlay", "compose", "dialog",
                   "transport", "jade", "consign" }
function ExchangeCloseAll()
    for _, name in ipairs(kWindows) do Win_ShowWidget(Path(name), false) end
    return true
end

-- Runs f once per key however often a check asks (true).
ExchangeDone = {}
function ExchangeOnce(key, f)
    if not ExchangeDone[key] then
        ExchangeDone[key] = true
        f()
    end
    return true
end
