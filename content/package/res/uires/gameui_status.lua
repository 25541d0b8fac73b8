-- Status and collections on the world page, loaded after gameui.lua: the
-- state bar (two rows of eight icons the game draws, with scroll buttons
-- that show while there is more above or below), the player's own and the
-- target's special states, the title window with the away switch (opened
-- by its button of the bottom-right rows), and the
-- ancient-card album. Nothing shows on the town page until a state, a
-- title or a card arrives.
local page = "UI.gameui"
local screen = UI.children.gameui
local children = screen.children
local kCustomStyle = 33554432 -- 0x2000000: the game draws the picture

local function Keep(name, ...)
    GameUiLast[name] = { n = select("#", ...), ... }
end

local Label, Button = UiLabel, UiSmallButton

local function Icon(x, y, kind, index)
    return { type = "WIDGET", rect = { x, y, 32, 32 }, style = kCustomStyle, custombuffer = kind, dragindex = index }
end

local function Panel(name, x, y, w, h, title, kids) return UiHiddenPanel(page, name, x, y, w, h, title, kids) end

local function Set(path, text) Win_SetText(page .. "." .. path, text or "") end

-- ---- the state bar and the special states ----
local bar = { type = "WIDGET", rect = { 330, 4, 300, 72 }, children = {} }
-- The hover tip of a state icon: its name, description and time left, as
-- the game writes it (visible icon 0..15, the second row from 8).
StateTipLast = nil
local function StateTip(icon, index)
    icon.OnMouseIn = function()
        local tip = GetExceptTip(index)
        StateTipLast = tip
        if tip == "" then return end
        Win_SetValue(page .. ".statetip.text", 0, 32)
        Win_SetText(page .. ".statetip.text", tip, 405, 4293980400)
        Win_ShowWidget(page .. ".statetip", true)
    end
    icon.OnMouseOut = function() Win_ShowWidget(page .. ".statetip", false) end
    return icon
end
for i = 0, 7 do
    bar.children["a" .. i] = StateTip(Icon(4 + i * 34, 2, 22, i), i)
    bar.children["b" .. i] = StateTip(Icon(4 + i * 34, 38, 23, i), 8 + i)
end
children.statetip = {
    -- Above the boxes of the page, as the item tips are.
    type = "WIDGET", rect = { 330, 80, 280, 110 }, visible = 0, drawflag = 3, initlayer = 20000,
    bkcolor = { 8, 12, 24, 235 }, edgecolor = { 225, 200, 155, 255 },
    children = { text = { type = "TEXTLIST", rect = { 6, 6, 268, 98 }, textsize = 12, textstyle = 4, maxline = 20,
                          rowspace = 2, richmode = 31, drawcolor = { 240, 240, 240, 255 } } },
}
bar.children.up = Button(280, 2, 18, "↑", function() ClickExceptList(-1) end)
bar.children.down = Button(280, 48, 18, "↓", function() ClickExceptList(1) end)
bar.children.up.visible = 0
bar.children.down.visible = 0
children.statebar = bar
local specials = { type = "WIDGET", rect = { 640, 4, 210, 36 }, children = {} }
for i = 0, 5 do specials.children["t" .. i] = Icon(i * 34, 2, 29, i) end
children.targetstates = specials
children.ownstates = { type = "WIDGET", rect = { 330, 78, 70, 36 },
                       children = { s0 = Icon(0, 2, 30, 0), s1 = Icon(34, 2, 30, 1) } }

-- UI event 174: (0, x) more icons below, (1, x) more above.
screen.OnStateIconMore = function(below, on)
    Keep("OnStateIconMore", below, on)
    Win_ShowWidget(page .. ".statebar." .. (tonumber(below) == 0 and "down" or "up"), tonumber(on) ~= 0)
end
-- UI event 105: an own special state's icon comes (entry, 1) or goes (entry, 0).
screen.OnStateIcon = function(entry, shown)
    Keep("OnStateIcon", entry, shown)
end

-- ---- titles and the away switch ----
local titleList = { selector = 0, pos = 1 }
children.titles = Panel("titles", 300, 140, 320, 260, "称号", {
    kind = Label(10, 34, 300, 16, { 254, 217, 0, 255 }),
    list = Label(10, 54, 300, 120),
    away = Label(10, 178, 110, 16),
    -- The away text the automatic answers say (63 bytes), kept by 离开.
    awaytext = {
        type = "EDIT", rect = { 124, 176, 186, 20 }, textsize = 12, textstyle = 4, maxchar = 63, drawflag = 3,
        bkcolor = { 8, 12, 24, 255 }, edgecolor = { 110, 96, 70, 255 }, drawcolor = { 240, 240, 240, 255 },
    },
})
local tc = children.titles.children
local kinds = { { "任务", 2, 0 }, { "荣誉", 5, 1 }, { "属性", 8, 2 } }
for i, k in ipairs(kinds) do
    tc["show" .. i] = Button(10 + (i - 1) * 50, 200, 46, k[1], function()
        titleList.selector = k[3]
        titleList.index = k[2]
        TitlesRefresh()
    end)
end
tc.use = Button(162, 200, 46, "使用", function() SetPlayerTitle(titleList.index or 2, titleList.pos) end)
tc.hide = Button(214, 200, 46, "隐藏", function() SetPlayerTitle(9) end)
tc.del = Button(10, 228, 46, "删除", function()
    if titleList.selector == 1 then DelPlayerHonorTitle(titleList.pos) else DelPlayerTaskTitle(titleList.pos) end
end)
-- The state line says the game's own status: the player's 离开 and 在线,
-- and the game's turn when he idles long or comes back (UI event 182).
local function AwayRefresh()
    Set("titles.away", GetOnlineStatus() == 0 and "状态: 在线" or "状态: 离开")
end
tc.awayon = Button(62, 228, 86, "离开", function()
    SetGameVar("szinfo", UiText(page .. ".titles.awaytext"))
    SetOnlineStatus(2)
    AwayRefresh()
end)
tc.awayoff = Button(152, 228, 50, "在线", function()
    SetOnlineStatus(0)
    AwayRefresh()
end)
UiAfterEvent(screen, "OnAwayStatus", function() AwayRefresh() end)

function TitlesRefresh()
    Win_SetText(page .. ".titles.awaytext", GetGameVar("szinfo") or "")
    AwayRefresh()
    local index, pos, count, names, times = GetPlayerTitle(titleList.selector)
    titleList.pos = 1
    Set("titles.kind", "当前称号类别: " .. tostring(index) .. "  位置: " .. tostring(pos))
    local text = ""
    for i = 1, count do
        text = text .. i .. ". " .. (names[i] or "") .. (times and ("  " .. (times[i] or "")) or "") .. "\n"
    end
    Set("titles.list", text)
end

-- The title window's button, above the family's in the bottom-right rows.
local Opener = UiOpenerBar(children, "titlebar", { 796, 676, 57, 28 }, page, UiFlatButton)
Opener(0, "称号", "titles", function() TitlesRefresh() end)

-- UI event 94: the titles changed.
screen.OnTitles = function()
    Keep("OnTitles")
    TitlesRefresh()
end

-- ---- the ancient-card album ----
children.cards = Panel("cards", 300, 140, 360, 280, "上古卡册", {
    suits = Label(10, 34, 340, 80),
    album = Label(10, 118, 340, 120),
})
local cc = children.cards.children
cc.advance = Button(10, 250, 56, "升阶", function() CppAncientCardAdvanced(0) end)
cc.star = Button(70, 250, 56, "升星", function() CppAncientCardAddStar(0) end)
cc.recycle = Button(130, 250, 56, "回收", function() CppAncientCardRecyle(0) end)

AncientCardRefreshes = 0
-- The album's refresh after every change the server sends.
function screen.UpdateAncientCardDlg()
    AncientCardRefreshes = AncientCardRefreshes + 1
    local suits = GetAncientSuitInfo()
    local text = ""
    for i = 0, (suits.SuitCount or 0) - 1 do
        local s = suits[i]
        text = text .. (s.Act and "[激活] " or "") .. s.Name .. "  " .. s.Attr1Name .. " " .. tostring(s.Attr1Val) .. "\n"
    end
    Set("cards.suits", text)
    local album = ""
    for slot = 0, 11 do
        local c = GetAncientCardInfo(slot)
        if c then
            album = album .. slot .. ": " .. c.CardName .. " " .. c.CardLevel .. "阶 " .. c.AttrName .. c.AttrVal ..
                        (c.IsNew and " 新" or "") .. "\n"
        end
    end
    Set("cards.album", album)
    Win_ShowWidget(page .. ".cards", true)
end
