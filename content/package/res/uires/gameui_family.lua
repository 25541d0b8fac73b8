-- The family boxes of the world page, loaded after gameui.lua: the family
-- box (name, level, emblem, members with their rank and online state, the
-- allies, and beside them what the player's rights allow on the family),
-- the menu of what they allow on a member, the positions page, the family
-- list (five rows a page, paging and sort buttons with a mark on the sorted
-- column, the way to found a family or, out of one, to ask to join the
-- chosen one), the founding box (name, declaration and the emblem's
-- picture file), the relation panel (allies and hostiles), the stash
-- password dialog and the treasury box with its tax controls. A button of
-- the bottom-right row opens the family box. They read the family
-- manager's getters and refresh on its events.
local page = "UI.gameui"
local screen = UI.children.gameui
local children = screen.children
local kRows = 5
local kHead = { 254, 217, 0, 255 }

local Label, Button = UiLabel, UiSmallButton

local function Edit(x, y, w)
    return {
        type = "EDIT", rect = { x, y, w, 20 }, textsize = 12, maxchar = 20, drawflag = 3,
        bkcolor = { 8, 12, 24, 255 }, edgecolor = { 110, 96, 70, 255 }, drawcolor = { 240, 240, 240, 255 },
    }
end

-- onClose (optional) runs before the close button hides the panel.
local function Panel(name, x, y, w, h, title, kids, onClose)
    kids.close = Button(w - 100, h - 34, 96, "关闭", function()
        if onClose then onClose() end
        Win_ShowWidget(page .. "." .. name, false)
    end)
    local p = UiPanel(x, y, w, h, title, kids)
    p.visible = 0
    p.bkcolor = { 24, 32, 48, 255 }
    return p
end

local function Set(path, text) Win_SetText(page .. "." .. path, text or "") end
local function Visible(name) return Win_IsVisible(page .. "." .. name) end

-- Refreshes a box, shows it above the others; true (the test agent opens them this way).
local function Open(name, refresh)
    refresh()
    UiShowOnTop(page .. "." .. name, true)
    return true
end

local kRightNames = { [1] = "族长", [2] = "长老", [10] = "成员" }

-- A line of text the player clicks (a member, a family, a position).
local function Row(x, y, w, onClick)
    local r = Label(x, y, w, 18)
    r.type = "BUTTON"
    r.OnClick = onClick
    return r
end
local function ShowIf(path, on) Win_ShowWidget(page .. "." .. path, on and true or false) end
local function MyName()
    local info = GetMainPlayerInfo()
    return info ~= nil and info.name or ""
end

-- ---- the family box ----
-- Left, the family and its first members: a click on a member brings up
-- what the player's rights allow on him. Right, the family's text and what
-- the player's rights allow on the family: the text changed (the leader
-- and the elders), the player named invited into the family (permission 5)
-- or into the family house (while the family owns one), the positions page
-- (the leader and the elders), the upgrade (the leader), joining by request
-- allowed or refused (the leader and the elders), the leader's transfer
-- stopped while it runs (the leader), the stash password set (仓库) or
-- changed (the leader) and the stash's use asked for (the others). Below, a member
-- leaves the family; the leader dissolves it or takes that back.
children.family = Panel("family", 200, 90, 520, 300, "家族", {
    name = Label(52, 34, 240, 16, kHead),
    level = Label(52, 54, 240, 16),
    -- The emblem the family manager put into the effect manager's picture.
    emblem = { type = "WIDGET", rect = { 12, 34, 32, 32 }, style = 0x2000000, custombuffer = 14 },
    allies = Label(10, 206, 280, 16),
    logo = Label(306, 34, 206, 16),
    logoedit = Edit(306, 56, 150),
    invitecap = Label(306, 90, 36, 16),
    invitename = Edit(342, 88, 170),
})
local fc = children.family.children
fc.logoedit.maxchar = 128
fc.invitecap.caption = "玩家"
-- The members five at a time: ↑ and ↓ turn them while there are more.
local memberFirst = 0
for i = 0, kRows - 1 do fc["m" .. i] = Row(10, 80 + i * 22, 250, function() FamilyMemberMenuOpen(memberFirst + i) end) end
local function TurnMembers(step) return function()
    local first = memberFirst + step * kRows
    if first >= 0 and first < GetMyFamilyMemNum() then memberFirst = first end
    FamilyBoxRefresh()
end end
-- The members sorted by a column (a second press turns the order round),
-- those on line first while 在线优先 is on.
local kMemberSorts = { { 0, "名称" }, { 1, "职位" }, { 2, "等级" }, { 3, "贡献" } }
for i, k in ipairs(kMemberSorts) do
    local b = UiFlatButton(10 + (i - 1) * 42, 186, 40, k[2], function()
        SetFamilyDetailSortType(k[1])
        memberFirst = 0
        FamilyBoxRefresh()
    end)
    b.rect[4] = 18
    fc["msort" .. k[1]] = b
end
fc.monline = UiSwitch(page .. ".family.monline", 180, 186, 76, 18, "在线优先", function()
    SetFamilyDetailOnline(Win_IsChecked(page .. ".family.monline") and 1 or 0)
    memberFirst = 0
    FamilyBoxRefresh()
end)
fc.mup = UiFlatButton(264, 80, 28, "↑", TurnMembers(-1))
fc.mdown = UiFlatButton(264, 168, 28, "↓", TurnMembers(1))
fc.refresh = Button(4, 232, 96, "刷新", function() UpdateMyFamilyInfo(true) end)
fc.list = Button(102, 232, 96, "列表", function() FamilyListOpen() end)
fc.relation = Button(200, 232, 96, "关系", function() FamilyRelationOpen() end)
fc.treasury = Button(4, 266, 96, "金库", function() FamilyTreasuryOpen() end)
fc.stash = Button(102, 266, 96, "仓库", function() FamStashNew(0) end)
-- Leaving: a member quits; the leader dissolves the family, or takes the
-- dissolution back while it is pending.
fc.quit = Button(200, 266, 96, "退出家族", function() QuitFamily() end)
fc.dismiss = Button(200, 266, 96, "解散家族", function() FamilyDismiss() end)
fc.undismiss = Button(200, 266, 96, "取消解散", function() FamilyCancelDismiss() end)
-- (one place: the refresh shows the one the player's rights allow)
fc.quit.visible, fc.dismiss.visible, fc.undismiss.visible = 0, 0, 0
local function Typed(path) return Win_GetText(page .. "." .. path) end
fc.logoset = Button(460, 54, 52, "修改", function() UpdateFamilyLogo(Typed("family.logoedit")) end)
fc.invite = Button(306, 114, 100, "邀请入族", function()
    if Typed("family.invitename") ~= "" then InviteJoinFamily(Typed("family.invitename"), "") end
end)
fc.house = Button(412, 114, 100, "邀请进屋", function()
    if Typed("family.invitename") ~= "" then InviteJoinFmHouse(Typed("family.invitename")) end
end)
fc.positions = Button(306, 148, 100, "职位", function() FamilyPositionsOpen("") end)
fc.upgrade = Button(412, 148, 100, "升级家族", function() FamilyUpgrade() end)
-- Flips joining by request: the button names what a press does.
fc.joinset = Button(306, 182, 100, "禁止加入", function() FamMemJoinSet(1 - IsJoinDeny()) end)
fc.stoptransfer = Button(412, 182, 100, "停止转让", function() FamStopTransfer() end)
fc.stashpwd = Button(306, 216, 100, "仓库改密", function() FamilyStashPwdOpen("modify") end)
fc.stashauth = Button(412, 216, 100, "申请仓库", function() FamApplyStashAuth() end)

-- The controls of the right side that the player's rights allow.
local function FamilyRightsRefresh(d)
    local inFamily = d.name ~= ""
    local rank = GetMyRightInFamily()
    local leader, elder = rank == 1, rank == 1 or rank == 2
    local invite = inFamily and GetFamilyPermission(5)
    local house = inFamily and ReqFmHouse(d.name) == 1
    Set("family.logo", inFamily and ("宣言: " .. d.logo) or "")
    for _, c in ipairs({ "logoedit", "logoset", "positions", "joinset" }) do ShowIf("family." .. c, elder) end
    for _, c in ipairs({ "invitecap", "invitename" }) do ShowIf("family." .. c, invite or house) end
    ShowIf("family.invite", invite)
    ShowIf("family.house", house)
    ShowIf("family.upgrade", leader)
    ShowIf("family.stoptransfer", leader and IsJobSeling() ~= 0)
    -- 仓库 names a stash's new password: the leader's, as is its change.
    ShowIf("family.stash", leader)
    ShowIf("family.stashpwd", leader)
    ShowIf("family.stashauth", inFamily and not leader)
    local pending = GetFamilyStatus() == 1
    ShowIf("family.quit", inFamily and not leader)
    ShowIf("family.dismiss", leader and not pending)
    ShowIf("family.undismiss", leader and pending)
    Set("family.joinset", IsJoinDeny() == 1 and "允许加入" or "禁止加入")
end

function FamilyBoxRefresh()
    local d = GetFamilyDetialInfo()
    if d.name == "" then
        Set("family.name", "你不在家族中")
        Set("family.level", "")
    else
        Set("family.name", d.name)
        Set("family.level", d.level .. "级家族  " .. d.memcount .. "人  声望" .. d.prestige)
    end
    local n = GetMyFamilyMemNum()
    if memberFirst >= n then memberFirst = 0 end
    for _, c in ipairs({ "mup", "mdown" }) do ShowIf("family." .. c, n > kRows) end
    for i = 0, kRows - 1 do
        local m = GetFamilyMemInfo(0, memberFirst + i)
        local text = ""
        if m then
            text = m.name .. "  " .. (kRightNames[m.right] or m.posname) .. "  " .. m.level
            text = text .. (m.bonline and "  在线" or "  离线")
        end
        Set("family.m" .. i, text)
    end
    Win_SetCheck(page .. ".family.monline", IsFmlShowOnline() == true or IsFmlShowOnline() == 1)
    Set("family.allies", "同盟" .. d.allycount .. "个  敌对" .. d.hoscount .. "个")
    FamilyRightsRefresh(d)
end

function FamilyBoxOpen() return Open("family", FamilyBoxRefresh) end

-- ---- the member menu ----
-- A click on a member of the family box brings it up at the pointer with
-- what the player's rights allow on that member: expelling him (the leader
-- and the elders, on a lower rank), the positions page to confer or take
-- back his position (the same), handing him the leadership (the leader).
-- A choice, 关闭 or a click outside puts it away.
local kMenuW, kEntryH = 112, 26
local menuMember = ""
local kMemberMenu = {
    { "kick", "踢出家族", function(name) KickOutFamily(name) end },
    { "pos", "任免职位", function(name) FamilyPositionsOpen(name) end },
    { "transfer", "转让族长", function(name) TransferPosFamily(name) end },
}
local menuKids = {
    name = { type = "LABEL", rect = { 6, 0, kMenuW - 12, 28 }, captionrect = { 0, 6, kMenuW - 12, 18 }, textsize = 12,
             textstyle = 4, drawcolor = kHead, groupstop = 0 },
}
for i, e in ipairs(kMemberMenu) do
    menuKids[e[1]] = UiMenuRow(i, kMenuW, kEntryH, e[2], function()
        Win_ShowWidget(page .. ".fammenu", false)
        e[3](menuMember)
    end)
end
menuKids.close = UiMenuRow(#kMemberMenu + 1, kMenuW, kEntryH + 2, "关闭", function() Win_ShowWidget(page .. ".fammenu", false) end)
children.fammenu = {
    type = "MENU", rect = { 0, 0, kMenuW, 28 + (#kMemberMenu + 1) * kEntryH + 2 }, drawflag = 3, visible = 0,
    bkcolor = { 24, 32, 48, 255 }, edgecolor = { 225, 200, 155, 255 }, children = menuKids,
}

-- Whether the player's rights allow a menu entry on member m.
local function MemberEntryAllowed(entry, m)
    if m.name == MyName() then return false end
    local rank = GetMyRightInFamily()
    if entry == "transfer" then return rank == 1 end
    if (rank ~= 1 and rank ~= 2) or rank >= m.right then return false end
    if entry == "pos" then return select(3, GetPosNumFamily()) > 0 end
    return true
end

-- The menu of the family's member i (as the family box lists them); false
-- (and no menu) when the player may do nothing on that member.
function FamilyMemberMenuOpen(i)
    local path = page .. ".fammenu"
    local m = GetFamilyMemInfo(0, i)
    local h = 28 + kEntryH + 2
    if m then
        for _, e in ipairs(kMemberMenu) do
            local shown = MemberEntryAllowed(e[1], m)
            Win_ShowWidget(path .. "." .. e[1], shown)
            if shown then h = h + kEntryH end
        end
    end
    if h == 28 + kEntryH + 2 then
        Win_ShowWidget(path, false)
        return false
    end
    menuMember = m.name
    Set("fammenu.name", m.name)
    Win_AjustSelf(path)
    UiShowAtPointer(page, path, kMenuW, h)
    return true
end

-- ---- the positions page ----
-- The positions the player may confer (the leader: the elder and the
-- custom positions; an elder: the custom positions), six rows a page. Opened
-- for a member from his menu, it confers the chosen position on him (任命)
-- or takes his back (解除职位, while he holds one). The leader also names a
-- new custom position with the right it carries (新建), gives the chosen
-- custom position the right shown (修改) or deletes it (删除): the rights a
-- custom position may carry are the game's, by name, each press of the
-- right's button the next, with its description under the buttons.
local kPosRows = 6
local pos = { member = "", first = 0, chosen = -1, right = -1 }
children.fampos = Panel("fampos", 380, 120, 300, 370, "家族职位", {
    member = Label(10, 34, 280, 16, kHead),
    namecap = Label(10, 232, 36, 16),
    name = Edit(46, 230, 110),
    levelcap = Label(164, 232, 36, 16),
    rightdesc = Label(10, 292, 280, 34),
})
local pc = children.fampos.children
pc.namecap.caption, pc.levelcap.caption = "名称", "权限"
pc.name.maxchar = 8
-- The right picked for a custom position: its name, description and level
-- (nil while none is picked).
local function PickedRight()
    local _, n = GetRightNumFamily()
    if pos.right < 0 or pos.right >= (n or 0) then return nil end
    return GetRightInfoFamily(1, pos.right)
end
local function ShowPickedRight()
    local name, desc = PickedRight()
    Set("fampos.level", name or "选择权限")
    Set("fampos.rightdesc", desc or "")
end
pc.level = UiFlatButton(200, 228, 90, "选择权限", function()
    local _, n = GetRightNumFamily()
    if (n or 0) <= 0 then return end
    pos.right = (pos.right + 1) % n
    ShowPickedRight()
end)
local function PositionCount() return select(3, GetPosNumFamily()) end
-- The leader's first row is the elder, not a custom position.
local function CustomPosition(i)
    if i < 0 or i >= PositionCount() or (GetMyRightInFamily() == 1 and i == 0) then return nil end
    return (GetPosInfoFamily(2, i))
end
local function ChosenPosition()
    if pos.chosen < 0 or pos.chosen >= PositionCount() then return nil end
    return (GetPosInfoFamily(2, pos.chosen))
end
for i = 0, kPosRows - 1 do
    pc["p" .. i] = Row(10, 56 + i * 22, 246, function()
        pos.chosen = pos.first + i
        FamilyPositionsRefresh()
    end)
end
local function TurnPositions(step) return function()
    local first = pos.first + step * kPosRows
    if first >= 0 and first < PositionCount() then pos.first = first end
    FamilyPositionsRefresh()
end end
pc.up = UiFlatButton(262, 56, 28, "↑", TurnPositions(-1))
pc.down = UiFlatButton(262, 166, 28, "↓", TurnPositions(1))
pc.confer = Button(4, 196, 96, "任命", function()
    local name = ChosenPosition()
    if name ~= nil and pos.member ~= "" then ConferPosFamily(pos.member, name) end
end)
pc.release = Button(102, 196, 96, "解除职位", function() ReleasePosFamily(pos.member) end)
pc.define = Button(4, 262, 96, "新建", function()
    local _, _, level = PickedRight()
    if Typed("fampos.name") ~= "" and level ~= nil then DefinePosFamily(Typed("fampos.name"), level) end
end)
pc.update = Button(102, 262, 96, "修改", function()
    local name = CustomPosition(pos.chosen)
    local _, _, level = PickedRight()
    if name ~= nil and level ~= nil then UpdatePosFamily(name, level) end
end)
pc.delete = Button(200, 262, 96, "删除", function()
    local name = CustomPosition(pos.chosen)
    if name ~= nil then DelPosFamily(name) end
end)

function FamilyPositionsRefresh()
    local n = PositionCount()
    if pos.first >= n then pos.first = 0 end
    if pos.chosen >= n then pos.chosen = -1 end
    for i = 0, kPosRows - 1 do
        local k = pos.first + i
        local text = ""
        if k < n then
            local name, _, levelName = GetPosInfoFamily(2, k)
            text = (k == pos.chosen and "> " or "") .. name .. "  " .. levelName
        end
        Set("fampos.p" .. i, text)
    end
    local m = pos.member ~= "" and GetFamilyMemInfoEx(0, pos.member) or nil
    Set("fampos.member", m and ("成员: " .. m.name .. "  " .. (kRightNames[m.right] or m.posname)) or "")
    ShowIf("fampos.confer", m ~= nil)
    -- Only a position other than the ordinary member's is taken back.
    ShowIf("fampos.release", m ~= nil and m.right ~= 10)
    local leader = GetMyRightInFamily() == 1
    for _, c in ipairs({ "namecap", "name", "levelcap", "level", "rightdesc", "define", "update", "delete" }) do
        ShowIf("fampos." .. c, leader)
    end
    ShowPickedRight()
end

-- member: the member the page confers on ("" for none).
function FamilyPositionsOpen(member)
    pos.member, pos.first, pos.chosen, pos.right = member or "", 0, -1, -1
    return Open("fampos", FamilyPositionsRefresh)
end

-- ---- the family list ----
-- A click on a family chooses it; out of a family the player asks to join
-- the chosen one with the words typed beside 申请加入; the leader makes it
-- an ally (结盟) or hostile (敌对), or ends either (解除关系): an ally turns
-- hostile, or a hostile an ally, only by way of none. Closing the list
-- tells the server.
local list = { first = 0, key = 6, up = false, chosen = -1 }
children.familylist = Panel("familylist", 220, 110, 420, 300, "家族列表", {
    pageno = Label(360, 12, 50, 16),
    applycap = Label(10, 198, 36, 16),
    applytext = Edit(46, 196, 224),
    findname = Edit(10, 268, 160),
}, function() CloseFmListPanel() end)
local lc = children.familylist.children
lc.applycap.caption = "留言"
lc.applytext.maxchar = 128
local kSortKeys = { { 1, "名称" }, { 2, "等级" }, { 3, "人数" }, { 4, "声望" } }
-- A sort button: the manager flips its direction on each call; the mark follows.
function FamilyListSort(key)
    if list.key == key then list.up = not list.up else list.up = true end
    list.key = key
    list.chosen = -1
    SetFamilySortType(key)
    FamilyListRefresh()
end
for i, k in ipairs(kSortKeys) do
    lc["sort" .. k[1]] = Button(10 + (i - 1) * 98, 34, 96, k[2], function() FamilyListSort(k[1]) end)
end
for i = 0, kRows - 1 do
    lc["r" .. i] = Row(10, 64 + i * 24, 400, function()
        if list.first + i < GetNumFamily() then list.chosen = list.first + i end
        FamilyListRefresh()
    end)
end
lc.apply = Button(276, 194, 96, "申请加入", function()
    if list.chosen < 0 or list.chosen >= GetNumFamily() then return end
    ApplyJoinFamily(GetFamilyInfo(list.chosen).name, "", Typed("familylist.applytext"))
end)
-- The chosen family's name and relation (0 ally, 1 hostile, 2 none), nil
-- when none is chosen or it is the player's own.
local function ChosenFamily()
    if list.chosen < 0 or list.chosen >= GetNumFamily() then return nil end
    local f = GetFamilyInfo(list.chosen)
    if f.name == GetFamilyDetialInfo().name then return nil end
    return f.name, f.status
end
local function Relation(wanted) return function()
    local name = ChosenFamily()
    if name then ChangeFamilyFlag(name, wanted) end
end end
lc.ally = Button(10, 194, 96, "结盟", Relation(0))
lc.hostile = Button(108, 194, 96, "敌对", Relation(1))
lc.unrelate = Button(206, 194, 96, "解除关系", Relation(2))
-- (the leader's, in the place of a player's words out of a family)
lc.ally.visible, lc.hostile.visible, lc.unrelate.visible = 0, 0, 0
lc.prev = Button(10, 230, 96, "上页", function()
    if list.first >= kRows then list.first = list.first - kRows end
    FamilyListRefresh()
end)
lc.next = Button(108, 230, 96, "下页", function()
    if list.first + kRows < GetNumFamily() then list.first = list.first + kRows end
    FamilyListRefresh()
end)

lc.found = Button(206, 230, 96, "创建", function() FamilyFoundOpen() end)
-- A family found by the name typed comes to the top of the list, chosen,
-- on the first page; a name not listed is said so.
lc.find = Button(174, 266, 96, "查找", function()
    local name = Typed("familylist.findname")
    if name == "" then return end
    if FamilyFindByName(name) < 0 then
        list.chosen = -1
        list.first = 0
        FamilyListRefresh()
        Set("familylist.pageno", "无此家族")
        return
    end
    list.first, list.chosen = 0, 0
    FamilyListRefresh()
end)

function FamilyListRefresh()
    for i, k in ipairs(kSortKeys) do
        local mark = ""
        if list.key == k[1] then mark = list.up and "↑" or "↓" end
        Set("familylist.sort" .. k[1], k[2] .. mark)
    end
    local n = GetNumFamily()
    if list.first >= n then list.first = 0 end
    if list.chosen >= n then list.chosen = -1 end
    for i = 0, kRows - 1 do
        local text = ""
        if list.first + i < n then
            local f = GetFamilyInfo(list.first + i)
            local rel = ({ [0] = "同盟", [1] = "敌对" })[f.status] or ""
            text = f.name .. "  " .. f.level .. "级  " .. f.memnum .. "人  声望" .. f.prestige .. "  " .. rel
            if list.first + i == list.chosen then text = "> " .. text end
        end
        Set("familylist.r" .. i, text)
    end
    Set("familylist.pageno", (math.floor(list.first / kRows) + 1) .. "/" .. math.max(1, math.ceil(n / kRows)))
    -- Only a player out of a family asks to join one; only the leader
    -- changes relations, an ally or a hostile back to none first.
    local out = GetMyRightInFamily() < 0
    for _, c in ipairs({ "applycap", "applytext", "apply" }) do ShowIf("familylist." .. c, out) end
    local leader = GetMyRightInFamily() == 1
    local _, relation = ChosenFamily()
    ShowIf("familylist.ally", leader and relation == 2)
    ShowIf("familylist.hostile", leader and relation == 2)
    ShowIf("familylist.unrelate", leader and (relation == 0 or relation == 1))
end

function FamilyListOpen() return Open("familylist", FamilyListRefresh) end

-- ---- founding a family ----
-- The emblem is the picture file named (30 by 30, BMP or TGA), or the first
-- stock emblem when none is named; founding sends the request and closes.
children.familyfound = Panel("familyfound", 372, 200, 280, 200, "创建家族", {
    namecap = Label(10, 38, 56, 16),
    name = Edit(70, 36, 200),
    textcap = Label(10, 64, 56, 16),
    text = Edit(70, 62, 200),
    piccap = Label(10, 90, 56, 16),
    picture = Edit(70, 88, 200),
    -- The emblem 预览 loaded: the stock one, or the picture named.
    emblem = { type = "WIDGET", rect = { 236, 130, 32, 32 }, drawflag = 1, edgecolor = { 110, 96, 70, 255 },
               style = 0x2000000, custombuffer = 14 },
})
local ffc = children.familyfound.children
ffc.namecap.caption, ffc.textcap.caption, ffc.piccap.caption = "名称", "宣言", "徽章图片"
ffc.text.maxchar, ffc.picture.maxchar = 128, 64
local function FoundText(box) return Win_GetText(page .. ".familyfound." .. box) end
ffc.found = Button(4, 136, 96, "创建", function()
    local picture = FoundText("picture")
    FamilyCreate(FoundText("name"), FoundText("text"), picture ~= "" and -1 or 0, picture)
    Win_ShowWidget(page .. ".familyfound", false)
end)
ffc.preview = Button(104, 136, 76, "预览", function()
    local picture = FoundText("picture")
    FamilyPreviewEmblem(picture ~= "" and -1 or 0, picture)
end)

function FamilyFoundOpen()
    for _, box in ipairs({ "name", "text", "picture" }) do Set("familyfound." .. box, "") end
    return Open("familyfound", function() end)
end

-- ---- the land votes ----
-- The lands' vote list the server sends (UI event 209): the families in
-- the order of their votes, the game's rows (kind 172: rank, family,
-- votes), and the player's own family's votes below them.
children.landvotes = Panel("landvotes", 560, 120, 300, 280, "领地投票", {
    rows = {
        type = "LISTBOX", rect = { 10, 34, 280, 200 }, extendstyle = 0x12, itemheight = 20, itemnum = 0,
        textsize = 12, dragtype = 172, drawflag = 3, bkcolor = { 16, 20, 32, 255 }, edgecolor = { 70, 80, 110, 255 },
    },
    mine = Label(10, 250, 180, 16, kHead),
})
function LandVotesRefresh()
    local v = GetLandVoteInfo()
    Win_SetValue(page .. ".landvotes.rows", math.min(tonumber(v.listnum) or 0, 10), 32)
    Set("landvotes.mine", v.name ~= "" and ("本族: " .. v.name .. "  " .. (v.num ~= "" and (tostring(v.num) .. "票") or "无票")) or "")
end
UiAfterEvent(screen, "OnLandVoteList", function(open)
    if tonumber(open) == 1 then Open("landvotes", LandVotesRefresh) elseif Visible("landvotes") then LandVotesRefresh() end
end)

-- ---- the relation panel ----
children.familyrel = Panel("familyrel", 240, 130, 300, 200, "家族关系", {})
local rc = children.familyrel.children
for i = 0, kRows - 1 do rc["r" .. i] = Label(10, 34 + i * 22, 280, 18) end
rc.close.OnClick = function()
    CloseFmRelationPanel()
    Win_ShowWidget(page .. ".familyrel", false)
end

function FamilyRelationRefresh()
    local d = GetFamilyDetialInfo()
    local rows = {}
    for i = 0, d.allycount - 1 do rows[#rows + 1] = "同盟  " .. GetFaminlyRelation(0, i).name end
    for i = 0, d.hoscount - 1 do rows[#rows + 1] = "敌对  " .. GetFaminlyRelation(1, i).name end
    for i = 0, kRows - 1 do Set("familyrel.r" .. i, rows[i + 1] or "") end
end

function FamilyRelationOpen()
    OpenFmRelationPanel()
    return Open("familyrel", FamilyRelationRefresh)
end

-- ---- the stash password dialog ----
-- Three forms: a new password typed twice (the family box's 仓库, mode 1 of
-- the game's event), the password asked for (mode 0: before the stash
-- opens, or to grant a member's request to use it; 关闭 then tells the
-- server the stash stays shut) and the password changed (仓库改密: the old
-- one, then the new one twice). The game empties each box it reads.
local stashForm = "new"
local kStashForms = {
    new = { "请输入两次新密码", 2 },
    verify = { "请输入仓库密码", 1 },
    modify = { "请输入旧密码和两次新密码", 3 },
}
children.famstashpwd = Panel("famstashpwd", 260, 150, 260, 176, "家族仓库密码", {
    hint = Label(10, 34, 240, 16),
    pwd1 = UiPassword(Edit(10, 56, 240)),
    pwd2 = UiPassword(Edit(10, 82, 240)),
    pwd3 = UiPassword(Edit(10, 108, 240)),
}, function() if stashForm == "verify" then CancelInputGaragePwd() end end)
local function StashBox(n) return page .. ".famstashpwd.pwd" .. n end
children.famstashpwd.children.ok = Button(4, 142, 96, "确定", function()
    local done = true
    if stashForm == "verify" then
        InputGaragePwd(StashBox(1))
    elseif stashForm == "modify" then
        done = ModifyGaragePwd(StashBox(1), StashBox(2), StashBox(3))
    else
        done = SetGaragePwd(StashBox(1), StashBox(2))
    end
    if done then Win_ShowWidget(page .. ".famstashpwd", false) end
end)

-- form: "new", "verify" or "modify".
function FamilyStashPwdOpen(form)
    stashForm = form
    local f = kStashForms[form]
    Set("famstashpwd.hint", f[1])
    for n = 1, 3 do
        Set("famstashpwd.pwd" .. n, "")
        ShowIf("famstashpwd.pwd" .. n, n <= f[2])
    end
    UiShowOnTop(page .. ".famstashpwd", true)
    return true
end

-- ---- the treasury box ----
children.famtreasury = Panel("famtreasury", 240, 120, 340, 240, "家族金库", {
    maps = Label(10, 34, 300, 16, kHead),
    inhand = Label(10, 56, 300, 16),
    total = Label(10, 78, 300, 16),
    rate = Label(10, 100, 300, 16),
    rateedit = Edit(10, 126, 80),
    amount = Edit(10, 156, 120),
})
local tc = children.famtreasury.children
tc.setrate = Button(100, 122, 96, "设税率", function() RevenueSetRate(tonumber(Win_GetText(page .. ".famtreasury.rateedit")) or 0) end)
tc.take = Button(136, 154, 96, "提取", function() RevenueGetTax(Win_GetText(page .. ".famtreasury.amount")) end)
tc.put = Button(234, 154, 96, "存入", function() RevenuePutTax(Win_GetText(page .. ".famtreasury.amount")) end)

local treasuryMaps = ""
function FamilyTreasuryRefresh()
    local r = GetRevenueValue()
    Set("famtreasury.maps", treasuryMaps)
    Set("famtreasury.inhand", "金库: " .. r.taxinhandgold .. "金" .. r.taxinhandsilver .. "银" .. r.taxinhandcopper .. "铜")
    Set("famtreasury.total", "总税收: " .. r.totaltaxgold .. "金" .. r.totaltaxsilver .. "银")
    Set("famtreasury.rate", "税率: " .. r.taxrate .. "%")
end

function FamilyTreasuryOpen() return Open("famtreasury", FamilyTreasuryRefresh) end
-- UI event 230: the server answered a transfer (its words go to the chat):
-- the amount is spent, the box empties for the next one.
local treasuryBefore = screen.OnTreasuryResult
screen.OnTreasuryResult = function(...)
    if treasuryBefore then treasuryBefore(...) end
    Set("famtreasury.amount", "")
    FamilyTreasuryRefresh()
end

-- ---- the button that opens the family box ----
local Opener = UiOpenerBar(children, "familybar", { 796, 704, 57, 28 }, page, UiFlatButton)
Opener(0, "家族", "family", function() FamilyBoxRefresh() end)

-- ---- the events ----
local function After(event, refresh)
    local before = screen[event]
    screen[event] = function(...)
        if before then before(...) end
        refresh(...)
    end
end
After("OnFamilyC", function()
    FamilyBoxRefresh()
    if Visible("familylist") then FamilyListRefresh() end
    if Visible("familyrel") then FamilyRelationRefresh() end
    if Visible("fampos") then FamilyPositionsRefresh() end
end)
After("OnFamilyA", function() if Visible("familylist") then FamilyListRefresh() end end)
-- Event 89 (game event 1334): mode 1 asks for a new stash password, mode 0
-- for the password.
After("OnFamilyResult", function(code)
    if code == 1 then FamilyStashPwdOpen("new") elseif code == 0 then FamilyStashPwdOpen("verify") end
end)
After("OnFamilyRevenue", function(maps)
    treasuryMaps = tostring(maps or "")
    FamilyTreasuryRefresh()
end)

-- The family war boxes (gameui_famwar.lua) are built with the same pieces.
FamilyUiKit = { Edit = Edit, Panel = Panel, Set = Set, Visible = Visible, Open = Open, After = After }
