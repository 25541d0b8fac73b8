-- PK and fight teams on the world page, loaded after gameui.lua: the PK
-- panel (the zone's description and the six modes) with its opener and the
-- next-mode key, the automatic fight's
-- button, the fight-team window
-- (the own team and its members, drawn by the game as list kind 182), the
-- tournament list (kind 183, drawn by the game row by row) with its search,
-- a listed team's members and the final bracket. The team module opens the
-- last three through GameUI_ShowPKListDlg, GameUI_ShowPKTeamInfoDlg and
-- GameUI_ShowPkfinaldlg. The revive panel of the world page answers the
-- revive events.
local page = "UI.gameui"
local screen = UI.children.gameui
local children = screen.children

local function Keep(name, ...) UiKeep(name, ...) end
local function Set(path, text) Win_SetText(page .. "." .. path, text or "") end
local function Rows(path, n) Win_SetValue(page .. "." .. path, n or 0, 32) end
local function Show(name, shown) UiShowOnTop(page .. "." .. name, shown) end
local function Panel(name, x, y, w, h, title, kids) return UiHiddenPanel(page, name, x, y, w, h, title, kids) end

local function List(x, y, w, h, kind, rowHeight)
    return {
        type = "LISTBOX", rect = { x, y, w, h }, extendstyle = 0x12, itemheight = rowHeight or 20, itemnum = 0,
        textsize = 12, dragtype = kind, drawflag = 3, bkcolor = { 16, 20, 32, 255 }, edgecolor = { 70, 80, 110, 255 },
    }
end

-- ---- the PK panel ----
local kModes = { "和平", "全体", "阵营", "家族", "善恶", "联盟" }
local pk = Panel("pkmode", 620, 120, 300, 150, "PK模式", {
    zone = UiLabel(10, 34, 280, 16, { 254, 217, 0, 255 }),
    mode = UiLabel(10, 54, 280, 16),
})
for i = 0, 5 do
    pk.children["m" .. i] = UiSmallButton(10 + (i % 3) * 70, 76 + math.floor(i / 3) * 28, 64, kModes[i + 1],
                                          function() SetPkMode(i) end)
end
children.pkmode = pk

local function PkModeRefresh()
    Set("pkmode.zone", IsShowMapPkDesc() and GetMapPkDesc() or "安全区域")
    Set("pkmode.mode", "当前模式: " .. (kModes[GetPkMode() + 1] or ""))
end
-- The mode the server confirms comes as the player's state, with no event:
-- the open panel reads it again twice a second.
local kPkPoll = 0.5
pk.OnTimer = function()
    if not Win_IsVisible(page .. ".pkmode") then return end
    PkModeRefresh()
    Win_SetValue(page .. ".pkmode", kPkPoll, 46)
end
function GameUI_ShowPkModeDlg()
    PkModeRefresh()
    Show("pkmode", true)
    Win_SetValue(page .. ".pkmode", kPkPoll, 46)
end
-- PK, above 太极 in the bottom-right rows, opens the panel on any map (a
-- second press puts it away); Ctrl+P steps to the next mode without it.
local pkBar = { type = "WIDGET", rect = { 853, 648, 57, 28 }, drawflag = 0, children = {} }
pkBar.children.open = UiFlatButton(0, 2, 54, "PK", function()
    if Win_IsVisible(page .. ".pkmode") then Show("pkmode", false) else
        GameUI_ShowPkModeDlg()
        Win_BringToTop(page .. ".pkmode")
    end
end)
children.pkmodebar = pkBar
function GameUiNextPkMode()
    SetNextPkMode()
    return 1
end
screen.accel = screen.accel or {}
screen.accel[#screen.accel + 1] = { "GameUiNextPkMode", 80, 0, 1, 0, 2 }
-- A battle map (kind 98) is an alliance PK area: the panel tells so. The
-- battle map's event comes before the entry has told the PK zone, so the
-- entry's own event (96) that follows fills the panel again; an entry without
-- the battle map's event is another map, and the panel goes with the old one.
local battleMapEntered = false
UiAfterEvent(screen, "OnBattleMapEnter", function()
    battleMapEntered = true
    GameUI_ShowPkModeDlg()
end)
UiAfterEvent(screen, "OnWorldEntered", function()
    if battleMapEntered then
        battleMapEntered = false
        GameUI_ShowPkModeDlg()
    else
        Show("pkmode", false)
    end
end)

-- ---- the fight team ----
-- A player without a team names one and creates it; the leader invites by
-- name. Each member row the player may remove (the leader: any member; a
-- member: the own row) has its button: 退出 on the own row, else 踢出.
local kMemberRows = 5
local function NameEdit(x, y, w)
    return {
        type = "EDIT", rect = { x, y, w, 24 }, captionrect = { 4, 0, w - 8, 24 }, textsize = 12, textstyle = 4,
        maxchar = 31, drawflag = 3, bkcolor = { 8, 16, 28, 255 }, edgecolor = { 143, 166, 208, 255 },
        drawcolor = { 255, 255, 255, 255 },
    }
end
local team = Panel("ftteam", 200, 90, 300, 280, "战队", {
    name = UiLabel(10, 34, 280, 16, { 254, 217, 0, 255 }),
    record = UiLabel(10, 54, 280, 16),
    members = List(10, 76, 218, 120, 182, 24),
    newname = NameEdit(10, 212, 150),
    list = UiSmallButton(10, 250, 80, "战队列表", function() GameUI_ShowPKListDlg() end),
})
-- The name goes with the request; the edit is emptied for the next one.
local function SendName(send)
    local path = page .. ".ftteam.newname"
    send(UiText(path))
    Win_SetText(path, "")
end
team.children.create = UiSmallButton(166, 212, 56, "创建", function() SendName(SendCreateFtTeam) end)
team.children.invite = UiSmallButton(228, 212, 56, "邀请", function() SendName(SendInvitePlayer) end)
for i = 0, kMemberRows - 1 do
    team.children["del" .. i] = UiSmallButton(232, 76 + i * 24, 52, "踢出", function() SendDelPlayer(i) end)
    team.children["del" .. i].visible = 0
end
children.ftteam = team

local function ShowTeam()
    local t = GetPKTeamInfo()
    local has = t.teamname ~= ""
    Set("ftteam.name", has and (t.teamname .. "  " .. t.stage) or "没有战队")
    Set("ftteam.record", has and (t.pknum .. "场 " .. t.pkwin .. "胜 " .. t.pklose .. "负  积分 " .. t.pkpoint) or "")
    Rows("ftteam.members", t.membernum)
    for i = 0, kMemberRows - 1 do
        local m = i < t.membernum and GetPkTeamMemInfo(i) or nil
        local shown = m ~= nil and m.showbtn == 1
        if shown then Set("ftteam.del" .. i, m.name == GetSelfName() and "退出" or "踢出") end
        Show("ftteam.del" .. i, shown)
    end
    Show("ftteam.create", not has)
    Show("ftteam.invite", CanInvitePKTeam() == true)
    return has
end
-- UI events 265-267: the team state, a team change or question, the tournament.
-- A player with a team sees it come up; one without keeps the window as it is.
local function TeamChanged()
    if ShowTeam() then Show("ftteam", true) end
end
screen.OnFightTeamState = function(...)
    Keep("OnFightTeamState", ...)
    TeamChanged()
end
screen.OnFightTeamChat = function(...)
    Keep("OnFightTeamChat", ...)
    TeamChanged()
end
screen.OnFightTeamTournament = function(...)
    Keep("OnFightTeamTournament", ...)
    Set("pklist.note", "比赛开始")
end

-- The button beside the title bar's that opens the team window.
local Opener = UiOpenerBar(children, "pkbar", { 853, 704, 57, 28 }, page, UiFlatButton)
Opener(0, "战队", "ftteam", function() ShowTeam() end)

-- ---- the tournament list ----
children.pklist = Panel("pklist", 160, 60, 400, 420, "战队排行", {
    note = UiLabel(10, 34, 260, 16, { 254, 217, 0, 255 }),
    rows = List(10, 56, 380, 300, 183, 20),
    pattern = {
        type = "EDIT", rect = { 10, 364, 120, 24 }, captionrect = { 4, 0, 112, 24 }, textsize = 12, textstyle = 4,
        maxchar = 31, drawflag = 3, bkcolor = { 8, 16, 28, 255 }, edgecolor = { 143, 166, 208, 255 },
        drawcolor = { 255, 255, 255, 255 },
    },
    search = UiSmallButton(136, 364, 60, "搜索", function()
        PKListSearchTeam(UiText(page .. ".pklist.pattern"))
        GameUI_ShowPKListDlg()
    end),
})
-- A click on a row chooses the team 详情 and 申请 act on.
local listed = { row = 0 }
children.pklist.children.rows.OnClick = function(row)
    row = tonumber(row) or -1
    if row >= 0 and row < PKListGetNumTeam() then listed.row = row end
end
children.pklist.children.detail = UiSmallButton(202, 364, 60, "详情", function() PKListTeamDetail(listed.row) end)
children.pklist.children.apply = UiSmallButton(268, 364, 60, "申请", function()
    local name, id = PKListGetTeamInfoAt(listed.row)
    if name then SendApplyFtTeam(name, id) end
end)

-- The team module opens these three: each comes above the windows already
-- open (the chat window among them, over the list's search row).
local function ShowOnTop(name) UiShowOnTop(page .. "." .. name, true) end

function GameUI_ShowPKListDlg()
    Keep("GameUI_ShowPKListDlg", PKListGetNumTeam())
    if listed.row >= PKListGetNumTeam() then listed.row = 0 end
    Rows("pklist.rows", PKListGetNumTeam())
    ShowOnTop("pklist")
end

-- ---- a listed team's members ----
local kDetailRows = 5
local info = { name = UiLabel(10, 34, 280, 16, { 254, 217, 0, 255 }) }
for i = 0, kDetailRows - 1 do info["r" .. i] = UiLabel(10, 56 + i * 20, 280, 16) end
children.pkteaminfo = Panel("pkteaminfo", 570, 60, 300, 210, "战队成员", info)

function GameUI_ShowPKTeamInfoDlg()
    local n = PKListTeamInfoGetNum()
    Keep("GameUI_ShowPKTeamInfoDlg", n)
    Set("pkteaminfo.name", n .. "名成员")
    for i = 0, kDetailRows - 1 do
        if i < n then
            local job, name, prof, level = PKTeamInfoGetRowAt(i)
            Set("pkteaminfo.r" .. i, job .. " " .. name .. " " .. prof .. " " .. level .. "级")
        else
            Set("pkteaminfo.r" .. i, "")
        end
    end
    ShowOnTop("pkteaminfo")
end

-- ---- the automatic fight ----
-- 自动打怪, in the bottom-right rows beside 太极: the player searches for
-- enemies, attacking the nearest living monster again and again; a second
-- press ends it. 拾取 beside it picks up the nearest drop.
local fightBar = { type = "WIDGET", rect = { 910, 676, 114, 28 }, drawflag = 0, children = {} }
fightBar.children.auto = UiFlatButton(0, 2, 54, "自动打怪", function() ToggleSearchEnemy() end)
fightBar.children.pick = UiFlatButton(57, 2, 54, "拾取", function() MissionPick() end)
children.fightbar = fightBar
-- Above it, the work tools: 钓鱼 equips the fishing rod of the equipment
-- bag, 采矿 the hoe (each says why when there is none).
local workBar = { type = "WIDGET", rect = { 910, 648, 114, 28 }, drawflag = 0, children = {} }
workBar.children.fish = UiFlatButton(0, 2, 54, "钓鱼", function() BeginWork(1) end)
workBar.children.mine = UiFlatButton(57, 2, 54, "采矿", function() BeginWork(2) end)
children.workbar = workBar

-- ---- the final bracket: match 0 is the final ----
local kMatches = 15
local bracket = { champion = UiLabel(10, 34, 380, 16, { 254, 217, 0, 255 }) }
-- A click on a match chooses the one 观战 asks to watch.
local watched = { match = 0 }
for i = 0, kMatches - 1 do
    local row = UiLabel(10 + (i % 3) * 130, 56 + math.floor(i / 3) * 20, 126, 16)
    row.type = "BUTTON"
    row.OnClick = function() watched.match = i end
    bracket["m" .. i] = row
end
bracket.watch = UiSmallButton(10, 170, 60, "观战", function() SendPKFightObserve(watched.match) end)
children.pkfinal = Panel("pkfinal", 240, 160, 400, 200, "决赛", bracket)

function GameUI_ShowPkfinaldlg()
    local champion = PKTeamGetFinalChampion()
    Keep("GameUI_ShowPkfinaldlg", champion)
    Set("pkfinal.champion", champion ~= "" and ("冠军: " .. champion) or "冠军未定")
    for i = 0, kMatches - 1 do
        local a, b, sa, sb = PKTeamGetFinalInfoAt(i)
        Set("pkfinal.m" .. i, a ~= "" and (a .. " " .. sa .. ":" .. sb .. " " .. b) or "")
    end
    ShowOnTop("pkfinal")
end
