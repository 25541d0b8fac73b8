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
local kHolePlaces = { { 130, 70 }, { 70, 40 }, { 190, 40 }, { 70, 110 }, { 190, 110 } }
local circle = Panel("petcircle", 262, 90, 420, 330, "宠物法阵", {
    info = Label(16, 160, 250, 16),
    centre = Label(16, 180, 250, 16),
    results = Label(16, 200, 250, 34),
    attrs = Label(16, 238, 250, 16),
    -- The pet list the game draws (rows of kind 196: the pets that may be
    -- loaded, then the unload row).
    list = {
        type = "LISTBOX", rect = { 280, 34, 130, 180 }, extendstyle = 0x12, itemheight = 18, itemnum = 0,
        textsize = 12, dragtype = 196, drawflag = 3, bkcolor = { 16, 20, 32, 255 }, edgecolor = { 70, 80, 110, 255 },
    },
})
for h = 0, 4 do circle["hole" .. h] = Hole(kHolePlaces[h + 1][1], kHolePlaces[h + 1][2], kCircleFirst + h) end
circle.query = Button(16, 296, 64, "刷新", function() UpdateGameUIInfo() end)
circle.bless = Button(86, 296, 64, "加持", function() PreJIACHIPetCircle() end)
circle.choose = Button(156, 296, 64, "选择", function() ChoosePetCircleAttr(0) end)
circle.load = Button(226, 296, 64, "装载", function() LoadPetCircle(1, 0) end)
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

-- The window's pet list: the pets outside the circle, then "unload".
function PetCircleRows()
    local rows = {}
    for slot = 0, GetPetMaxNumber() - 1 do
        local name = GetPetNameAt(slot)
        if name then rows[#rows + 1] = name end
    end
    rows[#rows + 1] = "卸载"
    return rows
end

screen.UpdatePetCircleDlg = function()
    Keep("UpdatePetCircleDlg")
    Set("petcircle.info", GetPetCircleInfo() or "法阵未激活")
    local value, attr, bonus = GetPetCircleHasCenterPet()
    Set("petcircle.centre", value and ("法阵值 " .. S(value) .. "  " .. S(attr) .. " +" .. S(bonus)) or "没有阵眼宠物")
    local a, av, aq = ShowPetCircleAttr(0)
    local b, bv, bq = ShowPetCircleAttr(1)
    Set("petcircle.results", S(a) .. " " .. S(av) .. " " .. S(aq) .. "\n" .. S(b) .. " " .. S(bv) .. " " .. S(bq))
    -- The pets' bonus attributes against the circle's limit, and the blessing's time.
    local count, limit, time = SendAttrNumAndTime()
    Set("petcircle.attrs", "加持属性 " .. S(count) .. "/" .. S(limit) .. "  时间 " .. S(time))
    Win_SetValue(page .. ".petcircle.list", #PetCircleRows(), 32)
    UiShowOnTop(page .. ".petcircle", true)
end

local others = Panel("otherscircle", 262, 90, 420, 260, "他人法阵", {
    info = Label(16, 160, 380, 16),
    centre = Label(16, 180, 380, 16),
})
for h = 0, 4 do others["hole" .. h] = Hole(kHolePlaces[h + 1][1], kHolePlaces[h + 1][2], kCircleFirst + 5 + h) end
screen.UpdateOthersPetCircleDlg = function()
    Keep("UpdateOthersPetCircleDlg")
    Set("otherscircle.info", GetOthersPetCircleInfo() or "")
    local value, attr, bonus = GetOthersPetCircleHasCenterPet()
    Set("otherscircle.centre", value and ("法阵值 " .. S(value) .. "  " .. S(attr) .. " +" .. S(bonus)) or "")
    UiShowOnTop(page .. ".otherscircle", true)
end

-- ---- the wake list ----
local wake = Panel("wakelist", 262, 110, 470, 130, "唤醒宠物", {})
for i = 0, 9 do
    wake["s" .. i] = Slot(16 + i * 44, 36, 29, i)
    wake["w" .. i] = Button(16 + i * 44, 76, 40, "唤醒", function() WakePet(i) end)
end
-- A new list (0, count) or an offer taken (1, left): shown while offers remain.
screen.OnArousalOffers = function(...)
    Keep("OnArousalOffers", ...)
    local _, count = ...
    Win_ShowWidget(page .. ".wakelist", (tonumber(count) or 0) > 0)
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
    Win_ShowWidget(page .. ".arousal", tonumber(open) ~= 0)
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
    Win_ShowWidget(page .. ".foster", true)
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
