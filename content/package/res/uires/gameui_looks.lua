-- The looks dialogs of the world page, loaded after gameui.lua: the view of
-- another player's equipment (query 16; the game draws the avatar, kind 18),
-- the flying-equipment dialog (query 22) and the magic wardrobe box with its
-- two bars. The game opens the first two by their events; the wardrobe box
-- opens from the store's own answer.
local page = "UI.gameui"
local screen = UI.children.gameui
local children = screen.children
local kCustomStyle = 33554432 -- 0x2000000: the game draws the picture
local Button = UiSmallButton

local Keep = UiKeep
local Label = UiLabel
local Slot = UiItemSlot
local Set = UiTextSetter(page)

local function Open(name, query, on)
    if query then SetGlobalQuery(query, on and 1 or 0) end
    UiShowOnTop(page .. "." .. name, on)
end

local function Box(name, query, x, y, w, h, title, kids, onClose)
    return UiDialog(page, children, name, x, y, w, h, title, kids, function()
        if onClose then onClose() end
        if query then SetGlobalQuery(query, 0) end
    end)
end

-- ---- another player's equipment ----
local view = Box("otherview", 16, 40, 100, 300, 310, "查看装备", {
    avatar = { type = "WIDGET", rect = { 16, 40, 120, 200 }, style = kCustomStyle, custombuffer = 18 },
    name = Label(146, 40, 140, 18),
    level = Label(146, 62, 140, 18),
    family = Label(146, 84, 140, 18),
})
for i = 0, 5 do view["e" .. i] = Slot(146 + (i % 3) * 44, 112 + math.floor(i / 3) * 44, 6, i) end

screen.OnOtherPlayer = function(...)
    Keep("OnOtherPlayer", ...)
    local value = tonumber((...)) or 0
    local info = GetOtherPlayerInfo()
    Set("otherview.name", info.name)
    if value == 1 then
        Set("otherview.level", "等级 " .. tostring(info.level or ""))
        Set("otherview.family", "家族 " .. tostring(info.family or ""))
        Open("otherview", 16, true)
    else
        Set("otherview.level", "已离开视野")
    end
end

-- ---- the flying equipment ----
local fly = Box("flyequip", 22, 262, 110, 300, 190, "装备飞升", {
    source = Slot(16, 40, 30, 0),
    chosen = Slot(240, 40, 30, 1),
    state = Label(16, 124, 270, 34),
}, function() CancelFlyEquip() end)
for i = 0, 2 do
    fly["offer" .. i] = Slot(76 + i * 50, 40, 31, i)
    fly["pick" .. i] = Button(76 + i * 50, 84, 40, "选" .. (i + 1), function() SelectFlyEquip(i) end)
end
fly.ok = Button(16, 160, 64, "飞升", function() FlyEquip() end)
fly.clear = Button(86, 160, 64, "清空", function() ClearFlyEquip() end)

screen.OnFlyEquipDialog = function(...)
    Keep("OnFlyEquipDialog", ...)
    Open("flyequip", 22, tonumber((...)) ~= 0)
end
screen.OnFlyEquipSlots = function(...)
    Keep("OnFlyEquipSlots", ...)
    local flaga, flagb, namea, nameb = ...
    Set("flyequip.state", tostring(namea or "") .. " -> " .. tostring(nameb or "") ..
        (tonumber(flagb) == 1 and "  可飞升" or ""))
end

-- ---- the magic wardrobe ----
-- A right click chooses a wardrobe place (激活 puts its costume into its
-- bar) or a bar place (升级 raises it with the crystals typed beside it);
-- a left click takes the costume up, as in the bag.
local kShownSlots = 10
local chosenSlot, chosenBar = -1, -1
local store = Box("wardrobe", nil, 560, 110, 300, 300, "魔法衣橱", {
    levels = Label(16, 238, 270, 18),
    chosen = Label(16, 218, 270, 18, { 254, 217, 0, 255 }),
    crystalcap = Label(232, 126, 56, 18),
    crystals = UiNumber({
        type = "EDIT", rect = { 232, 146, 56, 22 }, textsize = 12, textstyle = 4, maxchar = 4, drawflag = 3,
        bkcolor = { 8, 12, 24, 255 }, edgecolor = { 110, 96, 70, 255 }, drawcolor = { 240, 240, 240, 255 },
    }, 9999),
})
store.crystalcap.caption = "水晶数"
local function ShowChosen()
    Set("wardrobe.chosen", "衣橱格 " .. (chosenSlot >= 0 and tostring(chosenSlot + 1) or "-") .. "  激活栏 " ..
        (chosenBar >= 0 and tostring(chosenBar + 1) or "-"))
end
for i = 0, kShownSlots - 1 do
    store["s" .. i] = Slot(16 + (i % 5) * 44, 36 + math.floor(i / 5) * 44, 45, i)
    store["s" .. i].OnRClick = function()
        chosenSlot = i
        ShowChosen()
    end
end
for i = 0, 4 do
    store["a" .. i] = Slot(16 + i * 44, 128, 46, i)
    store["b" .. i] = Slot(16 + i * 44, 176, 47, i)
    local function ChooseBar()
        chosenBar = i
        ShowChosen()
    end
    store["a" .. i].OnRClick = ChooseBar
    store["b" .. i].OnRClick = ChooseBar
end
store.put = Button(232, 36, 56, "激活", function()
    if chosenSlot >= 0 then PutInPropertyGrid(chosenSlot) end
end)
store.up = Button(232, 66, 56, "升级", function()
    local crystals = UiTypedNumber(page .. ".wardrobe.crystals")
    if chosenBar >= 0 and crystals then UpgradeProperty(chosenBar, crystals) end
end)
store.buy = Button(232, 96, 56, "扩充", function() BuyItemQuad() end)

local function ShowLevels()
    ShowChosen()
    local text = "激活栏"
    for i = 0, 4 do text = text .. " " .. tostring(GetPropertyLevel(i)) end
    Set("wardrobe.levels", text .. "  扩充需 " .. tostring(GetOpenItemNumber()))
end

screen.OnWardrobeStore = function(...)
    local what = tonumber((...)) or 0
    -- A slot's place on the list (1, x, y) comes whenever the list's layout
    -- changes; the box lays nothing over its slots.
    if what == 1 then return end
    Keep("OnWardrobeStore", ...)
    ShowLevels()
    if what == 2 then Open("wardrobe", nil, true) end
end

-- Opens the wardrobe box as the store's answer does (the test agent and
-- the demo use it); 1.
function WardrobeOpen()
    ShowLevels()
    Open("wardrobe", nil, true)
    return 1
end


-- ---- the one-click outfit ----
-- Beside the wardrobe box while it is open: a slot for each equipment
-- place (container 40) that takes a piece of the equipment bag for that
-- place; 保存套装 tells the server the set, 一键换装 puts it on.
local kOutfitSlots = 11
local outfit = Box("outfit", nil, 250, 110, 300, 190, "一键换装", {
    head = Label(12, 34, 276, 18),
})
outfit.head.caption = "把装备拖入对应位置后保存"
for i = 0, kOutfitSlots - 1 do
    outfit["o" .. i] = Slot(12 + (i % 6) * 46, 56 + math.floor(i / 6) * 44, 40, i)
end
outfit.save = Button(12, 150, 90, "保存套装", function() SetChgWearsOneKey() end)
outfit.wear = Button(108, 150, 90, "一键换装", function() ChangeWearsOneKey() end)
-- UI event 214: the outfit change's service time started (1) or ran out
-- (0); the box says which right of its head line.
outfit.service = Label(200, 34, 88, 18)
UiAfterEvent(screen, "OnOutfitTimer", function(running)
    Set("outfit.service", tonumber(running) == 1 and "换装服务中" or "换装服务已结束")
end)
UiAfterEvent(screen, "OnWardrobeStore", function(what)
    if tonumber(what) == 2 then Open("outfit", nil, true) end
end)
local keepWardrobeOpen = WardrobeOpen
function WardrobeOpen()
    keepWardrobeOpen()
    Open("outfit", nil, true)
    return 1
end
-- The set goes with the wardrobe.
children.wardrobe.OnSelfHide = function() Win_ShowWidget(page .. ".outfit", false) end

-- ---- the hair change the server offers ----
-- UI event 82: the hair styles (mode 1) or colours (mode 0) the player may
-- take, as rows the game draws (list kind 118: the player's head with that
-- choice, its name and price). A click picks a row; 确定 asks for it (with
-- none picked the game says to pick one).
local kHairRows = 4
local hairPicked = -1
-- Beside the rows the player stands as the picked choice would make him
-- (the game draws him with that style or colour; nothing while none is
-- picked).
local hair = Box("hair", nil, 362, 150, 420, 300, "更换发型", {
    rows = {
        type = "LISTBOX", rect = { 16, 36, 268, kHairRows * 48 }, extendstyle = 0x12, itemheight = 48, itemnum = 0,
        textsize = 12, dragtype = 118, drawflag = 3, bkcolor = { 16, 20, 32, 255 }, edgecolor = { 70, 80, 110, 255 },
        itemselbkcolor = { 50, 70, 120, 255 },
    },
    picked = Label(16, 236, 268, 18),
    preview = {
        type = "WIDGET", rect = { 296, 36, 108, 192 }, style = kCustomStyle, custombuffer = 7, drawflag = 3,
        bkcolor = { 16, 20, 32, 255 }, edgecolor = { 70, 80, 110, 255 }, buffervalue = { index = -1 },
    },
})
-- The close button stays where the narrower box had it.
hair.close.rect = { 236, 270, 56, 24 }
local function HairPicked(row)
    hairPicked = row
    Set("hair.picked", row >= 0 and ("已选择第 " .. (row + 1) .. " 种") or "请选择一种")
    Win_SetCustomBuffer(page .. ".hair.preview", { index = row })
end
hair.rows.OnClick = function(row)
    row = tonumber(row) or -1
    if row >= 0 and row < Win_GetValue(page .. ".hair.rows", 32) then HairPicked(row) end
end
hair.ok = Button(16, 270, 64, "确定", function()
    ChangePlayerFigure(hairPicked)
    if hairPicked >= 0 then Win_ShowWidget(page .. ".hair", false) end
end)
screen.OnHairChange = function(...)
    Keep("OnHairChange", ...)
    local mode, count = ...
    count = tonumber(count) or 0
    Set("hair.title", tonumber(mode) == 1 and "更换发型" or "染发")
    Win_SetValue(page .. ".hair.rows", count, 32)
    HairPicked(-1)
    Open("hair", nil, count > 0)
end
