-- The pet windows of the world page, loaded after gameui.lua: the pet
-- circle (five holes the game draws, the pet list with its unload row, the
-- blessing's two results, the pets' bonus attributes against the circle's
-- limit), another player's circle, the arousal dialog
-- (container 42), the wake list (container 29), the foster dialog (three
-- password edits and the fourteen attributes with their changes) and the
-- butler's time on the pet page.
local page = "UI.gameui"
local screen = UI.children.gameui
local children = screen.children
local kCustomStyle = 33554432 -- 0x2000000: the game draws the picture
local kCircleFirst = 57 -- custom kinds 57..61 own holes, 62..66 the looked-at circle's

local Keep = UiKeep
local Label = UiLabel
local Button = UiSmallButton
local Slot = UiItemSlot

local function Hole(x, y, kind)
    return {
        type = "WIDGET", rect = { x, y, 40, 40 }, drawflag = 3, bkcolor = { 24, 16, 40, 255 },
        edgecolor = { 180, 150, 90, 255 }, style = kCustomStyle, custombuffer = kind,
    }
end

local function Edit(x, y)
    return {
        type = "EDIT", rect = { x, y, 120, 20 }, textsize = 12, maxchar = 16, drawflag = 3,
        bkcolor = { 8, 12, 24, 255 }, edgecolor = { 110, 96, 70, 255 }, drawcolor = { 240, 240, 240, 255 },
    }
end

local function Panel(name, x, y, w, h, title, kids) return UiDialog(page, children, name, x, y, w, h, title, kids) end

local Set = UiTextSetter(page)
local function S(v) return tostring(v or "") end

-- ---- the pet circle ----
-- The player picks a hole (a click on it; a bar under it shows which) and a
-- pet of the list (or its unload row); 装载 asks the game first whether
-- that hole may take a pet (or give one back) and says why not. The picked
-- pet's bonus attributes and divine attribute, and the picked hole's divine
-- attribute, stand right of the list. A blessing's two results are buttons:
-- the one clicked is picked, and 选择 takes it.
local kHolePlaces = { { 130, 70 }, { 70, 40 }, { 190, 40 }, { 70, 110 }, { 190, 110 } }
local kHoleNames = { [0] = "阵眼", "孔位一", "孔位二", "孔位三", "孔位四" }
local circlePick = { hole = nil, row = nil, result = nil, slots = {} }
local circle = Panel("petcircle", 262, 90, 560, 330, "宠物法阵", {
    info = Label(16, 160, 250, 16),
    centre = Label(16, 180, 250, 16),
    attrs = Label(16, 238, 250, 16),
    -- The pet list the game draws (rows of kind 196: the pets that may be
    -- loaded, then the unload row).
    list = {
        type = "LISTBOX", rect = { 280, 34, 130, 180 }, extendstyle = 0x12, itemheight = 18, itemnum = 0,
        textsize = 12, dragtype = 196, drawflag = 3, bkcolor = { 16, 20, 32, 255 }, edgecolor = { 70, 80, 110, 255 },
        itemselbkcolor = { 50, 70, 120, 255 },
    },
    picked = Label(420, 34, 130, 16, { 254, 217, 0, 255 }),
    holedivine = Label(420, 52, 130, 16),
    petname = Label(420, 80, 130, 16, { 254, 217, 0, 255 }),
    petattrs = Label(420, 98, 130, 116),
    said = Label(280, 218, 270, 16, { 255, 130, 0, 255 }),
})
-- A bonus table's lines: each attribute with its value and quality, then
-- the divine attribute (or none).
local function BonusLines(t)
    if t == nil then return "" end
    local text = ""
    for k = 0, 5 do
        local b = t[k]
        if b ~= nil then text = text .. S(b.Attr) .. " " .. S(b.value) .. " " .. S(b.Quality) .. "\n" end
    end
    if (tonumber(t.AttrNum) or 0) == 0 then text = "没有加持属性\n" end
    if (tonumber(t.shenweiAttrValue) or -1) >= 0 then
        text = text .. "神威: " .. S(t.shenweiAttrName) .. " " .. S(t.shenweiAttrValue)
    else
        text = text .. "神威: 无"
    end
    return text
end
local function DivineLine(name, value)
    return name and ("神威: " .. S(name) .. " " .. S(value)) or "神威: 无"
end
local function CircleSay(text) Set("petcircle.said", text) end
-- What is picked, and what the picked pet and hole carry.
local function ShowCirclePick()
    local hole, row = circlePick.hole, circlePick.row
    for h = 0, 4 do Win_ShowWidget(page .. ".petcircle.mark" .. h, h == hole) end
    Set("petcircle.picked", hole and ("孔位: " .. kHoleNames[hole]) or "请点选孔位")
    Set("petcircle.holedivine", hole and DivineLine(ShenweiAttr(hole)) or "")
    local slot = row and circlePick.slots[row + 1] or nil
    if slot ~= nil then
        Set("petcircle.petname", GetPetNameAt(slot) or "")
        Set("petcircle.petattrs", BonusLines(GetPetAttr(24, slot, 0)))
    else
        Set("petcircle.petname", row ~= nil and "卸载" or "请点选宠物")
        Set("petcircle.petattrs", "")
    end
end
for h = 0, 4 do
    local x, y = kHolePlaces[h + 1][1], kHolePlaces[h + 1][2]
    local hole = Hole(x, y, kCircleFirst + h)
    hole.OnClick = function()
        circlePick.hole = h
        CircleSay("")
        ShowCirclePick()
    end
    circle["hole" .. h] = hole
    circle["mark" .. h] = { type = "WIDGET", rect = { x, y + 42, 40, 3 }, drawflag = 2, bkcolor = { 254, 217, 0, 255 },
                            visible = 0 }
end
circle.list.OnClick = function(row)
    row = tonumber(row) or -1
    if row < 0 or row > #circlePick.slots then return end
    circlePick.row = row
    CircleSay("")
    ShowCirclePick()
end
-- The blessing's results, each a button with its attribute, value and quality.
local function PickResult(i)
    return function()
        if ShowPetCircleAttr(i) == "" then return end
        circlePick.result = i
        for k = 0, 1 do Win_ShowWidget(page .. ".petcircle.resultmark" .. k, k == i) end
    end
end
for i = 0, 1 do
    circle["result" .. i] = UiFlatButton(16 + i * 126, 200, 122, "", PickResult(i))
    circle["result" .. i].rect[4] = 22
    circle["resultmark" .. i] = { type = "WIDGET", rect = { 16 + i * 126, 223, 122, 3 }, drawflag = 2,
                                  bkcolor = { 254, 217, 0, 255 }, visible = 0 }
end
circle.query = Button(16, 296, 64, "刷新", function() UpdateGameUIInfo() end)
circle.bless = Button(86, 296, 64, "加持", function() PreJIACHIPetCircle() end)
circle.choose = Button(156, 296, 64, "选择", function()
    if circlePick.result == nil then return CircleSay("请先点选一个加持结果") end
    ChoosePetCircleAttr(circlePick.result)
end)
-- The unload row is the one after the pets; the game refuses a hole it
-- cannot fill or empty now with its own line, and the page says why it
-- does not give a pet back.
circle.load = Button(226, 296, 64, "装载", function()
    local hole, row = circlePick.hole, circlePick.row
    if hole == nil then return CircleSay("请先点选孔位") end
    if row == nil then return CircleSay("请先点选宠物或卸载") end
    if row >= #circlePick.slots then
        local can = GetPetCircleIsCanUnload(hole)
        if can == nil then return CircleSay("加持过程中不能装载/卸载宠物") end
        if can ~= true then return CircleSay(kHoleNames[hole] .. "不能卸载") end
    elseif PetCircleIsCanLoad(hole) == nil then
        return CircleSay(kHoleNames[hole] .. "不能装载")
    end
    CircleSay("")
    LoadPetCircle(hole, row)
end)
-- The circle's chosen attribute asked again, the circle cleared, a blessing
-- under way finished for money; another player's circle asked for by his
-- name.
circle.attr = Button(16, 262, 64, "属性", function() GetChooseAttr() end)
circle.clear = Button(86, 262, 64, "清除", function() GetPetCircleClear() end)
circle.pay = Button(156, 262, 64, "完成加持", function() JIACHIMONEY_PetCircleInfo() end)
circle.other = Edit(226, 264)
circle.other.rect[3], circle.other.maxchar, circle.other.editmethod = 118, 31, 15
circle.look = Button(350, 262, 60, "查看", function()
    local name = Win_GetText(page .. ".petcircle.other")
    if name ~= "" then ShowOthersPetCircle(name) end
end)

-- The window's pet list: the pets outside the circle, then "unload"; the
-- slot of each pet row is kept for the attributes and the load.
function PetCircleRows()
    local rows = {}
    circlePick.slots = {}
    for slot = 0, GetPetMaxNumber() - 1 do
        local name = GetPetNameAt(slot)
        if name then
            rows[#rows + 1] = name
            circlePick.slots[#circlePick.slots + 1] = slot
        end
    end
    rows[#rows + 1] = "卸载"
    return rows
end

screen.UpdatePetCircleDlg = function()
    Keep("UpdatePetCircleDlg")
    Set("petcircle.info", GetPetCircleInfo() or "法阵未激活")
    local value, attr, bonus = GetPetCircleHasCenterPet()
    Set("petcircle.centre", value and ("法阵值 " .. S(value) .. "  " .. S(attr) .. " +" .. S(bonus)) or "没有阵眼宠物")
    -- The results offered (empty while none is): a new set is picked anew.
    for i = 0, 1 do
        local a, av, aq = ShowPetCircleAttr(i)
        Win_SetText(page .. ".petcircle.result" .. i, a ~= "" and (S(a) .. " " .. S(av) .. " " .. S(aq)) or "")
        Win_ShowWidget(page .. ".petcircle.result" .. i, a ~= "")
        Win_ShowWidget(page .. ".petcircle.resultmark" .. i, false)
    end
    circlePick.result = nil
    -- The pets' bonus attributes against the circle's limit, and the blessing's time.
    local count, limit, time = SendAttrNumAndTime()
    Set("petcircle.attrs", "加持属性 " .. S(count) .. "/" .. S(limit) .. "  时间 " .. S(time))
    local rows = #PetCircleRows()
    Win_SetValue(page .. ".petcircle.list", rows, 32)
    if circlePick.row ~= nil and circlePick.row >= rows then circlePick.row = nil end
    ShowCirclePick()
    UiShowOnTop(page .. ".petcircle", true)
end

-- Another player's circle: beside its holes, each loaded hole's pet with
-- its bonus attributes and divine attribute.
local others = Panel("otherscircle", 262, 90, 560, 260, "他人法阵", {
    info = Label(16, 160, 380, 16),
    centre = Label(16, 180, 380, 16),
})
for h = 0, 4 do
    others["hole" .. h] = Hole(kHolePlaces[h + 1][1], kHolePlaces[h + 1][2], kCircleFirst + 5 + h)
    others["pet" .. h] = Label(250, 34 + h * 36, 300, 34)
end
local function OthersHoleText(h)
    local t = GetOthersPetAttr(h, 0)
    if t == nil then return "" end
    local text = ""
    for k = 0, 5 do
        local b = t[k]
        if b ~= nil then text = text .. S(b.Attr) .. " " .. S(b.value) .. " " .. S(b.Quality) .. "  " end
    end
    if text == "" then text = "没有加持属性" end
    return kHoleNames[h] .. ": " .. text .. "\n    " .. DivineLine(OthersShenweiAttr(h))
end
screen.UpdateOthersPetCircleDlg = function()
    Keep("UpdateOthersPetCircleDlg")
    Set("otherscircle.info", GetOthersPetCircleInfo() or "")
    local value, attr, bonus = GetOthersPetCircleHasCenterPet()
    Set("otherscircle.centre", value and ("法阵值 " .. S(value) .. "  " .. S(attr) .. " +" .. S(bonus)) or "")
    for h = 0, 4 do Set("otherscircle.pet" .. h, OthersHoleText(h)) end
    UiShowOnTop(page .. ".otherscircle", true)
end

-- ---- the wake list ----
-- Each offer: the pet's picture, its name and the price to wake it, and its
-- 唤醒; five offers a row.
local wake = Panel("wakelist", 262, 110, 470, 222, "唤醒宠物", {})
for i = 0, 9 do
    local x, y = 16 + (i % 5) * 90, 36 + math.floor(i / 5) * 70
    wake["s" .. i] = Slot(x, y, 29, i)
    wake["n" .. i] = Label(x + 40, y, 48, 16)
    wake["p" .. i] = Label(x + 40, y + 18, 48, 16)
    wake["w" .. i] = Button(x, y + 40, 84, "唤醒", function() WakePet(i) end)
    wake["w" .. i].rect[4] = 22
end
local function RefreshWakeList()
    for i = 0, 9 do
        local name, price = GetPetItemInfo(i)
        local shown = name ~= nil and name ~= ""
        Set("wakelist.n" .. i, shown and name or "")
        Set("wakelist.p" .. i, shown and ("价 " .. S(price)) or "")
        Win_ShowWidget(page .. ".wakelist.w" .. i, shown)
    end
end
-- A new list (0, count) or an offer taken (1, left): shown while offers remain.
screen.OnArousalOffers = function(...)
    Keep("OnArousalOffers", ...)
    local _, count = ...
    RefreshWakeList()
    UiShowOnTop(page .. ".wakelist", (tonumber(count) or 0) > 0)
end

-- ---- the arousal dialog ----
local arousal = Panel("arousal", 262, 110, 300, 140, "宠物觉醒", {
    item = Slot(16, 40, 42, 0),
    chances = Label(60, 44, 230, 32),
})
arousal.ok = Button(16, 106, 64, "升级", function() SendArousalPkg() end)
arousal.clear = Button(86, 106, 64, "清空", function() ClearArousalPack() end)
screen.OnArousalSlots = function(...)
    Keep("OnArousalSlots", ...)
    local open = ...
    UiShowOnTop(page .. ".arousal", tonumber(open) ~= 0)
end
screen.OnArousalResult = function(...)
    Keep("OnArousalResult", ...)
    local ok, fail, third = ...
    Set("arousal.chances", "成功 " .. S(ok) .. "%  失败 " .. S(fail) .. "%  " .. S(third))
end

-- ---- foster PVP ----
local foster = Panel("foster", 200, 60, 560, 400, "培养", {
    pwd = UiPassword(Edit(16, 36)), newpwd = UiPassword(Edit(146, 36)), confirm = UiPassword(Edit(276, 36)),
    state = Label(16, 64, 520, 16),
    attrs = Label(16, 84, 520, 200),
    cost = Label(16, 290, 520, 40),
})
foster.unlock = Button(16, 366, 64, "解锁", function() CheckFosterPwd(page .. ".foster.pwd") end)
foster.modify = Button(86, 366, 64, "改密码", function()
    ModifyFosterPwd(page .. ".foster.pwd", page .. ".foster.newpwd", page .. ".foster.confirm")
end)
foster.grow = Button(156, 366, 64, "培养", function() StartFosterPVP(1, 1) end)
foster.save = Button(226, 366, 64, "保存", function() SaveFosterPVP() end)
foster.cancel = Button(296, 366, 64, "取消", function() CancelFosterPVP() end)
foster.lock = Button(366, 366, 64, "锁定", function() LockFosterPVP() end)
-- Asks the server for the state again; a player who forgot the password
-- (one is set, the dialog still locked) reports it.
foster.refresh = Button(406, 34, 64, "刷新", function() ReqNewPVPStat() end)
foster.forget = Button(476, 34, 70, "忘记密码", function() ForgetFosterPwd() end)
local kFosterKeys = { "HPPoint1", "SPPoint1", "AtkPoint1", "MatkPoint1", "HPPoint2", "HurtAbsorbPoint2",
    "MagicHurtAbsorbPoint2", "FirmPoint2", "CalmPoint2", "HPPoint3", "HurtAbsorbPoint3", "MagicHurtAbsorbPoint3",
    "AtkPoint3", "MatkPoint3" }
screen.UpdateFosterDlg = function()
    Keep("UpdateFosterDlg")
    local a = GetNewPVPAttr()
    Set("foster.state", "密码 " .. S(a.HasPwd) .. "  解锁 " .. S(a.UnLock) .. "  上限 " .. S(a.MaxAttr) ..
        "  周期 " .. S(a.GrowPeriod))
    local text = ""
    for i, k in ipairs(kFosterKeys) do
        text = text .. k .. " " .. S(a[k]) .. " (" .. S(a[k .. "chg"]) .. ")" .. (i % 2 == 0 and "\n" or "    ")
    end
    Set("foster.attrs", text)
    local d = GetNewPVPAttrDesc()
    Set("foster.cost", S(d.needmoney1) .. " " .. S(d.needitemname) .. "x" .. S(d.needitemnum1))
    Win_ShowWidget(page .. ".foster.forget", tonumber(a.HasPwd) == 1 and tonumber(a.UnLock) == 0)
    UiShowOnTop(page .. ".foster", true)
end
-- Opened by the game: it comes above the windows the player left open.
screen.OpenFosterdlg = function()
    Keep("OpenFosterdlg")
    screen.UpdateFosterDlg()
    Win_BringToTop(page .. ".foster")
end

-- ---- the butler's time on the pet page ----
screen.children.pet.children.butler = Label(16, 320, 348, 16)
screen.OnPetButlerTimer = function(...)
    Keep("OnPetButlerTimer", ...)
    local tip = GetTooltip(175, 0, 0, 0, 0, 0)
    Set("pet.butler", tip and tip.name or "")
end

-- ---- the pet's look on the pet page ----
-- 换形 changes the look of the pet that is out; only a species whose
-- growth record allows it offers it. It stands in the bottom row left of
-- 关闭, clear of it and of the page's lines: widgets that overlap take each
-- other's clicks, whichever was focused last.
local sprite = Button(190, 336, 60, "换形", function() PetChangeSprite() end)
sprite.visible = 0
screen.children.pet.children.sprite = sprite
local refreshPetPage = RefreshPetPage
function RefreshPetPage()
    refreshPetPage()
    Win_ShowWidget(page .. ".pet.sprite", CanPetSpriteBeChanged() == true)
end
