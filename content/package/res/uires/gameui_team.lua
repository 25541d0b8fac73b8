-- The team pages of the world page, loaded after gameui.lua: the team window
-- (the members from TeamGetMember, a click targeting one; leave, dismiss,
-- follow), the player menu of another player (team entries by its menu
-- type, follow, ride, two-person action, the equipment view), the team search
-- (the players near by with sort buttons, the standby list, the settings
-- switches and profession text, send), the nearby teams (entries, bargain
-- texts, members, join) and the covenant page (bargain texts and time, the
-- switch, clear). A row of buttons beside the shortcut bar opens them; the
-- pages open over the middle of the screen, where the other boxes open.
local page = "UI.gameui"
local screen = UI.children.gameui
local children = screen.children
local kRows = 5

local Label, Button = UiLabel, UiSmallButton

-- Drawn solid: the world moving behind would show through the lists.
local function Panel(name, x, y, w, h, title, kids)
    local p = UiHiddenPanel(page, name, x, y, w, h, title, kids)
    p.bkcolor = { 24, 32, 48, 255 }
    return p
end

local function Set(path, text) Win_SetText(page .. "." .. path, text or "") end

-- ---- the team window ----
children.team = Panel("team", 262, 120, 240, 232, "队伍", {
    name = Label(10, 34, 178, 16, { 254, 217, 0, 255 }),
    -- The leader's head (custom kind 44, by the second head value).
    leaderhead = { type = "WIDGET", rect = { 192, 4, 40, 40 }, style = 0x2000000, custombuffer = 44 },
})
-- A member's row: a click targets the member, a double click (watching an
-- arena) looks through the member's eyes.
local function MemberRow(i)
    local row = Label(10, 56 + i * 22, 220, 18)
    row.type = "BUTTON"
    local function Member(act) return function()
        local m = TeamGetMember(i)
        if m and m.name then act(m.name) end
    end end
    row.OnClick = Member(function(name) TeamSelectMember(name) end)
    row.OnDBClick = Member(function(name) TeamDBClickMember(name) end)
    return row
end
for i = 0, kRows - 1 do children.team.children["m" .. i] = MemberRow(i) end
children.team.children.leave = Button(8, 172, 70, "离队", function() TeamLeave() end)
children.team.children.dismiss = Button(84, 172, 70, "解散", function() TeamDismiss() end)
children.team.children.follow = Button(160, 172, 70, "跟随", function() FollowTeamLeader() end)
children.team.children.teamfollow = Button(8, 202, 90, "队伍跟随", function() TeamFollow() end)

function TeamPageRefresh()
    local info = TeamGetInfo()
    Set("team.name", info.nmember > 0 and (info.name .. "  " .. info.nmember .. "人") or "没有队伍")
    local leaderGender = -1
    for i = 0, kRows - 1 do
        local m = TeamGetMember(i)
        local text = ""
        if m.name and m.isleader then leaderGender = tonumber(m.gender) or 0 end
        if m.name then
            text = m.name .. "  " .. m.level .. "级 " .. m.profname .. "  " .. m.hp .. "/" .. m.maxhp
            if m.isleader then text = text .. " 队长" end
            if not m.isonline then text = text .. " 离线" end
            -- A member bound by the team's covenant.
            if GetTeamCovMemberID(m.name) ~= 0 then text = text .. " 契约" end
        end
        Set("team.m" .. i, text)
    end
    SetUIHeadVar(HeadVar.leader, leaderGender)
end

-- ---- the team search ----
-- The players near by and the standby list are rows: a click picks one,
-- 加入 puts the near player picked on the standby list, 删除 takes the
-- standby player picked off it.
local search = { profOn = 0, family = 0, gender = 0, first = 0 }
local nearCount = 0
local kNearRows, kStandbyRows, kRowH = 8, 4, 18
local function Rows(x, y, w, n)
    return {
        type = "LISTBOX", rect = { x, y, w, n * kRowH }, style = 0xA, extendstyle = 0x12, itemheight = kRowH,
        itemnum = 0, textsize = 12, itemtextstyle = 4, drawflag = 3, bkcolor = { 16, 20, 32, 255 },
        edgecolor = { 70, 80, 110, 255 }, itemselbkcolor = { 50, 70, 120, 255 },
    }
end
children.teamsearch = Panel("teamsearch", 262, 120, 500, 330, "组队搜索", {
    near = Rows(10, 62, 240, kNearRows),
    standby_t = Label(256, 62, 236, 16),
    standby = Rows(256, 80, 236, kStandbyRows),
    switches = Label(256, 176, 236, 18),
    done = Label(10, 262, 240, 16, { 254, 217, 0, 255 }),
    proftext = { type = "EDIT", rect = { 256, 200, 236, 20 }, textsize = 12, maxchar = 255, caption = "战士;药师",
                 drawflag = 3, bkcolor = { 8, 12, 24, 255 }, edgecolor = { 110, 96, 70, 255 },
                 drawcolor = { 240, 240, 240, 255 } },
})
local sc = children.teamsearch.children
local sortKeys = { { "性别", 0 }, { "名字", 1 }, { "职业", 2 }, { "等级", 3 } }
-- The sort keeps the players as they were listed (the list is gathered
-- anew only when the page opens).
for i, k in ipairs(sortKeys) do
    sc["sort" .. k[2]] = Button(10 + (i - 1) * 60, 34, 56, k[1], function()
        SortNearPlayers(k[2])
        TeamSearchShow()
    end)
end
local function Picked(list) return Win_GetValue(page .. ".teamsearch." .. list, 18) or -1 end
sc.add = Button(10, 220, 70, "加入", function()
    local i = Picked("near")
    if i >= 0 and i < nearCount then AddToStandbyMember(i) end
    TeamSearchShow()
end)
sc.clear = Button(256, 34, 70, "清空", function()
    InitStandbyMember()
    TeamSearchShow()
end)
sc.remove = Button(332, 34, 70, "删除", function()
    DelStandbyMember(Picked("standby"))
    TeamSearchShow()
end)
sc.prof = Button(256, 228, 70, "职业", function() search.profOn = 1 - search.profOn TeamSearchShow() end)
sc.family = Button(332, 228, 70, "同家族", function() search.family = 1 - search.family TeamSearchShow() end)
sc.gender = Button(408, 228, 70, "性别", function() search.gender = (search.gender + 1) % 3 TeamSearchShow() end)
-- The new settings also drop the standby players who no longer pass them.
sc.send = Button(256, 258, 70, "设置", function()
    SetTeamSetting(search.first, search.profOn, UiText(page .. ".teamsearch.proftext"), search.family, search.gender)
    FilterStandbyMember()
    UpdateTeamSetting()
    TeamSearchShow()
end)
sc.create = Button(332, 258, 70, "组队", function()
    local names, n = GetStandbyMemberInfo()
    local list = ""
    for i = 1, n do list = list .. (i > 1 and ";" or "") .. names[i] end
    Set("teamsearch.done", "")
    TeamCreate("我的队伍", list, "")
end)
-- UI event 153: the server took the team made from the list (its contract
-- kept, or the player answered its question): the page says the list is done.
local listDoneBefore = screen.OnTeamListDone
screen.OnTeamListDone = function(...)
    if listDoneBefore then listDoneBefore(...) end
    Set("teamsearch.done", "组队名单已处理完")
end

-- A list's rows: each name a row; the list keeps the row picked while its
-- length stands.
local function FillRows(list, count, name)
    local path = page .. ".teamsearch." .. list
    if Win_GetValue(path, 32) ~= count then Win_SetValue(path, count, 32) end
    for i = 0, count - 1 do Win_SetText(path, name(i), 405, i) end
end

-- The lists as the game holds them now (the near players as last gathered).
function TeamSearchShow()
    FillRows("near", nearCount, function(i) return GetNearPlayerListName(i) end)
    local names, count = GetStandbyMemberInfo()
    Set("teamsearch.standby_t", "候补 " .. count .. "/4")
    FillRows("standby", count, function(i) return names[i + 1] end)
    local first, profOn, family, gender, profs = GetTeamSetting()
    Set("teamsearch.switches", "职业" .. profOn .. " 同家族" .. family .. " 性别" .. gender .. " " .. profs)
end

-- On opening: the players near by gathered anew (at most the rows shown).
function TeamSearchRefresh()
    nearCount = math.min(UpdateNearPlayers(), kNearRows)
    TeamSearchShow()
end

-- ---- the nearby teams ----
local selectedTeam = 0
children.nearteams = Panel("nearteams", 262, 120, 500, 220, "附近队伍", {
    list = Label(10, 34, 240, 120),
    bargain = Label(256, 34, 236, 60),
    members = Label(256, 98, 236, 80),
})
local nc = children.nearteams.children
for i = 0, 3 do
    nc["pick" .. i] = Button(10 + i * 60, 160, 56, "队伍" .. (i + 1), function()
        selectedTeam = i
        SetCurSelNearTeam(i)
        NearTeamsRefresh()
    end)
end
nc.join = Button(10, 190, 70, "申请入队", function() NearTeamJoin(selectedTeam) end)

function NearTeamsRefresh()
    local n = UpdateNearTeams()
    local text = ""
    for i = 0, n - 1 do
        local item = GetNearTeamItem(i)
        text = text .. i .. ". " .. (item ~= "" and item or "队伍") .. " (" .. GetTeamBargainMemberNum(i) .. "人)\n"
    end
    Set("nearteams.list", n == 0 and "附近没有队伍" or text)
    local a, b, c = GetTeamBargainInfo(selectedTeam)
    Set("nearteams.bargain", a .. "\n" .. b .. "\n" .. c)
    local members = ""
    for k = 0, GetTeamBargainMemberNum(selectedTeam) - 1 do
        local m = GetTeamBargainMemberInfo(selectedTeam, k)
        members = members .. m.name .. " " .. m.level .. " " .. m.prof .. "\n"
    end
    Set("nearteams.members", members)
end

-- ---- the covenant page ----
-- The covenant shown (the player's own while there is one, else the team's)
-- with its figure beside its texts, which the game draws in the cover's
-- frame (list kind 151) for the covenant the cover mode names.
children.covenant = Panel("covenant", 520, 120, 320, 230, "组队契约", {
    name = Label(10, 34, 220, 16, { 254, 217, 0, 255 }),
    time = Label(10, 54, 220, 16),
    text1 = Label(10, 76, 220, 40),
    text2 = Label(10, 120, 220, 40),
    cover = {
        type = "LISTBOX", rect = { 236, 34, 76, 126 }, style = 0xA, extendstyle = 0x2, itemheight = 126, itemnum = 1,
        textsize = 12, dragtype = 151, drawflag = 3, bkcolor = { 16, 20, 32, 255 }, edgecolor = { 70, 80, 110, 255 },
    },
})
local cc = children.covenant.children
cc.switch = Button(8, 170, 70, "议价", function() EnableBargain() end)
cc.clear = Button(84, 170, 70, "清除", function() ClearBargainStatus(HasTeamConvenant(1)) end)

function CovenantRefresh()
    local own = HasTeamConvenant(1)
    SetTeamCovMode(own)
    local name, enabled, t1, t2 = GetBargainInfo(own)
    Set("covenant.name", name ~= "" and (name .. (enabled == 1 and "  议价中" or "")) or "没有契约")
    Set("covenant.time", GetCurBargainTime(own))
    Set("covenant.text1", t1)
    Set("covenant.text2", t2)
end

-- ---- the player menu ----
-- Ctrl and a click on another player, or a right click on a name in a chat
-- line, brings it up at the pointer: the team entries the player's menu type
-- allows (0 and 2 invite, 1 joins the player's team, 3 is the leader's menu
-- of a member), following, trading, the view of the player's equipment and
-- flowers sent to him; then what is offered only where it can happen:
-- riding together (while the pet out carries two), the two-person action
-- the two players' clothes allow (named by it), the action alone (while the
-- clothes have one) and leaving an action (while in one). A choice, or 关闭, puts it away.
local kMenuW, kEntryH = 112, 26
local menuName = ""
local kMenuEntries = {
    { "invite", "邀请组队", "TeamInvite", { [0] = true, [2] = true } },
    { "join", "申请入队", "TeamJoin", { [1] = true } },
    { "kick", "踢出队伍", "TeamKickout", { [3] = true } },
    { "leader", "转让队长", "TeamChangePos", { [3] = true } },
    { "follow", "跟随", "FollowPlayer" },
    { "deal", "交易", "DealRequest" },
    { "view", "查看装备", "ShowEquipOther" },
    { "flower", "送花", "ShowSendFlowerDlg" },
    { "horse", "邀请骑乘", "InviteHorse", function() return CanInviteHorse() == 1 end },
    { "act", "双人动作", "InviteAvatarAct", function(name)
        local can, action = CanAvatarAct(1, name)
        if can ~= 2 then return false end
        Set("playermenu.act.button", action ~= "" and action or "双人动作")
        return true
    end },
    { "single", "单人动作", "SingleAvatarAct", function() return CanAvatarAct(0, "") == 1 end },
    { "exitact", "退出动作", "ExitAvatarActState", function() return IsPlayerInAvatarActStatus() == 1 end },
    -- Reporting the player for the chat line whose name was right-clicked
    -- (only while there is such a line, and only him).
    { "report", "举报", "ReportPlayer", function(name) return CanReport(name) end },
}
-- A menu: it stacks the shown rows (by groupstop) and fits its height to
-- them; a click outside it puts it away. Each entry is a row 26 high with
-- its button at the top, the name a row 28 high.
local menuKids = {
    name = { type = "LABEL", rect = { 6, 0, kMenuW - 12, 28 }, captionrect = { 0, 6, kMenuW - 12, 18 }, textsize = 12,
             textstyle = 4, drawcolor = { 254, 217, 0, 255 }, groupstop = 0 },
}
-- (every row starts in a place of its own, so no two lie on each other)
local function MenuRow(order, h, caption, onClick) return UiMenuRow(order, kMenuW, h, caption, onClick) end
for i, e in ipairs(kMenuEntries) do
    menuKids[e[1]] = MenuRow(i, kEntryH, e[2], function()
        Win_ShowWidget(page .. ".playermenu", false)
        _G[e[3]](menuName)
    end)
end
menuKids.close = MenuRow(#kMenuEntries + 1, kEntryH + 2, "关闭", function() Win_ShowWidget(page .. ".playermenu", false) end)
children.playermenu = {
    type = "MENU", rect = { 0, 0, kMenuW, 28 + (#kMenuEntries + 1) * kEntryH + 2 }, drawflag = 3, visible = 0,
    bkcolor = { 24, 32, 48, 255 }, edgecolor = { 225, 200, 155, 255 }, children = menuKids,
}

-- Shows the entries for the name's menu type (the menu stacks them), the
-- menu at the pointer (kept on the screen); false when the name is empty.
-- The menu stacks its entries at once, before it is shown: shown with the
-- height of the menu before, it would be kept on the screen by that height
-- and stand higher than the pointer.
function PlayerMenuOpen(name)
    if not name or name == "" then return false end
    menuName = name
    local path = page .. ".playermenu"
    local kind = GetTeamMenuType(name)
    Set("playermenu.name", name)
    local h = 28 + kEntryH + 2
    for _, e in ipairs(kMenuEntries) do
        local when = e[4]
        local shown = when == nil or (type(when) == "function" and when(name)) or (type(when) == "table" and when[kind] == true)
        Win_ShowWidget(path .. "." .. e[1], shown)
        if shown then h = h + kEntryH end
    end
    Win_AjustSelf(path)
    UiShowAtPointer(page, path, kMenuW, h)
    return true
end

-- ---- the buttons that open them ----
-- (along the bottom edge beside the shortcut bar)
local Opener = UiOpenerBar(children, "teambar", { 796, 734, 228, 30 }, page, Button)
Opener(0, "队伍", "team", function() TeamPageRefresh() end)
Opener(57, "搜索", "teamsearch", function() TeamSearchRefresh() end)
Opener(114, "附近", "nearteams", function() NearTeamsRefresh() end)
Opener(171, "契约", "covenant", function() CovenantRefresh() end)

-- The team events refresh the open pages (the handlers gameui.lua installed
-- still keep their arguments).
local function After(event, refresh) UiAfterEvent(screen, event, function() refresh() end) end
local function RefreshTeamPages()
    TeamPageRefresh()
    if Win_IsVisible(page .. ".covenant") then CovenantRefresh() end
end
After("OnTeamFormed", RefreshTeamPages)
After("OnTeamChanged", RefreshTeamPages)
After("OnTeamDismissed", RefreshTeamPages)
After("OnTeamCovenant", RefreshTeamPages)
After("OnTeamCovenantFlag", RefreshTeamPages)
After("OnTeamCovenantMembers", RefreshTeamPages)
UiAfterEvent(screen, "OnPlayerMenu", PlayerMenuOpen)
