-- The small server-driven events on the world page, loaded after gameui.lua:
-- the activity gift codes, divination, the beat-the-boss dialog and the
-- gamble bulb. Each box stays hidden until its event arrives; the game calls
-- the boss and bulb functions by their global names.
local page = "UI.gameui"
local screen = UI.children.gameui
local children = screen.children

local Label, Button = UiLabel, UiSmallButton
local function Panel(name, x, y, w, h, title, kids) return UiHiddenPanel(page, name, x, y, w, h, title, kids) end
local function Set(path, text) Win_SetText(page .. "." .. path, text or "") end
local function Open(name)
    UiShowOnTop(page .. "." .. name, true)
end

-- ---- gift codes: an activity a row with its number of codes, beside it
-- the activity's title and the chosen activity's codes (two lists the game
-- draws: kinds 137 and 138), and the button that copies the chosen
-- activity's first code ----
local kGiftRows = 5
local function GiftList(x, w, kind)
    return {
        type = "LISTBOX", rect = { x, 34, w, kGiftRows * 22 }, extendstyle = 0x12, itemheight = 22, itemnum = 0,
        textsize = 12, dragtype = kind, drawflag = 3, bkcolor = { 16, 20, 32, 255 }, edgecolor = { 70, 80, 110, 255 },
    }
end
local giftKids = {
    chosen = Label(10, 36 + kGiftRows * 22, 280, 16, { 254, 217, 0, 255 }),
    titles = GiftList(214, 70, 137),
    codes = GiftList(288, 64, 138),
}
local giftChosen = 0
local function ShowChosenCodes() Win_SetValue(page .. ".giftcodes.codes", GetCDKEYNumByID(giftChosen), 32) end
for i = 1, kGiftRows do
    giftKids["row" .. i] = Button(10, 34 + (i - 1) * 22, 200, "", function()
        giftChosen = GetActIDByIndex(i - 1)
        SetSelActID(giftChosen)
        Set("giftcodes.chosen", "活动 " .. giftChosen .. "：" .. GetCDKEYNumByID(giftChosen) .. " 个激活码")
        ShowChosenCodes()
    end)
    giftKids["row" .. i].rect[4] = 20 -- the rows lie 22 apart
end
giftKids.copy = Button(10, 64 + kGiftRows * 22, 96, "复制激活码", function() CopyCDKEY(giftChosen, 0) end)
children.giftcodes = Panel("giftcodes", 60, 120, 360, 230, "活动激活码", giftKids)
children.giftcodes.bkcolor = { 24, 32, 48, 255 }  -- solid: the codes read the same over any town

local function FillGiftCodes()
    local n = GetValidActNum()
    Win_SetValue(page .. ".giftcodes.titles", n, 32)
    ShowChosenCodes()
    for i = 1, kGiftRows do
        local path = page .. ".giftcodes.row" .. i
        Win_ShowWidget(path, i <= n)
        if i <= n then
            local id = GetActIDByIndex(i - 1)
            Win_SetText(path, "活动 " .. id .. "（" .. GetCDKEYNumByID(id) .. "）")
        end
    end
    Set("giftcodes.chosen", n > kGiftRows and ("共 " .. n .. " 个活动") or "")
end
-- UI event 101: the list of codes arrived.
UiAfterEvent(screen, "OnGiftCodes", function()
    FillGiftCodes()
    Open("giftcodes")
end)

-- ---- divination: the server opens the dialog; its button asks, the
-- result names a record of the fortune table ----
children.divine = Panel("divine", 680, 120, 300, 170, "占卜", {
    luck = Label(10, 40, 280, 16, { 254, 217, 0, 255 }),
    text = Label(10, 62, 280, 60),
    ask = Button(10, 136, 96, "开始占卜", function() BeginDivine() end),
})
screen.OnShowDivinedlg = function(kind)
    UiKeep("OnShowDivinedlg", kind)
    Set("divine.luck", "")
    Set("divine.text", "")
    Open("divine")
end
screen.SetDivineRes = function(result, kind)
    UiKeep("SetDivineRes", result, kind)
    local r = GetDivineResult(result)
    Set("divine.luck", "运势：" .. tostring(r.lucky))
    Set("divine.text", r.luckyinfo)
end

-- ---- beat the boss: its state from the server, and the player's choices ----
children.boss = Panel("boss", 60, 380, 300, 190, "全民打boss", {
    state = Label(10, 36, 280, 36),
    diamondsname = Label(10, 80, 36, 16),
    -- The diamond balance in big digits of the picture font, as wide as
    -- the number (at most eight digits before the field beside it).
    diamonds = { type = "PICLABEL", rect = { 46, 72, 12, 24 }, textsize = 24, style = 0x1800, maxwidth = 96,
                 fontpic = "res/uires/common/numfont.gsa", enable = 0 },
    begin = Button(10, 100, 64, "开始", function() BeginBeatBoss() end),
    again = Button(80, 100, 64, "再来", function() ReBeatBoss() end),
    go = Button(150, 100, 64, "继续", function() ContinueBeatBoss() end),
    leave = Button(220, 100, 64, "离开", function() ExitBeatBoss() end),
    open = Label(10, 132, 200, 16),
    -- The entry choices send the number typed beside the diamonds (an
    -- int32 of the request); nothing goes while none is typed.
    value = UiNumber(FamilyUiKit.Edit(150, 74, 70)),
})
children.boss.children.value.maxchar = 10
for kind = 1, 2 do
    children.boss.children["entry" .. kind] = Button(10 + (kind - 1) * 100, 152, 96, kind == 1 and "入口一" or "入口二",
        function()
            local value = UiTypedNumber(page .. ".boss.value")
            if value then BeatBossConfirm(kind, value) end
        end)
end
function showbossdlg()
    UiKeep("showbossdlg")
    Set("boss.diamondsname", "钻石：")
    Set("boss.diamonds", tostring(GetDiamond()))
    UpOTime()
    Open("boss")
end
function UpdateFistBossDlg(stage, a, b, c, flag)
    UiKeep("UpdateFistBossDlg", stage, a, b, c, flag)
    Set("boss.state", string.format("第%d关  %d / %d / %d  %d", stage, a, b, c, flag))
    Set("boss.diamonds", tostring(GetDiamond()))
end
function on_update_open_time(text)
    UiKeep("on_update_open_time", text)
    Set("boss.open", text)
end

-- ---- the gamble bulb: four choices, confirmed or refreshed ----
local bulbKids = {
    state = Label(10, 36, 280, 16),
    confirm = Button(10, 130, 64, "确定", function() GambleBulbConfirm() end),
    refresh = Button(80, 130, 64, "刷新", function() GambleBulbRefresh() end),
}
for i = 0, 3 do
    bulbKids["c" .. i] = Button(10 + i * 70, 64, 64, tostring(i + 1), function()
        GambleBulbChoose(i, i + 1)
        Set("bulb.state", "已选 " .. (i + 1))
    end)
end
children.bulb = Panel("bulb", 680, 300, 300, 190, "赌灯泡", bulbKids)
function on_show_bulb_dlg(value, a, b, c, d, e)
    UiKeep("on_show_bulb_dlg", value, a, b, c, d, e)
    Set("bulb.state", string.format("%d: %d %d %d %d %d", value, a, b, c, d, e))
    Open("bulb")
end
function update_gamble_bulb_dlg(index, flag, value)
    UiKeep("update_gamble_bulb_dlg", index, flag, value)
    Set("bulb.state", string.format("%d %d %d", index, flag, value))
end

-- ---- the account's arrears (UI event 99) ----
-- The server says the account owes (NPC state 9): going on in the game pays
-- it (choice 0), the player pays on the account's pay page and goes back
-- to the character page (充值, choice 1), or goes back without (choice 2).
-- The row above them opens one of the pay pages by the way of paying and
-- stays in the game (choices 3 to 7). Pay pages open in the desktop's browser.
local owe = {
    text = Label(16, 40, 368, 52),
    ways = Label(16, 100, 368, 18),
}
children.owe = Panel("owe", 312, 230, 400, 210, "帐户欠费", owe)
owe.text.caption = "您的帐户已经欠费。继续游戏将补扣所欠的费用，\n也可以充值或返回角色选择。"
owe.text.textstyle = 0
owe.ways.caption = "充值方式"
for i, way in ipairs({ { 3, "点卡" }, { 4, "网银" }, { 5, "手机" }, { 6, "帐户" }, { 7, "代理" } }) do
    owe["way" .. way[1]] = Button(16 + (i - 1) * 74, 122, 70, way[2], function() EndOweOpt(way[1]) end)
end
owe.pay = Button(16, 170, 96, "继续游戏", function()
    Win_ShowWidget(page .. ".owe", false)
    EndOweOpt(0)
end)
owe.charge = Button(118, 170, 60, "充值", function()
    Win_ShowWidget(page .. ".owe", false)
    EndOweOpt(1)
end)
owe.leave = Button(184, 170, 110, "返回角色选择", function()
    Win_ShowWidget(page .. ".owe", false)
    EndOweOpt(2)
end)
children.owe.bkcolor = { 24, 32, 48, 255 }
UiAfterEvent(screen, "OnNpcState9", function(open)
    if tonumber(open) == 1 then Open("owe") end
end)
