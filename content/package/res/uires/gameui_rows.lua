-- The world page's game-drawn parts, loaded after gameui.lua: the player's
-- head with the life, mana and experience bars, the carried money and the
-- small map with the map's name and the line's latency under it (shown with
-- the shortcut bar), and the lists whose rows the game
-- draws (each list's kind is its dragtype): the players and teams near by,
-- the team, the chat partners, the tasks, the buddies, the mail and the
-- masters, with the team's member cells and the pet. RowListsRefresh sets
-- each list's row count.
local page = "UI.gameui"
local screen = UI.children.gameui
local children = screen.children
local kCustomDraw = 33554432 -- 0x2000000

local function Custom(x, y, w, h, kind, extra)
    local t = { type = "WIDGET", rect = { x, y, w, h }, style = kCustomDraw, custombuffer = kind }
    for k, v in pairs(extra or {}) do t[k] = v end
    return t
end

-- A bar: a progress bar over the dark track, its coloured picture drawn
-- inside the edge as wide as the value's share of the most (SetBar), and the
-- value's text over both.
local kBarWidth = 172
local function Bar(x, y, picture)
    return {
        type = "PROGRESSBAR", rect = { x, y, kBarWidth, 12 }, clientrect = { 1, 1, kBarWidth - 2, 10 }, drawflag = 3,
        bkcolor = { 44, 40, 40, 255 }, edgecolor = { 20, 20, 20, 255 }, range = { 0, 100 },
        progresscover = "res/uires/bars/" .. picture .. ".gsa",
        children = {
            text = { type = "LABEL", rect = { 0, 0, kBarWidth, 12 }, textsize = 12, textstyle = 4,
                     drawcolor = { 255, 255, 255, 255 } },
        },
    }
end

-- ---- the player's head, bars, money and small map ----
children.selfhead = {
    type = "WIDGET", rect = { 250, 4, 300, 66 }, drawflag = 3, bkcolor = { 8, 12, 24, 200 },
    edgecolor = { 225, 200, 155, 255 }, visible = 0,
    children = {
        head = Custom(4, 4, 52, 52, 40),
        hp = Bar(62, 6, "hp"),
        mp = Bar(62, 21, "mp"),
        exp = Bar(62, 36, "exp"),
        money = Custom(62, 50, 120, 14, 9),
        -- The server's countdown, while one runs.
        countdown = Custom(172, 48, 66, 18, 55),
        -- Strength (attribute 63, the upright bar) and skill power (64, the
        -- lying one), beside life and mana.
        power = Custom(240, 8, 54, 48, 19),
    },
}
children.smallmap = {
    type = "WIDGET", rect = { 864, 4, 156, 156 }, drawflag = 3, bkcolor = { 8, 12, 24, 200 },
    edgecolor = { 225, 200, 155, 255 }, visible = 0,
    children = { view = Custom(3, 3, 150, 150, 0, { buffervalue = { scalelevel = 1, bdrawtips = 1 } }) },
}

-- Under the small map (and under the request button while requests wait):
-- the map's name, then the world, the line and the latency. Clicks go
-- through to the world; the name sorts before the panels, which cover it.
local kMapLinesPoll = 2
children.aboutmap = {
    type = "WIDGET", rect = { 864, 196, 156, 52 }, style = 0x2000, drawflag = 3, bkcolor = { 8, 12, 24, 200 },
    edgecolor = { 225, 200, 155, 255 }, visible = 0,
    children = {
        name = { type = "LABEL", rect = { 6, 2, 144, 16 }, textsize = 12, textstyle = 4, style = 0x2000,
                 drawcolor = { 254, 217, 0, 255 } },
        ping = UiRichText(2, 18, 152, 32),
    },
}
children.aboutmap.children.ping.style = 0x2000
local function MapLinesRefresh()
    Win_SetText(page .. ".aboutmap.name", GetCurMapName())
    UiSetRichText(page .. ".aboutmap.ping", GetPingInfo())
end
-- The latency changes while the player stays: the lines are read again
-- every two seconds while they show.
children.aboutmap.OnTimer = function()
    if not Win_IsVisible(page .. ".aboutmap") then return end
    MapLinesRefresh()
    Win_SetValue(page .. ".aboutmap", kMapLinesPoll, 46)
end
local function MapLinesShow()
    Win_ShowWidget(page .. ".aboutmap", true)
    MapLinesRefresh()
    Win_SetValue(page .. ".aboutmap", kMapLinesPoll, 46)
end
-- A map change keeps the small map shown: the name follows (UI event 96).
UiAfterEvent(screen, "OnWorldEntered", function()
    if Win_IsVisible(page .. ".smallmap") then MapLinesShow() end
end)

local function Percent(a, b)
    if b == nil or b <= 0 then return 0 end
    return math.floor(a * 100 / b)
end

-- The bar shows value of most: an empty or negative most leaves it empty,
-- a value above it fills it. (Experience can pass what the bar's range
-- holds: both are scaled down alike.)
local function SetBar(name, value, most, text)
    local bar = page .. ".selfhead." .. name
    value, most = tonumber(value) or 0, math.max(tonumber(most) or 0, 0)
    while most > 1000000000 do
        value, most = math.floor(value / 2), math.floor(most / 2)
    end
    Win_SetValue(bar, 0, 11)
    Win_SetValue(bar, most, 12)
    Win_SetValue(bar, math.min(math.max(value, 0), most), 10)
    Win_SetText(bar .. ".text", text)
end

function SelfHeadRefresh()
    if GetMainPlayerInfo == nil then return end
    local info = GetMainPlayerInfo()
    SetBar("hp", info.CURHP, info.MAXHP, info.CURHP .. "/" .. info.MAXHP)
    SetBar("mp", info.CURSP, info.MAXSP, info.CURSP .. "/" .. info.MAXSP)
    SetBar("exp", info.EXP, info.EXPUP, "经验 " .. Percent(info.EXP, info.EXPUP) .. "%")
    Win_SetCustomBuffer(page .. ".selfhead.money", { money = GetMoney(), style = 1 })
end
children.selfhead.OnSelfShow = function() SelfHeadRefresh() end
-- A spectator who dragged the view about gets it back on his own figure by a
-- click on his head.
children.selfhead.children.head.OnClick = function() ReturnViewport() end

-- ---- the lists ----
local function List(x, y, w, h, kind, rowHeight)
    return {
        type = "LISTBOX", rect = { x, y, w, h }, extendstyle = 0x12, itemheight = rowHeight or 20, itemnum = 0,
        textsize = 12, dragtype = kind, drawflag = 3, bkcolor = { 16, 20, 32, 255 }, edgecolor = { 70, 80, 110, 255 },
    }
end
local function Caption(x, y, text)
    return { type = "LABEL", rect = { x, y, 200, 16 }, textsize = 12, textstyle = 4, caption = text,
             drawcolor = { 254, 217, 0, 255 } }
end

local lists = {
    -- name, kind, x, y, w, h, row height, caption
    { "near", 150, 8, 44, 240, 92, 18, "附近玩家" },
    { "teams", 152, 8, 156, 190, 60, 16, "附近队伍" },
    { "heads", 153, 204, 156, 44, 130, 26, "" },
    { "team", 180, 8, 236, 190, 60, 18, "队伍" },
    { "marks", 114, 256, 44, 190, 100, 20, "队员" },
    { "partners", 167, 256, 164, 190, 92, 18, "最近聊天" },
    { "tasks", 103, 456, 44, 230, 92, 15, "任务" },
    { "commend", 106, 456, 156, 230, 60, 20, "推荐任务" },
    { "buddies", 107, 456, 236, 240, 100, 20, "好友" },
    { "mail", 110, 8, 316, 404, 60, 22, "邮件" },
    { "masters", 129, 456, 356, 240, 60, 20, "师徒" },
}
local rowChildren = {}
for _, l in ipairs(lists) do
    rowChildren[l[1]] = List(l[3], l[4], l[5], l[6], l[2], l[7])
    if l[8] ~= "" then rowChildren[l[1] .. "_t"] = Caption(l[3], l[4] - 18, l[8]) end
end
-- The task rows lie edge to edge, so six fit: a place, its two tasks, the
-- two separators and a recommended task below them.
rowChildren.tasks.itemmarginv = 0
-- The team's member cells (life bar and head) and the members' heads alone,
-- drawn by the game while the player is in a team; the selected pet's
-- icon and picture.
for i = 0, 2 do
    rowChildren["member" .. i] = Custom(256 + 66 * i, 262, 64, 48, 3, { buffervalue = { index = i } })
    rowChildren["memberhead" .. i] = Custom(256 + 34 * i, 384, 32, 32, 39, { buffervalue = { index = i } })
end
rowChildren.peticon = Custom(362, 384, 32, 32, 15)
rowChildren.pet = Custom(396, 380, 56, 56, 12)
-- 关闭 below the last lists, clear of them.
local rows = UiPanel(40, 80, 704, 480, "列表", rowChildren)
rows.visible = 0
rows.bkcolor = { 24, 32, 48, 255 }
rows.children.close = UiButton(600, 444, "关闭", function() Win_ShowWidget(page .. ".rowlists", false) end)
children.rowlists = rows

local function Count(name, n)
    Win_SetValue(page .. ".rowlists." .. name, n or 0, 32)
end

-- Each list's rows as the game holds them now.
function RowListsRefresh()
    Count("near", UpdateNearPlayers ~= nil and UpdateNearPlayers() or 0)
    Count("teams", UpdateNearTeams ~= nil and UpdateNearTeams() or 0)
    Count("heads", UpdateNearTeams ~= nil and GetTeamBargainMemberNum(0) or 0)
    local team = TeamGetInfo ~= nil and TeamGetInfo().nmember or 0
    Count("team", team)
    Count("marks", team)
    Count("partners", GetLastChatListNum ~= nil and GetLastChatListNum() or 0)
    Count("tasks", TaskGetNumber ~= nil and math.max(TaskGetNumber(1), 1) or 0)
    Count("commend", 5)
    Count("buddies", GetNumGameBuddy ~= nil and GetNumGameBuddy() or 0)
    Count("mail", GetNumMail ~= nil and GetNumMail() or 0)
    Count("masters", GetMPItemCount ~= nil and GetMPItemCount(0) or 0)
end
rows.OnSelfShow = function() RowListsRefresh() end
-- A private line said or received puts its partner first among the recent
-- ones: the open list takes the new count.
UiAfterEvent(screen, "OnPrivateLine", function()
    if Win_IsVisible(page .. ".rowlists") then Count("partners", GetLastChatListNum()) end
end)
-- A team formed or changed while the lists are open shows in them at once.
for _, event in ipairs({ "OnTeamFormed", "OnTeamDismissed" }) do
    UiAfterEvent(screen, event, function() if Win_IsVisible(page .. ".rowlists") then RowListsRefresh() end end)
end

-- The head and the small map come with the shortcut bar when the world is
-- entered (5); the bars follow the player's values whenever they change (0
-- and 1: every attribute list the server sends, a hit's HP among them).
UiAfterEvent(screen, "OnPlayerPanels", function(what)
    local which = tonumber(what)
    if which == 5 then
        Win_ShowWidget(page .. ".selfhead", true)
        Win_ShowWidget(page .. ".smallmap", true)
        MapLinesShow()
        SelfHeadRefresh()
    elseif which == 0 or which == 1 then
        SelfHeadRefresh()
    end
end)

-- ---- the map signs ----
-- Left of the small map, an entry for each of the two signs the player set
-- (UI event 103: n 1 and 2 the signs' marks, 3 and 4 their entries); the
-- pointer over one shows where it lies, a double click goes back to it.
local function SignTip(k)
    UiSetRichText(page .. ".signtip", GetMapLabelTip(k))
    Win_ShowWidget(page .. ".signtip", true)
end
-- Below the target's special states (640, 4, 210 x 36), which would take
-- the entries' pointer and clicks; the tip shows left of them, not over them.
for k = 1, 2 do
    local b = UiFlatButton(800, 44 + (k - 1) * 28, 60, k == 1 and "标记一" or "标记二")
    b.visible = 0
    b.OnDBClick = function() UseMapSign(k) end
    b.OnMouseIn = function() SignTip(k) end
    b.OnMouseOut = function() Win_ShowWidget(page .. ".signtip", false) end
    children["sign" .. k] = b
end
children.signtip = UiRichText(612, 44, 184, 56)
children.signtip.visible = 0
children.signtip.drawflag = 3
children.signtip.bkcolor = { 8, 12, 24, 230 }
children.signtip.edgecolor = { 82, 110, 150, 255 }
UiAfterEvent(screen, "OnMapSignChange", function(n, shown)
    local k = (math.fmod((tonumber(n) or 1) - 1, 2)) + 1
    Win_ShowWidget(page .. ".sign" .. k, tonumber(shown) == 1 and IsMapLabelOpen(k) == 1)
end)

-- ---- leaving a shared ride ----
-- Below the head while the player rides with another, as the passenger
-- (UI event 257) or the driver (258): left of the own special states, as
-- the state bar's icons cover the head's right side and would take its
-- clicks.
local riding = { passenger = false, driver = false }
children.dismount = UiFlatButton(250, 74, 56, "下马", function() ExitHorseStat() end)
children.dismount.visible = 0
local function Ride(role) return function(flag)
    riding[role] = (tonumber(flag) or 0) ~= 0
    Win_ShowWidget(page .. ".dismount", riding.passenger or riding.driver)
end end
UiAfterEvent(screen, "OnRidePassenger", Ride("passenger"))
UiAfterEvent(screen, "OnRideDriver", Ride("driver"))
-- UI event 262: a two-person action with the player in it began (1) or
-- ended (0); while it lasts its way out stands below 下马 (the player menu
-- offers the same only on another player's name).
children.exitact = UiFlatButton(250, 100, 56, "退出动作", function() ExitAvatarActState() end)
children.exitact.visible = 0
UiAfterEvent(screen, "OnSharedRide", function(flag)
    Win_ShowWidget(page .. ".exitact", (tonumber(flag) or 0) ~= 0)
end)
