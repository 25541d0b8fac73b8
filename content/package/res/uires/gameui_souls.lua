-- The soul dialogs of the world page, loaded after gameui_equip.lua: one
-- soul-part dialog that the seven members (face, cap, neck ring, glove,
-- cloth, shoe ring, wing) open by their events, the ring-soul dialog (event
-- 261), the Taiji forge that the game opens through the page functions
-- below, and the Taiji points window (events 278, 279).
local page = "UI.gameui"
local screen = UI.children.gameui
local children = screen.children

local Keep = UiKeep
local Label = UiLabel
local Slot = UiItemSlot

local Button = UiSmallButton
local Set = UiTextSetter(page)
-- A dialog that opens comes in front of the windows already open.
local function Show(path, on) UiShowOnTop(page .. "." .. path, on) end

local function Panel(name, x, y, w, h, title, kids, onClose)
    return UiDialog(page, children, name, x, y, w, h, title, kids, onClose)
end

-- ---- the soul parts ----
-- Each member: its script names' stem, the word of its texts, its info
-- text of a piece, its material container and its four events (result,
-- unseal, process or roll back, return to origin).
local kMembers = {
    { key = "FaceSoul", word = "面灵", info = "GetFaceSoulInfo", material = 55, events = { 310, 311, 312, 313 } },
    { key = "CapSoul", word = "帽灵", info = "GetCapSoulInfo", material = 58, events = { 314, 315, 316, 317 } },
    { key = "NeckRing", word = "项灵", info = "GetNeckRingInfo", material = 54, events = { 295, 296, 297, 298 } },
    { key = "GloveSoul", word = "拳灵", info = "GetGloveSoulInfo", material = 51, events = { 281, 282, 283, 284 } },
    { key = "ClothSoul", word = "衣灵", info = "GetClothSoulInfo", material = 53, events = { 289, 290, 291, 292 } },
    { key = "ShoeRing", word = "鞋灵", info = "GetRingInfo", material = 48, events = { 274, 275, 276, 277 }, infos = "GetShoeRingInfo" },
    { key = "WingSoul", word = "羽灵", info = "GetWingSoulInfo", material = 52, events = { 285, 286, 287, 288 } },
}
local kOperations = { [0] = "解封", [1] = "加工", [2] = "回退", [3] = "归元" }

local current = nil -- the member whose dialog is shown
local currentOp = 0

-- Under the buttons: the placed piece's own soul text and, beside it, that
-- of the piece worn at its place (当前穿戴), to compare.
local soul = Panel("soulpart", 262, 110, 380, 330, "灵", {
    target = Slot(16, 40, 14, 0),
    state = Label(110, 40, 256, 40),
    -- The part's info text carries the game's colour codes.
    text = UiRichText(16, 84, 350, 84),
    piecehead = Label(16, 208, 170, 18, { 254, 217, 0, 255 }),
    piece = UiRichText(16, 226, 170, 96),
    wornhead = Label(196, 208, 170, 18, { 254, 217, 0, 255 }),
    worn = UiRichText(196, 226, 170, 96),
}, function()
    if current then _G["Release" .. current.key]() end
    current = nil
end)
for i, m in ipairs(kMembers) do
    soul["material" .. i] = Slot(60, 40, m.material, 0)
    soul["material" .. i].visible = 0
end
soul.piecehead.caption, soul.wornhead.caption = "本件", "当前穿戴"
-- The close button stays beside the others, above the texts.
soul.close.rect = { 316, 180, 56, 24 }
soul.ok = Button(16, 176, 64, "确定", function()
    if current then _G["Handle" .. current.key](currentOp) end
end)
soul.back = Button(86, 176, 64, "回退", function()
    if current then _G["Handle" .. current.key](2) end
end)
soul.clear = Button(156, 176, 64, "清空", function()
    if current then _G["Clear" .. current.key .. "UI"]() end
end)

local function Infos(m)
    return _G[m.infos or ("Get" .. m.key .. "Infos")]()
end

local function Refresh(m)
    Set("soulpart.state", m.word .. " " .. kOperations[currentOp] .. "  等级 " .. tostring(_G["Get" .. m.key .. "Level"]()) ..
        (_G["IsPerfect" .. m.key]() == 1 and "  完美" or ""))
    UiSetRichText(page .. ".soulpart.text", Infos(m))
    -- The piece on the target slot (container 14), and mode 1: the one worn
    -- at the same position.
    UiSetRichText(page .. ".soulpart.piece", _G[m.info](14, 0, 0))
    UiSetRichText(page .. ".soulpart.worn", _G[m.info](14, 0, 1))
end

local function OpenSoul(m, op)
    current = m
    currentOp = op
    for i, other in ipairs(kMembers) do Show("soulpart.material" .. i, other == m) end
    Show("soulpart.back", op == 1 or op == 2)
    Refresh(m)
    Show("soulpart", true)
end

for _, m in ipairs(kMembers) do
    local member = m
    local names = { "Result", "Unseal", "Process", "Origin" }
    screen["On" .. member.key .. "Result"] = function(...)
        Keep("On" .. member.key .. "Result", ...)
        if current == member then Refresh(member) end
    end
    screen["On" .. member.key .. "Unseal"] = function(...)
        Keep("On" .. member.key .. "Unseal", ...)
        OpenSoul(member, 0)
    end
    -- Process and roll back open the same dialog; the roll back has its button.
    screen["On" .. member.key .. "Process"] = function(...)
        Keep("On" .. member.key .. "Process", ...)
        OpenSoul(member, 1)
    end
    screen["On" .. member.key .. "Origin"] = function(...)
        Keep("On" .. member.key .. "Origin", ...)
        OpenSoul(member, 3)
    end
end

-- A piece worn or taken off changes the text of the worn one.
UiAfterEvent(screen, "OnPlayerPanels", function()
    if current and Win_IsVisible(page .. ".soulpart") then Refresh(current) end
end)

-- ---- the ring soul ----
local ring = Panel("ringsoul", 262, 110, 320, 190, "戒灵", {
    target = Slot(16, 40, 14, 0),
    material = Slot(60, 40, 43, 0),
    partA = Slot(120, 40, 44, 0),
    partB = Slot(164, 40, 44, 1),
    text = UiRichText(16, 84, 290, 66),
}, function() ReleaseRingSoul() end)
ring.unseal = Button(16, 156, 64, "解封", function() HandleRingSoul(1) end)
ring.split = Button(86, 156, 64, "分离", function() HandleRingSoul(2) end)
ring.clear = Button(156, 156, 56, "清空", function() ClearRingSoulUI() end)

screen.OnRingSoul = function(...)
    Keep("OnRingSoul", ...)
    local what = tonumber((...)) or 0
    if what == 4 or what == 5 then
        Show("ringsoul.unseal", what == 4)
        Show("ringsoul.split", what == 5)
        Show("ringsoul", true)
    end
    UiSetRichText(page .. ".ringsoul.text", GetRingSoulPropertys() .. ((what == 1 or what == 2) and "\n戒灵元神不足" or ""))
end

-- ---- the Taiji forge ----
-- The equipment's holes are rows: a click chooses the hole that 洗炼
-- washes and 替换 keeps, and shows what may come out in it, the material
-- and the money its wash takes. Washing a piece that the wash would bind
-- asks first.
local kHoleRows = 7
local forgeMode = 1
local holeChosen = -1
local forge = Panel("taijiforge", 262, 110, 360, 330, "太极", {
    equip = Slot(16, 40, 49, 0),
    material = Slot(60, 40, 50, 0),
    state = Label(110, 40, 236, 40),
    info = UiRichText(16, 214, 330, 72),
}, function() OnClearNewEquipItem(0) end)
TaijiHoleText = ""
-- The seven hole flags with only the chosen hole set.
local function ChosenFlags()
    local flags = {}
    for i = 0, kHoleRows - 1 do flags[i + 1] = (i == holeChosen) and 1 or 0 end
    return flags
end
local function ShowChosenHole()
    local text = ""
    if holeChosen >= 0 then
        text = "第" .. (holeChosen + 1) .. "孔  " .. tostring(GetHoleAttr(holeChosen) or "")
        if forgeMode == 2 then
            local count = tonumber(GetXiLianItemNumber(holeChosen)) or -1
            text = text .. "\n" .. (count >= 0 and ("需要材料 " .. count .. " 个") or "此材料不能洗炼这个孔") ..
                       "  费用 " .. tostring(GetNeedMoney(unpack(ChosenFlags())))
        end
    end
    TaijiHoleText = text
    UiSetRichText(page .. ".taijiforge.info", text)
end
-- The holes and, after a wash, what each washed hole came out as.
local function ShowHoles(withResult)
    local info = GetItemHoleInfo()
    local count = tonumber(info.num) or 0
    local result = withResult and GetXieLianResult() or nil
    if holeChosen >= count then holeChosen = -1 end
    for i = 0, kHoleRows - 1 do
        local text = ""
        local h = info[i]
        if i < count then
            text = (i == holeChosen and "> " or "") .. "孔" .. (i + 1) .. ": "
            if h and h.attr ~= "" then
                text = text .. h.attr .. " " .. tostring(h.value) .. (h.max == 1 and " (满)" or "")
            else
                text = text .. "(空)"
            end
            local r = result and result[i]
            if r and r.attr ~= "" then text = text .. "  → " .. r.attr .. " " .. tostring(r.value) .. (r.max == 1 and " (满)" or "") end
        end
        Set("taijiforge.hole" .. i, text)
    end
    ShowChosenHole()
end
local washShown = false
for i = 0, kHoleRows - 1 do
    local row = Label(16, 84 + i * 18, 330, 16)
    row.type = "BUTTON"
    row.OnClick = function()
        if i < (tonumber(GetItemHoleInfo().num) or 0) then
            holeChosen = i
            ShowHoles(washShown)
        end
    end
    forge["hole" .. i] = row
end
local function Wash()
    if holeChosen < 0 then return end
    local flags = ChosenFlags()
    flags[8] = GetNeedMoney(unpack(flags))
    XiLian(unpack(flags))
end
-- The forge's buttons flip with its mode: 鉴定 for identifying (mode 1),
-- 洗炼 and 替换 for washing (mode 2).
local function ModeButton(mode, x, caption, onClick)
    local b = Button(x, 0, 64, caption, onClick)
    b.groupid = mode
    return b
end
forge.mode = { type = "SWITCHER", rect = { 16, 296, 204, 24 }, switchto = 1, children = {
    identify = ModeButton(1, 0, "鉴定", function() JianDing(GetNeedMoney(0, 0, 0, 0, 0, 0, 0)) end),
    wash = ModeButton(2, 70, "洗炼", function()
        if holeChosen < 0 then return end
        if IsBindItem() == 1 then
            Show("taijibind", true)
        else
            Wash()
        end
    end),
    replace = ModeButton(2, 140, "替换", function()
        if holeChosen >= 0 then TiHuan(holeChosen) end
    end),
} }
-- The question before a wash that binds the piece.
children.taijibind = UiPanel(312, 250, 260, 110, "洗炼", {
    text = Label(16, 36, 228, 18),
    ok = Button(16, 74, 64, "确定", function()
        Win_ShowWidget(page .. ".taijibind", false)
        Wash()
    end),
    no = Button(96, 74, 64, "取消", function() Win_ShowWidget(page .. ".taijibind", false) end),
})
children.taijibind.children.text.caption = "洗炼后装备将被绑定，确定洗炼吗?"
children.taijibind.visible = 0

local function OpenForge(mode, title)
    forgeMode = mode
    OnClearNewEquipItem(mode)
    SetType(mode)
    Set("taijiforge.state", title)
    holeChosen, washShown = -1, false
    ShowHoles(false)
    Win_SetValue(page .. ".taijiforge.mode", mode, 56)
    Show("taijiforge", true)
end
screen.OpenTaijijiandingDlg = function(...)
    Keep("OpenTaijijiandingDlg", ...)
    OpenForge(1, "太极鉴定")
end
screen.OpenTaijixilianDlg = function(...)
    Keep("OpenTaijixilianDlg", ...)
    OpenForge(2, "太极洗炼")
end
screen.OnGetEquipHoleInfo = function(...)
    Keep("OnGetEquipHoleInfo", ...)
    washShown = false
    ShowHoles(false)
end
screen.OnGetEquipHoleInfo2 = function(...)
    Keep("OnGetEquipHoleInfo2", ...)
    washShown = true
    ShowHoles(true)
end
screen.OnGetEquipHoleNum = function(...)
    Keep("OnGetEquipHoleNum", ...)
    Set("taijiforge.state", "孔 " .. tostring(GetItemHoleNumber() or 0))
end
screen.OnTaijiWash = function(...)
    Keep("OnTaijiWash", ...)
    local a, b, c, d = ...
    a = tonumber(a) or 0
    if a == 7 then Set("taijiforge.state", "费用 " .. tostring(c)) end
    if a == 8 then Set("taijiforge.state", "可开孔 " .. tostring(c)) end
    if a == 3 or a == 9 then ShowHoles(false) end
    -- A material placed or used up: the chosen hole's needs change with it.
    if a == 4 then ShowChosenHole() end
end

-- ---- the Taiji points ----
local kPointNames = { [0] = "力量", [1] = "敏捷", [2] = "智力", [3] = "体质", [4] = "精神", [5] = "灵性" }
local points = Panel("taijipoints", 262, 110, 300, 290, "太极", {
    level = Label(16, 34, 270, 18),
    free = Label(16, 54, 270, 18),
}, function() Taiji_restorePoint() end)
for i = 0, 5 do
    points["row" .. i] = Label(16, 78 + i * 22, 150, 18)
    points["inc" .. i] = Button(170, 76 + i * 22, 28, "+", function()
        Taiji_incPoint(i)
        screen.OnTaijiPoints()
    end)
    points["dec" .. i] = Button(202, 76 + i * 22, 28, "-", function()
        Taiji_decPoint(i)
        screen.OnTaijiPoints()
    end)
    -- 20 high: the rows lie 22 apart.
    points["inc" .. i].rect[4], points["dec" .. i].rect[4] = 20, 20
end
points.auto = Button(16, 226, 64, "分配", function()
    Taiji_assignPoint()
    screen.OnTaijiPoints()
end)
points.ok = Button(86, 226, 64, "确定", function() Taiji_confirmPoint() end)
-- Infusion: free while free ones are left, else paid.
points.infusefree = Button(16, 256, 80, "免费灌注", function() Taiji_GuanZhuFree() end)
points.infusepaid = Button(102, 256, 80, "付费灌注", function() Taiji_NoGuanZhuFree() end)

local function ShowPoints()
    Set("taijipoints.level", "太极等级 " .. tostring(Taiji_getTaiJiLevel()) .. "  经验 " .. tostring(Taiji_getTaiJiExp()) .. "/" ..
        tostring(Taiji_getNeedExp()))
    Set("taijipoints.free", "可分配 " .. tostring(Taiji_getTotalPoint()) .. "  灌注 " .. tostring(Taiji_getFreeTimes()) .. "/" ..
        tostring(Taiji_getNoFreeTimes()))
    for i = 0, 5 do Set("taijipoints.row" .. i, kPointNames[i] .. " " .. tostring(Taiji_getPoint(i))) end
    Win_ShowWidget(page .. ".taijipoints.infusefree", (tonumber(Taiji_getFreeTimes()) or 0) > 0)
end
screen.OnTaijiPoints = function(...)
    Keep("OnTaijiPoints", ...)
    ShowPoints()
    Show("taijipoints", true)
end
screen.OnTaijiConfirmed = function(...)
    Keep("OnTaijiConfirmed", ...)
    ShowPoints()
end

-- The button that asks for the Taiji state (the window opens on the
-- answer): usable from the character level the Taiji starts at; it follows
-- every attribute list the server sends.
local taijiBar = { type = "WIDGET", rect = { 853, 676, 57, 28 }, drawflag = 0, children = {} }
-- Below that level it says why it does not open, in the chat window.
taijiBar.children.open = UiFlatButton(0, 2, 54, "太极", function()
    if Taiji_CanOpen() == 1 then
        Taiji_GetTaiJiInfo()
        return
    end
    Win_SetText(page .. ".chat.lines", "/C20角色等级达到30级才能开启太极", 405, 4293980400)
    Win_ShowWidget(page .. ".chat", true)
end)
children.taijibar = taijiBar
