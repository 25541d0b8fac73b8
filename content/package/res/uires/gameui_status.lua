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

-- UI event 208: the server's countdown on the player runs (1, its value)
-- or ran out (0, 0); while it runs a line under the map's box says so.
children.countdown = Label(864, 252, 156, 16, { 254, 217, 0, 255 })
UiAfterEvent(screen, "OnPlayerCountdown", function(running, value)
    Set("countdown", tonumber(running) == 1 and ("倒计时进行中 (" .. tostring(value) .. ")") or "")
end)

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
-- The window lists one kind of titles (任务, 荣誉 or 属性) a page of rows at
-- a time; a click on a row chooses it, and 使用 and 删除 act on that row.
-- Beside the list, the chosen title's text: an attribute title's lines and
-- description, or an honour title's expiry.
local kTitleRows = 6
local titleList = { selector = 0, index = 2, first = 0, chosen = 0 }
TitleChosenText = ""
children.titles = Panel("titles", 300, 140, 500, 260, "称号", {
    kind = Label(10, 34, 300, 16, { 254, 217, 0, 255 }),
    info = UiRichText(310, 34, 180, 156),
    away = Label(10, 178, 110, 16),
    -- The away text the automatic answers say (63 bytes), kept by 离开.
    awaytext = {
        type = "EDIT", rect = { 124, 176, 186, 20 }, textsize = 12, textstyle = 4, maxchar = 63, drawflag = 3,
        bkcolor = { 8, 12, 24, 255 }, edgecolor = { 110, 96, 70, 255 }, drawcolor = { 240, 240, 240, 255 },
    },
})
-- Solid: its picture is checked, and the world moving behind shows none.
children.titles.bkcolor = { 24, 32, 48, 255 }
local tc = children.titles.children
for i = 0, kTitleRows - 1 do
    local row = Label(10, 54 + i * 20, 260, 18)
    row.type = "BUTTON"
    row.OnClick = function()
        local pos = titleList.first + i + 1
        if pos <= (select(3, GetPlayerTitle(titleList.selector)) or 0) then
            titleList.chosen = pos
            TitlesRefresh()
        end
    end
    tc["row" .. i] = row
end
local function TurnTitles(step) return function()
    local first = titleList.first + step * kTitleRows
    if first >= 0 and first < (select(3, GetPlayerTitle(titleList.selector)) or 0) then titleList.first = first end
    TitlesRefresh()
end end
tc.up = UiFlatButton(274, 54, 24, "↑", TurnTitles(-1))
tc.down = UiFlatButton(274, 150, 24, "↓", TurnTitles(1))
local kinds = { { "任务", 2, 0 }, { "荣誉", 5, 1 }, { "属性", 8, 2 } }
for i, k in ipairs(kinds) do
    tc["show" .. i] = Button(10 + (i - 1) * 50, 200, 46, k[1], function()
        titleList.selector = k[3]
        titleList.index = k[2]
        titleList.first, titleList.chosen = 0, 0
        TitlesRefresh()
    end)
end
tc.use = Button(162, 200, 46, "使用", function()
    if titleList.chosen > 0 then SetPlayerTitle(titleList.index, titleList.chosen) end
end)
tc.hide = Button(214, 200, 46, "隐藏", function() SetPlayerTitle(9) end)
-- Task and honour titles may be thrown away; an attribute title has no
-- request that deletes it.
tc.del = Button(10, 228, 46, "删除", function()
    if titleList.chosen <= 0 then return end
    if titleList.selector == 1 then
        DelPlayerHonorTitle(titleList.chosen)
    elseif titleList.selector == 0 then
        DelPlayerTaskTitle(titleList.chosen)
    end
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

-- The chosen title's text: for an attribute title its lines, description
-- and expiry as the game writes them; for an honour title its expiry.
local function ChosenTitleText(names, times)
    local pos = titleList.chosen
    if pos <= 0 then return "" end
    local text = (names and names[pos] or "") .. "\n"
    if titleList.selector == 2 then
        local nature = GetNatureTitleInfo(pos - 1) or {}
        text = text .. tostring(nature.natureability or "") .. "\n" .. tostring(nature.naturedesc or "") .. "\n" ..
                   tostring(nature.naturetime or "")
    elseif times then
        text = text .. tostring(times[pos] or "")
    end
    return text
end

function TitlesRefresh()
    Win_SetText(page .. ".titles.awaytext", GetGameVar("szinfo") or "")
    AwayRefresh()
    local index, pos, count, names, times = GetPlayerTitle(titleList.selector)
    count = count or 0
    if titleList.chosen > count then titleList.chosen = 0 end
    if titleList.first >= count then titleList.first = 0 end
    Set("titles.kind", "当前称号类别: " .. tostring(index) .. "  位置: " .. tostring(pos))
    for i = 0, kTitleRows - 1 do
        local k = titleList.first + i + 1
        local text = ""
        if k <= count then text = (k == titleList.chosen and "> " or "") .. k .. ". " .. ((names and names[k]) or "") end
        Set("titles.row" .. i, text)
    end
    Win_ShowWidget(page .. ".titles.del", titleList.selector ~= 2)
    TitleChosenText = ChosenTitleText(names, times)
    UiSetRichText(page .. ".titles.info", TitleChosenText)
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
-- Twelve album slots, six to a column; a click chooses a slot and 升阶,
-- 升星 and 回收 act on the card in it.
local kAlbumSlots = 12
local albumChosen = -1
local ShowAlbum
children.cards = Panel("cards", 300, 140, 360, 280, "上古卡册", {
    suits = Label(10, 34, 340, 80),
})
children.cards.bkcolor = { 24, 32, 48, 255 }
local cc = children.cards.children
for slot = 0, kAlbumSlots - 1 do
    local row = Label(10 + math.floor(slot / 6) * 172, 118 + (slot % 6) * 20, 166, 18)
    row.type = "BUTTON"
    row.OnClick = function()
        if GetAncientCardInfo(slot) then
            albumChosen = slot
            ShowAlbum()
        end
    end
    cc["slot" .. slot] = row
end
local function OnChosenCard(fn) return function()
    if albumChosen >= 0 then fn(albumChosen) end
end end
cc.advance = Button(10, 250, 56, "升阶", OnChosenCard(CppAncientCardAdvanced))
cc.star = Button(70, 250, 56, "升星", OnChosenCard(CppAncientCardAddStar))
cc.recycle = Button(130, 250, 56, "回收", OnChosenCard(CppAncientCardRecyle))

ShowAlbum = function()
    local suits = GetAncientSuitInfo()
    local text = ""
    for i = 0, (suits.SuitCount or 0) - 1 do
        local s = suits[i]
        text = text .. (s.Act and "[激活] " or "") .. s.Name .. "  " .. s.Attr1Name .. " " .. tostring(s.Attr1Val) .. "\n"
    end
    Set("cards.suits", text)
    if albumChosen >= 0 and not GetAncientCardInfo(albumChosen) then albumChosen = -1 end
    for slot = 0, kAlbumSlots - 1 do
        local c = GetAncientCardInfo(slot)
        local row = ""
        if c then
            row = (slot == albumChosen and "> " or "") .. (slot + 1) .. ": " .. c.CardName .. " " .. c.CardLevel .. "阶 " ..
                      c.AttrName .. c.AttrVal .. (c.IsNew and " 新" or "")
        end
        Set("cards.slot" .. slot, row)
    end
    UiShowOnTop(page .. ".cards", true)
end

AncientCardRefreshes = 0
-- The album's refresh after every change the server sends.
function screen.UpdateAncientCardDlg()
    AncientCardRefreshes = AncientCardRefreshes + 1
    ShowAlbum()
end
