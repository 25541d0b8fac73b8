-- The arena and battlefield boxes of the world page, loaded after
-- gameui_famwar.lua: the arena list (sortable by each column, enter and
-- watch), the room box (ten slots with their menus, the audience-chat
-- switch, the damage label, start and leave), the battlefield's status bar
-- with enter, leave and the fight's list, and the honour exchange. The room
-- and list boxes tell the game whether they are shown (queries 23 and 24).
local page = "UI.gameui"
local children = UI.children.gameui.children
local kHead = { 254, 217, 0, 255 }

local Label, Button = UiLabel, UiSmallButton
local Kit = FamilyUiKit
local Panel, Set, Visible, Open, After = Kit.Panel, Kit.Set, Kit.Visible, Kit.Open, Kit.After

-- ---- the arena list ----
-- The rooms are rows the game draws (list kind 144: match rooms red, rooms
-- in a fight with their mark); a click on a row picks the room for the
-- enter and watch buttons. The sort buttons stand over their columns.
local listSel = 0
local kListX, kListTop = 30, 58
children.arenalist = Panel("arenalist", 190, 60, 420, 320, "竞技场列表", {
    count = Label(10, 250, 200, 16, kHead),
    picked = Label(210, 250, 200, 16),
    rows = {
        type = "LISTBOX", rect = { kListX, kListTop, 360, 8 * 23 }, extendstyle = 0x12, itemheight = 23, itemnum = 0,
        textsize = 12, dragtype = 144, drawflag = 3, bkcolor = { 16, 20, 32, 255 }, edgecolor = { 70, 80, 110, 255 },
        itemselbkcolor = { 50, 70, 120, 255 },
    },
}, function()
    SetGlobalQuery(24, 0)
    ExitArenaList()
end)
local lc = children.arenalist.children
local kKeys = { "名称", "等级", "地图", "人数", "房主" }
local kColumns = { { 15, 96 }, { 112, 60 }, { 172, 55 }, { 227, 59 }, { 286, 72 } }
for k = 0, 4 do
    local c = kColumns[k + 1]
    lc["sort" .. k] = Button(kListX + c[1], 32, c[2] - 2, kKeys[k + 1], function()
        SetArenaSortType(k)
        ArenaListRefresh()
    end)
end
lc.rows.OnClick = function(row)
    row = tonumber(row) or -1
    if row >= 0 and row < GetListArenaCount() then
        listSel = row
        ArenaListRefresh()
    end
end
-- 进入 only where the game lets the player in (an advanced profession, a
-- room not in its last fight, a room waiting in the list), asked again at
-- the click.
lc.enter = Button(4, 280, 96, "进入", function()
    if CanEnterArena(listSel) == 1 then EnterArena(listSel) end
end)
lc.watch = Button(102, 280, 96, "观战", function() WatchArena(listSel) end)
-- A room of the player's own (only for those who may hold one).
lc.create = Button(200, 280, 96, "创建", function() ArenaCreateOpen() end)

-- ---- the creation box ----
-- The room's name typed; the map, the lowest and the highest level each
-- taken from their choices by a click (the next choice); the highest
-- level's choices follow the lowest.
local create = { map = 1, min = 1, max = 1 }
children.arenacreate = Panel("arenacreate", 250, 120, 300, 210, "创建竞技场", {
    name_t = Label(10, 36, 60, 16),
    name = Kit.Edit(70, 34, 220),
})
local cc = children.arenacreate.children
local function Choice(kind, at)
    local list, n = GetArenaCreateInfo(kind)
    if not list or n == 0 then return nil end
    return list[math.min(at, n)], n
end
local function Next(key, kind) return function()
    local _, n = Choice(kind, 1)
    create[key] = n and (create[key] % n) + 1 or 1
    if key == "min" then create.max = 1 end
    ArenaCreateRefresh()
end end
cc.map = Button(4, 64, 292, "", Next("map", 0))
cc.min = Button(4, 96, 144, "", Next("min", 1))
cc.max = Button(152, 96, 144, "", Next("max", 2))
cc.ok = Button(4, 176, 96, "确定", function()
    local map = Choice(0, create.map)
    local min, max = Choice(1, create.min), Choice(2, create.max)
    CreateArena(Win_GetText(page .. ".arenacreate.name"), map or "", tonumber(min) or 0, tonumber(max) or 0)
end)

-- Tells the game each choice: the map by its id, the lowest level before
-- the highest level's choices are read.
function ArenaCreateRefresh()
    Set("arenacreate.name_t", "名称")
    local map = Choice(0, create.map)
    if map then SetCurArenaMap(GetArenaMapInfo(0, create.map - 1).mapid) end
    Set("arenacreate.map", "地图: " .. (map or ""))
    local min = Choice(1, create.min)
    if min then SetMinArenaLevel(tonumber(min)) end
    Set("arenacreate.min", "最低等级: " .. (min or ""))
    local max = Choice(2, create.max)
    if max then SetMaxArenaLevel(tonumber(max)) end
    Set("arenacreate.max", "最高等级: " .. (max or ""))
end

function ArenaCreateOpen()
    create = { map = 1, min = 1, max = 1 }
    Set("arenacreate.name", "")
    SetMaxArenaLevel(150)
    return Open("arenacreate", ArenaCreateRefresh)
end

-- The room a click picked (its index in the list).
function ArenaListPicked() return listSel end

function ArenaListRefresh()
    local n = GetListArenaCount()
    if listSel >= n then listSel = 0 end
    Win_SetValue(page .. ".arenalist.rows", n, 32)
    Set("arenalist.count", "竞技场: " .. n .. "个")
    Set("arenalist.picked", n > 0 and ("已选: " .. GetListArenaInfo(listSel).name) or "")
    Win_ShowWidget(page .. ".arenalist.enter", CanEnterArena(listSel) == 1)
    Win_ShowWidget(page .. ".arenalist.create", CanCreateArena() == 1)
end

function ArenaListOpen()
    SetGlobalQuery(24, 1)
    return Open("arenalist", ArenaListRefresh)
end

-- ---- the room box ----
local slotSel = -1
local damage = ""
children.arenaroom = Panel("arenaroom", 170, 40, 460, 380, "竞技场", {
    head = Label(10, 30, 440, 16, kHead),
    levels = Label(10, 50, 236, 16),
    fight = Label(250, 50, 130, 16, kHead),
    side = Label(10, 254, 190, 16),
    damage = Label(10, 274, 440, 16, kHead),
    menu = Label(10, 296, 440, 16),
}, function()
    SetGlobalQuery(23, 0)
    ExitArena()
end)
local rc = children.arenaroom.children
-- The room's map, small, at the right of the header (drawn by the game from
-- the map the room's header names).
rc.map = { type = "WIDGET", rect = { 388, 27, 64, 42 }, style = 0x2000000, custombuffer = 33 }
for s = 0, 9 do
    local team, member = math.floor(s / 5), math.fmod(s, 5)
    rc["s" .. s] = Button(4 + team * 228, 72 + member * 34, 224, "", function()
        slotSel = s
        ArenaRoomRefresh()
    end)
end
-- The selected slot's menu: up to three entries.
for m = 1, 3 do
    rc["m" .. m] = Button(4 + (m - 1) * 98, 316, 96, "", function() ArenaMenuPick(m) end)
end
-- 开始 only for whom the game lets start the fight (the owner of a room
-- with both teams manned, the referee of a match room).
rc.start = Button(4, 346, 80, "开始", function()
    if CanStartArena() == 1 then StartArena() end
end)
rc.talk = Button(86, 346, 110, "观众发言", function() ToggleAudienceChat() end)
-- Talk in the room: the text typed, to everybody or the allies (a click on
-- the channel switches), sent with 发言.
local chatChannel = "全部"
rc.say = Kit.Edit(204, 252, 134, 20)
rc.say.maxchar = 200
function ArenaChatChannel(channel)
    chatChannel = channel
    Set("arenaroom.channel", channel)
end
rc.channel = Button(340, 250, 54, chatChannel, function() ArenaChatChannel(chatChannel == "全部" and "盟友" or "全部") end)
rc.send = Button(396, 250, 60, "发言", function()
    local text = Win_GetText(page .. ".arenaroom.say")
    if text == "" then return end
    ArenaChat(chatChannel, text)
    Set("arenaroom.say", "")
end)

local kSlotStates = { [0] = "空位", [4] = "关闭", [8] = "--" }
local menuNow = {}

function ArenaMenuPick(m)
    local what = menuNow[m]
    if not what or slotSel < 0 then return end
    local team, member = math.floor(slotSel / 5), math.fmod(slotSel, 5)
    if what == "换队" then ChangeMyArenaTeam(team, member)
    elseif what == "请走" or what == "开启" then OpenArenaMember(team, member)
    elseif what == "关闭" then CloseArenaMember(team, member) end
end

function ArenaRoomRefresh()
    local h = GetArenaInfo()
    SetCurArenaMap(h.mapid)
    -- The owner holds the home team's first slot; a room just created has
    -- no host name in its header yet.
    local owner = GetArenaMemStatus(0, 0) == 2 and GetArenaMemInfo(0, 0).name or h.hostname
    Set("arenaroom.head", h.name .. "  房主: " .. owner .. "  " .. GetArenaMapInfo(1, h.mapid).mapname)
    Set("arenaroom.levels", "等级 " .. h.minlevel .. "-" .. h.maxlevel .. (h.bobtalk == 1 and "  观众可发言" or "  观众禁言"))
    for s = 0, 9 do
        local team, member = math.floor(s / 5), math.fmod(s, 5)
        local state = GetArenaMemStatus(team, member)
        local text = kSlotStates[state] or ""
        if state == 2 then
            local m = GetArenaMemInfo(team, member)
            text = m.name .. "  " .. m.prof .. "  " .. m.level .. "级"
        end
        Win_SetText(page .. ".arenaroom.s" .. s, (s == slotSel and "> " or "") .. text)
    end
    local mine = GetMyArenaTeamInfo()
    Set("arenaroom.side", ArenaGetMyActionType() == 1 and "观战中" or (mine.teamidx == 0 and "主队" or "客队"))
    Win_ShowWidget(page .. ".arenaroom.start", CanStartArena() == 1)
    Set("arenaroom.damage", damage)
    local n = 0
    menuNow = {}
    if slotSel >= 0 then menuNow, n = GetArenaMemMenu(math.floor(slotSel / 5), math.fmod(slotSel, 5)) end
    for m = 1, 3 do Win_SetText(page .. ".arenaroom.m" .. m, menuNow[m] or "") end
    Set("arenaroom.menu", n > 0 and ("可操作: " .. n) or "")
end

-- UI event 138: a timed fight runs (1) or its clock stopped (0); 134: the
-- fight is over (1) or the room was left (0). The room says which; the stop
-- raises 134 before 138, so 比赛结束 stands until the player leaves. (A
-- defence instance raises 138 too: outside a room it is not the room's.)
local kFightOn, kFightOver = "比赛进行中", "比赛结束"
local screen = UI.children.gameui
local runningBefore = screen.OnFightRunning
screen.OnFightRunning = function(running, ...)
    if runningBefore then runningBefore(running, ...) end
    if tonumber(running) == 1 then
        if GetArenaInfo().arenano ~= 0 then Set("arenaroom.fight", kFightOn) end
    elseif Win_GetText(page .. ".arenaroom.fight") == kFightOn then
        Set("arenaroom.fight", "")
    end
end
local fightBefore = screen.OnArenaFight
screen.OnArenaFight = function(over, ...)
    if fightBefore then fightBefore(over, ...) end
    Set("arenaroom.fight", tonumber(over) == 1 and kFightOver or "")
end

function ArenaRoomOpen()
    SetGlobalQuery(23, 1)
    ArenaChatChannel("全部")
    return Open("arenaroom", ArenaRoomRefresh)
end

-- ---- the spectator's view ----
-- A spectator drags the view about with the left button; 回到视角, below
-- the head (and below 下马, left of the own special states, which would
-- take its clicks), brings it back to his own figure, as a click on the
-- head does.
-- The game raises no event when the player starts watching, so while he is
-- in a room the button asks twice a second whether he watches.
children.arenaview = UiFlatButton(250, 100, 76, "回到视角", function() ReturnViewport() end)
children.arenaview.visible = 0
local kViewPoll = 0.5
children.arenaview.OnTimer = function()
    local inRoom = GetArenaInfo().arenano ~= 0
    Win_ShowWidget(page .. ".arenaview", inRoom and ArenaGetMyActionType() == 1)
    if inRoom then Win_SetValue(page .. ".arenaview", kViewPoll, 46) end
end
function ArenaViewWatch() Win_SetValue(page .. ".arenaview", kViewPoll, 46) end

-- ---- the battlefield bar ----
children.battlebar = Panel("battlebar", 20, 300, 240, 110, "飓风战场", {
    status = Label(10, 30, 220, 16, kHead),
})
local bc = children.battlebar.children
bc.enter = Button(4, 50, 76, "进入", function() EnterBattle() end)
-- In the fight the button escapes it (逃离); after the end it leaves the
-- battlefield; before, it leaves the queue.
bc.leave = Button(82, 50, 76, "离开", function()
    local status = GetBattleStatus()
    if status == 4 then EscapeBattle()
    elseif status == 5 then LeaveBattle()
    else LeaveQue() end
end)
bc.info = Button(160, 50, 76, "信息", function() ViewFieldInfo() end)

local kBattleTexts = { [1] = "排队中", [2] = "可以进入战场", [3] = "等待队友", [4] = "战斗中", [5] = "战场已结束" }
function BattleBarRefresh()
    local status = GetBattleStatus()
    Set("battlebar.status", kBattleTexts[status] or "")
    Set("battlebar.leave", status == 4 and "逃离" or "离开")
end
function BattleBarOpen() return Open("battlebar", BattleBarRefresh) end

-- ---- the fight's list ----
-- The battlefield's fighters, rows the game draws (list kind 165): name,
-- profession and the fight's three numbers.
local battleRows = 0
children.battlelist = Panel("battlelist", 300, 100, 340, 240, "战场信息", {
    head = Label(10, 30, 320, 16, kHead),
    rows = {
        type = "LISTBOX", rect = { 10, 50, 320, 8 * 20 }, extendstyle = 0x12, itemheight = 20, itemnum = 0,
        textsize = 12, dragtype = 165, drawflag = 3, bkcolor = { 16, 20, 32, 255 }, edgecolor = { 70, 80, 110, 255 },
    },
})
function BattleListRefresh()
    Win_SetValue(page .. ".battlelist.rows", battleRows, 32)
    Set("battlelist.head", "战场人数: " .. battleRows)
end

-- ---- the honour exchange ----
-- The goods are the item slots of container 35, shown six at a time: 上页
-- and 下页 turn the page; a click on a slot chooses the good it shows.
local kGoods = 6
local honourCount, honourPoints, honourPage = 0, 0, 0
children.honourex = Panel("honourex", 150, 160, 320, 240, "飓风荣誉兑换", {
    points = Label(10, 30, 300, 16, kHead),
    pageno = Label(10, 106, 120, 16),
    chosen = Label(10, 160, 300, 16),
}, function() BattleCancelExchange() end)
local hc = children.honourex.children
for i = 0, kGoods - 1 do
    hc["g" .. i] = UiItemSlot(10 + i * 46, 60, 35, i)
    hc["g" .. i].OnClick = function() SelectFieldExchgItem(honourPage * kGoods + i) end
end
local function HonourPages() return math.max(math.ceil(honourCount / kGoods), 1) end
local function ShowHonourPage()
    for i = 0, kGoods - 1 do Win_SetValue(page .. ".honourex.g" .. i, honourPage * kGoods + i, 38) end
    Set("honourex.pageno", "第" .. (honourPage + 1) .. "/" .. HonourPages() .. "页")
end
local function TurnHonour(step) return function()
    honourPage = math.max(math.min(honourPage + step, HonourPages() - 1), 0)
    ShowHonourPage()
end end
hc.prev = UiFlatButton(200, 102, 54, "上页", TurnHonour(-1))
hc.next = UiFlatButton(258, 102, 54, "下页", TurnHonour(1))
hc.buy = Button(4, 200, 96, "兑换", function() BattleExchange() end)

function HonourExchangeRefresh()
    Set("honourex.points", "荣誉点数: " .. GetBattleHonor() .. "  商品: " .. honourCount .. "种")
    ShowHonourPage()
end
-- A new list starts at its first page.
function HonourExchangeOpen()
    honourPage = 0
    return Open("honourex", HonourExchangeRefresh)
end

-- ---- the events ----
After("OnArenaList", function(open)
    if open == 1 then ArenaListOpen() elseif open == 0 then
        SetGlobalQuery(24, 0)
        Win_ShowWidget(page .. ".arenalist", false)
    elseif Visible("arenalist") then ArenaListRefresh() end
end)
After("OnArenaRoom", function(open)
    ArenaViewWatch()
    if open == 1 then ArenaRoomOpen() else
        SetGlobalQuery(23, 0)
        Win_ShowWidget(page .. ".arenaroom", false)
    end
end)
-- The server's answer to a creation: the room opens, or the list again.
After("OnArenaCreated", function()
    Win_ShowWidget(page .. ".arenacreate", false)
    ArenaViewWatch()
end)
After("OnArenaStart", function() ArenaViewWatch() end)
After("OnArenaRoomRefresh", function() if Visible("arenaroom") then ArenaRoomRefresh() end end)
After("OnArenaDamage", function(shown, home, away)
    damage = shown == 1 and (tostring(home) .. "  " .. tostring(away)) or ""
    if Visible("arenaroom") then ArenaRoomRefresh() end
end)
After("OnTeamDismissed", function(flag)
    if flag == 1 then BattleBarOpen() elseif Visible("battlebar") then BattleBarRefresh() end
end)
After("OnBattleFieldReady", function() BattleBarOpen() end)
After("OnBattleFieldInfo", function(open, count)
    battleRows = tonumber(count) or 0
    if open == 1 then Open("battlelist", BattleListRefresh) elseif Visible("battlelist") then BattleListRefresh() end
end)
After("OnHonourExchange", function(count, title, text, points)
    honourCount, honourPoints = count or 0, points or 0
    HonourExchangeOpen()
end)
After("OnHonourOfferChosen", function(slot)
    Set("honourex.chosen", "已选: 商品 " .. (slot + 1))
end)
