-- The NPC equipment services of the world page, loaded after gameui.lua:
-- the gem replenish dialog (query 20), the refine furnace and its result
-- panel (queries 17 and 18), the upgrade dialog (19), the three soul
-- dialogs (refine 38, ex-refine 39, fuse 40) and the repair buttons of the
-- shop box. The game opens each dialog by its event; the page tells the
-- game which are open through the queries.
local page = "UI.gameui"
local screen = UI.children.gameui
local children = screen.children
local kCustomStyle = 33554432 -- 0x2000000: the game draws the picture

local Keep = UiKeep
local Label = UiLabel
local Slot = UiItemSlot

local function Picture(x, y, w, h, kind)
    return { type = "WIDGET", rect = { x, y, w, h }, style = kCustomStyle, custombuffer = kind }
end

local Button = UiSmallButton

-- Shows or hides a dialog and sets its query.
local function Open(name, query, open)
    local on = tonumber(open) ~= 0
    SetGlobalQuery(query, on and 1 or 0)
    UiShowOnTop(page .. "." .. name, on)
end

-- A dialog: its close button cancels the service and closes it.
local closers = {}
local function Dialog(name, query, x, y, w, h, title, kids, onClose)
    closers[name] = function()
        onClose()
        Open(name, query, 0)
    end
    kids.close = Button(w - 64, h - 30, 56, "关闭", closers[name])
    local p = UiPanel(x, y, w, h, title, kids)
    p.visible = 0
    children[name] = p
    return p.children
end

-- Closes a dialog as its close button does (1), or answers 0 for no such dialog.
function EquipServiceClose(name)
    local close = closers[name]
    if not close then return 0 end
    close()
    return 1
end

local function Set(path, text) Win_SetText(page .. "." .. path, tostring(text or "")) end
local function S(v) return tostring(v or "") end

-- ---- gem replenish ----
local rep = Dialog("replenish", 20, 262, 110, 300, 200, "宝石添补", {
    equip = Slot(16, 40, 20, 0),
    state = Label(60, 44, 230, 32),
}, function() ReplenishItem(false) end)
for h = 0, 2 do
    rep["gem" .. h] = Slot(16 + h * 44, 90, 21, h)
    rep["beat" .. h] = Button(16 + h * 44, 130, 40, "敲" .. (h + 1), function() BeatAwayItem(h) end)
end
local hammer = false
-- Why 添补 cannot go yet (no equipment, no new gem, too little money), as
-- the module words it; empty once it can.
local function ShowReplenishReason()
    local tip = GetTooltip(142, 0, 0, 0)
    Set("replenish.reason", tip and tip.desc or "")
end
rep.reason = Label(16, 166, 214, 16, { 255, 120, 90, 255 })
rep.ok = Button(150, 90, 64, "添补", function()
    ReplenishItem(true)
    ShowReplenishReason()
end)
rep.hammer = Button(220, 90, 64, "锤子", function()
    hammer = not hammer
    ToggleBeatAway(hammer)
end)
rep.clear = Button(150, 130, 64, "清空", function() ClearReplenishEquiptment() end)

-- The hammer's blow: a burst over the knocked-out hole. The module holds the
-- dialog until the page says the burst has played (EndPlayBeatAwayEffect).
local kBlowSeconds = 1.0
local blowHole = 0
local blowPath = page .. ".replenish.blow"
local function EndBlow()
    Win_ShowWidget(blowPath, false)
    EndPlayBeatAwayEffect(blowHole)
end
rep.blow = {
    type = "WIDGET", rect = { 16, 90, 36, 36 }, visible = 0, style = 0x2000,
    effect = { { name = "星形特效.eff", x = 18, y = 18, loop = 0 } },
    OnTimer = EndBlow,
}

screen.OnReplenishDialog = function(...)
    Keep("OnReplenishDialog", ...)
    local open = ...
    hammer = false
    Open("replenish", 20, open)
    Win_ShowWidget(blowPath, false)
    ShowReplenishReason()
end
screen.OnReplenishSlots = function(...)
    Keep("OnReplenishSlots", ...)
    local hasequip, canreplenish, canbeat, name, fee, holes = ...
    Set("replenish.state", S(name) .. "  孔 " .. S(holes) .. (tonumber(canreplenish) == 1 and "  可添补" or "") ..
        (tonumber(canbeat) == 1 and "  可敲除" or ""))
    ShowReplenishReason()
end
screen.OnBeatAwayGem = function(...)
    Keep("OnBeatAwayGem", ...)
    local hole = tonumber((...)) or 0
    if hole < 0 or hole > 2 then hole = 0 end
    blowHole = hole
    Win_RelativePos(blowPath, 16 + hole * 44, 90)
    Win_ShowWidget(blowPath, true)
    Win_SetValue(blowPath, kBlowSeconds, 46)
end

-- ---- the refine furnace ----
local ref = Dialog("refine", 17, 262, 110, 300, 170, "装备炼化", {
    object = Slot(16, 40, 10, 0),
    material = Slot(60, 40, 10, 1),
    soil = Picture(104, 40, 36, 36, 25),
    state = Label(16, 84, 270, 18),
}, function() CancelRefineEquipment() end)
ref.ok = Button(16, 136, 64, "炼化", function() RefineEquipment() end)
ref.clear = Button(86, 136, 64, "清空", function() ClearRefineEquiptment() end)
Dialog("refineresult", 18, 262, 290, 300, 200, "炼化结果", {
    furnace = Picture(16, 34, 120, 120, 26),
    item = Picture(150, 40, 36, 36, 27),
    lines = Picture(150, 84, 140, 66, 28),
}, function() end)

screen.OnRefineDialog = function(...)
    Keep("OnRefineDialog", ...)
    local open = ...
    Open("refine", 17, open)
end
screen.OnRefineSlots = function(...)
    Keep("OnRefineSlots", ...)
    local hasitem, canrefine, price, soil = ...
    Set("refine.state", "费用 " .. S(price) .. "  五色土 " .. S(soil) .. "  材料孔 " .. S(QueryRefineFatherSlot()) ..
        (tonumber(canrefine) == 1 and "  可炼化" or ""))
end
screen.OnRefineResult = function(...)
    Keep("OnRefineResult", ...)
    local name, done = ...
    if tonumber(done) == 0 then Open("refineresult", 18, 1) end
end

-- ---- the upgrade ----
local upg = Dialog("upgrade", 19, 262, 110, 300, 170, "装备升级", {
    equip = Slot(16, 40, 11, 0),
    preview = Slot(60, 40, 11, 1),
    state = Label(16, 84, 270, 34),
}, function() CancelEvolveEquiptment() end)
for i = 0, 2 do upg["stone" .. i] = Slot(120 + i * 44, 40, 17, i) end
upg.ok = Button(16, 136, 64, "升级", function() EvolveEquiptment() end)
upg.clear = Button(86, 136, 64, "清空", function() ClearEvolveEquiptment() end)

screen.OnUpgradeDialog = function(...)
    Keep("OnUpgradeDialog", ...)
    local open = ...
    Open("upgrade", 19, open)
end
screen.OnUpgradeSlots = function(...)
    Keep("OnUpgradeSlots", ...)
    local hasitem, canupgrade, name, preview, price, rate = ...
    Set("upgrade.state", S(name) .. " -> " .. S(preview) .. "\n费用 " .. S(price) .. "  成功率" .. S(rate))
end

-- ---- the soul dialogs ----
-- Each slot has its caption under it; the game's four texts (names, value
-- range, fee, rate) come below the slots.
local kSoulCell = 64
local function SoulDialog(name, title, container, captions, query, send, clear)
    local kids = Dialog(name, query, 262, 110, 360, 210, title, {
        -- The game's texts carry colour codes: drawn, not shown.
        text = UiRichText(16, 100, 330, 70),
    }, function() clear() end)
    -- Opaque: nothing of the world moves behind the texts.
    children[name].bkcolor = { 24, 32, 48, 255 }
    for i, caption in ipairs(captions) do
        local x = 16 + (i - 1) * kSoulCell
        kids["s" .. (i - 1)] = Slot(x + 8, 40, container, i - 1)
        local c = Label(x, 80, 52, 14)
        c.caption = caption
        c.textstyle = 5 -- centred under its slot
        kids["c" .. (i - 1)] = c
    end
    kids.ok = Button(16, 180, 64, "确定", function() send() end)
    return function(open, a, b, c, d, value)
        UiSetRichText(page .. "." .. name .. ".text", S(a) .. "\n" .. S(b) .. "\n" .. S(c) .. "\n" .. S(d))
        Open(name, query, open)
    end
end
local soulA = SoulDialog("soulrefine", "炼器", 36, { "装备", "名器之魂", "特殊材料" }, 38,
    function() PVPRefine() end, function() ClearPVPRefineState() end)
local soulB = SoulDialog("soulexrefine", "祭炼", 37, { "炼器装备", "材料装备", "特殊材料" }, 39,
    function() PVPExRefine() end, function() ClearPVPExRefineState() end)
local soulC = SoulDialog("soulfuse", "融合", 38, { "名器之魂", "名器之魂", "名器之魂", "融合石", "特殊材料" }, 40,
    function() PVPFuse() end, function() ClearPVPFuseState() end)
screen.OnSoulDialogA = function(...)
    Keep("OnSoulDialogA", ...)
    soulA(...)
end
screen.OnSoulDialogB = function(...)
    Keep("OnSoulDialogB", ...)
    soulB(...)
end
screen.OnSoulDialogC = function(...)
    Keep("OnSoulDialogC", ...)
    soulC(...)
end

-- ---- repair at the shop ----
local shop = children.shop.children
shop.repair = UiFlatButton(8, 94, 56, "修理", function() RepairItem(0) end)
shop.repairall = UiFlatButton(66, 94, 64, "全部修理", function() RepairItem(2) end)
children.repairask = UiPanel(540, 220, 240, 100, "修理", {
    cost = Label(16, 36, 208, 18),
    ok = Button(16, 64, 64, "确定", function()
        Win_ShowWidget(page .. ".repairask", false)
        EndRepair()
    end),
    no = Button(96, 64, 64, "取消", function() Win_ShowWidget(page .. ".repairask", false) end),
})
children.repairask.visible = 0
-- UI event 60: 修理 (RepairItem) puts the item panel in its repair mode (2):
-- the bag opens for the pick; the game's cursor shows the pick itself.
screen.OnItemPanel = function(...)
    Keep("OnItemPanel", ...)
    local open, mode = ...
    if open == 1 and mode == 2 then UiShowOnTop(page .. ".bag", true) end
end
screen.OnRepairCost = function(...)
    Keep("OnRepairCost", ...)
    local mode, count, cost, title = ...
    Set("repairask.cost", S(title) .. " " .. S(cost) .. "铜")
    -- The shop that asked stays open and covers the box's place: the box comes above it.
    UiShowOnTop(page .. ".repairask", true)
end

-- The wings on the character: each click shows or hides them.
local wingShown = 1
screen.children.equip.children.wing = UiSmallButton(8, 158, 64, "翅膀", function()
    wingShown = 1 - wingShown
    ShowHideWing(wingShown)
end)
