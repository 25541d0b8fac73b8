-- The family war boxes of the world page, loaded after gameui_family.lua:
-- the land box (the four lands with their lords, declare and join buttons,
-- the war's counts and the history text), the alliances of the war looked
-- at (the attacker families and the lord alliance, a family's card asked
-- for, joining or kicking a family, a red name exempted), the war history
-- with its details, the wage panel of the lord family, the family activity
-- box (vote and bonus rankings, the members registered and their edit), the
-- family PK activity (entry, rankings, votes, the fighters' registration),
-- the points exchange with its goods and cart and the holy-war vote. They
-- read the land war, activity and vote getters and open on their events.
local page = "UI.gameui"
local children = UI.children.gameui.children
local kHead = { 254, 217, 0, 255 }

local Label, Button = UiLabel, UiSmallButton
local Kit = FamilyUiKit
local Panel, Set, Visible, Open, After = Kit.Panel, Kit.Set, Kit.Visible, Kit.Open, Kit.After

-- A short number field.
local function Edit(x, y, w)
    local e = Kit.Edit(x, y, w)
    e.maxchar = 10
    return e
end

-- An owner-drawn list of a feature's rows (kind), n rows shown by Rows.
-- Vertical (style 2) and drawn clipped to itself (8): a row a turn left
-- half above the list would otherwise be drawn whole over what is above it.
local function List(x, y, w, h, kind, rowHeight)
    return {
        type = "LISTBOX", rect = { x, y, w, h }, style = 0xA, extendstyle = 0x12, itemheight = rowHeight, itemnum = 0,
        textsize = 12, dragtype = kind, drawflag = 3, bkcolor = { 16, 20, 32, 255 }, edgecolor = { 70, 80, 110, 255 },
    }
end
local function Rows(path, n) Win_SetValue(page .. "." .. path, n or 0, 32) end


-- ---- the land box ----
local landSel = 0
local histShown = false
-- The lands are the land war's list rows (city, lord, tax, members on line
-- and in all); a mark shows the land the buttons act on. Below them, once a
-- war's detail came, its whole history text a line a row, with a bar at
-- its right edge once the text runs past the box (its arrows step a line,
-- its thumb runs through it): the attackers, the counts and the outcome
-- come below the first lines.
children.landwar = Panel("landwar", 180, 70, 380, 340, "领地战", {
    families = Label(10, 134, 360, 16, kHead),
    lands = List(22, 32, 348, 98, 194, 24),
    mark = Label(8, 36, 14, 18),
    hist = {
        type = "TEXTLIST", rect = { 10, 156, 360, 112 }, clientrect = { 0, 0, 342, 112 }, textsize = 12, textstyle = 4,
        maxline = 200, rowspace = 2, extendstyle = 0, drawcolor = { 247, 245, 245, 255 },
        children = { bar = UiScrollBar(344, 0, 16, 112, 14) },
    },
})
local wc = children.landwar.children
wc.declare = Button(4, 272, 90, "宣战", function() StartLandWar(landSel) end)
wc.join = Button(96, 272, 90, "参战", function() LandWarMenuJoinRes(landSel) end)
wc.history = Button(188, 272, 90, "历史", function() FamilyLandHistListReq() end)
wc.wage = Button(4, 306, 90, "工资", function() LandWageOpen() end)
wc.exit = Button(96, 306, 90, "退出", function() FamilyLandWarExitReq(0, 0) end)

function LandWarRefresh()
    -- Wages are the lord leader's to set.
    Win_ShowWidget(page .. ".landwar.wage", FamilyLandIsLandLeader() == 1)
    local n = GetLandWarInfoNum()
    Rows("landwar.lands", n)
    Set("landwar.mark", landSel < n and ">" or "")
    Win_RelativePos(page .. ".landwar.mark", 8, 36 + landSel * 24)
    local attackers, lords = GetLandFamilyCount()
    Set("landwar.families", "攻方家族" .. attackers .. "个  领主联盟" .. lords .. "个")
    -- The history text once a war's detail came, from its first line.
    local hist = page .. ".landwar.hist"
    Win_SetValue(hist, 0, 32)
    if histShown then
        local text = GetFMLandHistDetail()
        if string.sub(text, -1) ~= "\n" then text = text .. "\n" end
        -- (a blank line keeps its height as a space)
        for line in string.gmatch(text, "([^\n]*)\n") do Win_SetText(hist, line ~= "" and line or " ", 405, 4294440437) end
    end
    Win_SetValue(hist, 0, 19)
end

function LandWarOpen(index)
    landSel = index or landSel
    return Open("landwar", LandWarRefresh)
end

-- ---- the war's alliances ----
-- The attacker families (a family after its alliance's first indented) and
-- the lord alliance are the land war's list rows; the buttons act on the
-- family chosen in either list (the attackers' first).
children.landally = Panel("landally", 566, 70, 290, 340, "领地联盟", {
    atk_t = Label(10, 32, 270, 16, kHead),
    attackers = List(10, 50, 270, 96, 176, 20),
    lords_t = Label(10, 150, 270, 16, kHead),
    lords = List(10, 168, 270, 76, 177, 20),
    card = Label(10, 280, 270, 16),
    exempt = Edit(4, 308, 88),
})
local lc = children.landally.children
-- The chosen family: the request's kind (0 an attacker, 1 the lord
-- alliance) and index, nil when none is chosen.
local function ChosenFamily()
    local a = Win_GetValue(page .. ".landally.attackers", 18) or -1
    if a >= 0 then return 0, a end
    local l = Win_GetValue(page .. ".landally.lords", 18) or -1
    if l >= 0 then return 1, l end
end
local function OnChosen(request) return function()
    local kind, index = ChosenFamily()
    if kind then request(kind, index) end
end end
lc.card_b = Button(4, 250, 90, "名片", OnChosen(function(k, i) FamilyLandMenuFMReq(k, i) end))
lc.joinally = Button(96, 250, 90, "加入联盟", OnChosen(function(k, i) FamilyJoinLandWarReq(k, i) end))
lc.kick = Button(188, 250, 90, "踢出联盟", OnChosen(function(k, i) FamilyKickFMReq(k, i) end))
lc.exempt_b = Button(96, 306, 90, "豁免红名", function()
    local name = Win_GetText(page .. ".landally.exempt")
    if name ~= "" then FamilyLandExemptPlayer(name) end
end)

function LandAllyRefresh()
    local attackers, lords = GetLandFamilyCount()
    Set("landally.atk_t", "攻方家族 " .. attackers .. "个")
    Set("landally.lords_t", "领主联盟 " .. lords .. "个")
    Rows("landally.attackers", attackers)
    Rows("landally.lords", lords)
end

function LandAllyOpen() return Open("landally", LandAllyRefresh) end

-- A family's card, as the server sends it when its alliance is asked for.
local function ShowFamilyCard()
    local c = GetFMLandFamily()
    Set("landally.card", "名片: " .. c.fmname .. "  " .. c.fmlevel .. "级  族长" .. c.leader .. "  " .. c.online .. "/" .. c.total .. "人")
end

-- ---- the war history ----
-- The past wars are the land war's list rows (date, land, challenger and
-- outcome, as wide as such a line runs); 详情 asks for the chosen one's
-- detail, which the land box shows.
children.landhist = Panel("landhist", 566, 420, 380, 190, "领地战历史", {
    wars = List(10, 32, 360, 114, 178, 22),
})
children.landhist.children.detail = Button(4, 156, 90, "详情", function()
    local i = Win_GetValue(page .. ".landhist.wars", 18) or -1
    if i >= 0 then FamilyLandHistDetailReq(i) end
end)
local histCount = 0
function LandHistOpen()
    return Open("landhist", function() Rows("landhist.wars", histCount) end)
end

-- ---- the wage panel ----
-- The wage book is the land war's list rows: member, position, wage.
children.landwage = Panel("landwage", 220, 100, 320, 260, "领地工资", {
    total = Label(10, 150, 300, 16, kHead),
    -- A wage is whole gold, at most what a payment's copper field holds.
    wage = UiNumber(Edit(10, 176, 80), 2147),
    rows = List(10, 32, 300, 112, 195, 22),
    default = Label(100, 230, 210, 16),
})
local gc = children.landwage.children
-- A chosen member's row puts the member's wage in the field; 设定 gives the
-- typed wage to that member only, 默认 makes it everybody's default. An
-- empty field sets nothing. The book's default comes with the book (UI
-- event 227) and is shown below.
local wageRow = -1
local wageDefault = 0
local function TypedWage() return UiTypedNumber(page .. ".landwage.wage") end
gc.rows.OnClick = function(row)
    row = tonumber(row) or -1
    if row < 0 or row >= (GetFamilyDetialInfo().memcount or 0) then return end
    wageRow = row
    Win_SetText(page .. ".landwage.wage", tostring(GetFMLandPlayerWage(row).money))
end
gc.set = Button(96, 174, 90, "设定", function()
    local wage = TypedWage()
    if wageRow < 0 or not wage then return end
    SetFMLandPlayerWage(wageRow, wage)
    LandWageRefresh()
end)
gc.default = Button(188, 174, 90, "默认", function()
    local wage = TypedWage()
    if not wage then return end
    wageDefault = wage
    SetFMLandPlayerWage(-1, wage)
    LandWageRefresh()
end)
gc.pay = Button(4, 226, 90, "发放", function() FamilyLandSalaryReq() end)

function LandWageRefresh()
    Rows("landwage.rows", GetFamilyDetialInfo().memcount or 0)
    Set("landwage.total", "工资总额: " .. FamilyLandGetAllWage() .. "金")
    Set("landwage.default", "默认工资: " .. wageDefault .. "金")
end

function LandWageOpen() return Open("landwage", LandWageRefresh) end

-- ---- the family activity box ----
-- Above, the vote ranking; below, the registration: the family's members
-- (the game's name rows, paged with ↑ and ↓; 加入 adds the chosen one)
-- beside the members registered (the game's list rows; 移出 takes the
-- chosen row out), sent with 报名.
local kRegRows = 5
children.fmactivity = Panel("fmactivity", 200, 90, 320, 400, "家族活动", {
    mine = Label(10, 34, 300, 16, kHead),
    bonus = Label(10, 166, 300, 16, kHead),
    members_t = Label(10, 190, 100, 16, kHead),
    reg_t = Label(164, 190, 140, 16, kHead),
    members = List(10, 210, 140, kRegRows * 22, 156, 22),
    registered = List(164, 210, 146, kRegRows * 22, 157, 22),
    standby = Label(10, 348, 300, 16),
})
local ac = children.fmactivity.children
for i = 0, 4 do ac["r" .. i] = Label(10, 56 + i * 22, 300, 18) end
ac.up = UiFlatButton(108, 186, 20, "↑", UiListPager(page .. ".fmactivity.members", -1))
ac.down = UiFlatButton(130, 186, 20, "↓", UiListPager(page .. ".fmactivity.members", 1))
local function ActivityEdit(op, list) return function()
    local i = Win_GetValue(page .. ".fmactivity." .. list, 18) or -1
    if i >= 0 then ActivityMemListOperate(op, i) end
    FmActivityRefresh()
end end
ac.add = Button(10, 322, 140, "加入", ActivityEdit(0, "members"))
ac.remove = Button(164, 322, 146, "移出", ActivityEdit(1, "registered"))
ac.register = Button(4, 366, 96, "报名", function() AffirmActivityMemList() end)

function FmActivityRefresh()
    local m = GetFmVoteRankInfo(0)
    Set("fmactivity.mine", "本族: " .. m.name .. "  第" .. tostring(m.rank) .. "名  " .. tostring(m.num) .. "票")
    for i = 0, 4 do
        local r = GetFmVoteRankInfo(i + 1)
        local text = ""
        if r.name ~= "" then text = tostring(r.rank) .. ".  " .. r.name .. "  " .. tostring(r.num) end
        Set("fmactivity.r" .. i, text)
    end
    local b = GetFmBonusRankInfo()
    Set("fmactivity.bonus", b.name ~= "" and ("奖励排名: 第" .. tostring(b.rank) .. "名  " .. tostring(b.num)) or "")
    Set("fmactivity.members_t", "家族成员")
    Set("fmactivity.reg_t", "已报名")
    local standby = GetActivityStandbyMemNum()
    -- The member rows keep their page and choice while their count stands.
    local members = GetFamilyDetialInfo().memcount or 0
    if Win_GetValue(page .. ".fmactivity.members", 32) ~= members then Rows("fmactivity.members", members) end
    Rows("fmactivity.registered", standby)
    -- The registration's limit, once the server named one.
    local limit = tonumber(GetRegLimit()) or 0
    Set("fmactivity.standby", "报名人数: " .. standby .. (limit > 0 and ("  名额: " .. limit) or ""))
end

function FmActivityOpen() return Open("fmactivity", FmActivityRefresh) end
-- While the box is open the registration messages are its own (global
-- query 28): a members list does not undo an edit not yet sent.
children.fmactivity.OnSelfShow = function() SetGlobalQuery(28, 1) end
children.fmactivity.OnSelfHide = function() SetGlobalQuery(28, 0) end

-- ---- the family PK activity ----
-- The family's entry, the PK bonus and field rankings and the vote list
-- (the game's list rows, the family's own entry in each heading), and the
-- fighters' registration: the family's members (only those on line when
-- asked) beside the registered ones, moved with 加入 and 移出, a place more
-- asked for the chosen member with 增加名额, sent with 报名.
local pkEntry = ""
children.fmpk = Panel("fmpk", 190, 80, 430, 420, "家族PK活动", {
    entry = Label(10, 32, 410, 16, kHead),
    bonus_t = Label(10, 52, 210, 16, kHead),
    bonus = List(10, 70, 210, 92, 161, 20),
    field_t = Label(10, 168, 210, 16, kHead),
    field = List(10, 186, 210, 69, 163, 20),
    votes_t = Label(228, 52, 192, 16, kHead),
    votes = List(228, 70, 192, 92, 158, 20),
    cand_t = Label(228, 168, 94, 16, kHead),
    cands = List(228, 186, 94, 92, 168, 20),
    reg_t = Label(326, 168, 94, 16, kHead),
    reg = List(326, 186, 94, 92, 162, 20),
    limits = Label(10, 262, 200, 16),
})
local pc = children.fmpk.children
local function Chosen(list) return Win_GetValue(page .. ".fmpk." .. list, 18) or -1 end
local function PkEdit(op, list) return function()
    local i = Chosen(list)
    if i >= 0 then FPActivityMemListOperate(op, i) end
    FmPkRefresh()
end end
pc.add = Button(228, 284, 94, "加入", PkEdit(0, "cands"))
pc.remove = Button(326, 284, 94, "移出", PkEdit(1, "reg"))
local onlineOnly = 0
pc.online = Button(4, 330, 100, "只看在线", function()
    onlineOnly = 1 - onlineOnly
    SetFPMemOnline(onlineOnly)
    FmPkRefresh()
end)
pc.more = Button(108, 330, 100, "增加名额", function()
    FPReqAddLimitMem(Chosen("cands"))
    FPAddRegMemLimite()
end)
pc.register = Button(212, 330, 100, "报名", function() AffirmFPRegList() end)

function FmPkRefresh()
    Set("fmpk.entry", pkEntry)
    local b, f = GetFPBonusRankInfo(), GetFPFieldRankInfo()
    Set("fmpk.bonus_t", "奖励排名  本族 " .. tostring(b.num))
    Set("fmpk.field_t", "战场排名  本族 " .. tostring(f.num))
    Set("fmpk.votes_t", "投票")
    Set("fmpk.cand_t", onlineOnly == 1 and "在线成员" or "家族成员")
    Set("fmpk.reg_t", "已报名 " .. FPGetStandbyMemNum())
    Set("fmpk.limits", "名额 " .. FPGetRegLimit() .. "  奖励 " .. FPGetRegMemBonus())
    Rows("fmpk.cands", GetFPMemNum())
    Rows("fmpk.reg", FPGetStandbyMemNum())
end

local function PkRows(list, n)
    Rows("fmpk." .. list, tonumber(n) or 0)
    if Visible("fmpk") then FmPkRefresh() end
end
function FmPkOpen() return Open("fmpk", FmPkRefresh) end
-- While the box is open a registered list is the PK fighters' (global query 31).
children.fmpk.OnSelfShow = function() SetGlobalQuery(31, 1) end
children.fmpk.OnSelfHide = function() SetGlobalQuery(31, 0) end

-- ---- the points exchange ----
-- The goods on offer are item container 8, the cart container 9: a good
-- moved onto the cart (picked, then put, the amount asked) is paid with the
-- points left; a right click on a cart slot gives it back. While the box is
-- open the slot rules price moves in points (global query 27). The PK vote
-- uses the same box: its goods are the listed collectibles of the bag, moved
-- without a price (global query 30); 投票 casts the cart for the family, 兑换
-- (shown only then) hands the cart's collectibles in, and closing ends the
-- dialog.
local kExchangeSlots = 6
-- 1 the family's exchange, 0 the PK activity's, "vote" the PK vote.
local exchangeFamily = 1
children.fmexchange = Panel("fmexchange", 220, 110, 300, 290, "积分兑换", {
    points = Label(10, 34, 280, 16, kHead),
    goods = Label(10, 54, 170, 16),
    cart_t = Label(10, 118, 280, 16, kHead),
}, function()
    -- The family's cancel leaves the shop state to the client; the PK
    -- activity's end resets it itself.
    if exchangeFamily == "vote" then
        EndFPExchange()
    elseif exchangeFamily == 1 then
        CancelExchange(0)
        EndExchangeDlg()
    else
        CancelExchange(1)
    end
end)
-- However the box goes, moves are priced in money again.
children.fmexchange.OnSelfHide = function()
    SetGlobalQuery(27, 0)
    SetGlobalQuery(30, 0)
end
local xc = children.fmexchange.children
for i = 0, kExchangeSlots - 1 do
    xc["o" .. i] = UiItemSlot(10 + i * 46, 76, 8, i)
    xc["c" .. i] = UiItemSlot(10 + i * 46, 138, 9, i)
    xc["c" .. i].OnRClick = function() CancelExchangeItem(i) end
end
-- The goods are shown six at a time: 上页 and 下页 turn the page.
local goodsPage = 0
local function ShowGoodsPage()
    for i = 0, kExchangeSlots - 1 do Win_SetValue(page .. ".fmexchange.o" .. i, goodsPage * kExchangeSlots + i, 38) end
end
local function TurnGoods(step) return function()
    local last = math.max(math.ceil(GetExchangeItems() / kExchangeSlots) - 1, 0)
    goodsPage = math.max(math.min(goodsPage + step, last), 0)
    ShowGoodsPage()
end end
xc.prev = UiFlatButton(184, 50, 54, "上页", TurnGoods(-1))
xc.next = UiFlatButton(240, 50, 54, "下页", TurnGoods(1))
xc.ok = Button(4, 256, 96, "兑换", function()
    if exchangeFamily == "vote" then FPVoteForFm() else ConfirmExchange(exchangeFamily) end
end)
xc.affirm = Button(4, 222, 96, "兑换", function() AffirmFPExchange() end)
xc.affirm.visible = 0
xc.clear = Button(102, 256, 96, "清空", function()
    ClearExchangeList()
    FmExchangeRefresh()
end)

function FmExchangeRefresh()
    local vote = exchangeFamily == "vote"
    Set("fmexchange.title", vote and "家族PK投票" or "积分兑换")
    Set("fmexchange.ok", vote and "投票" or "兑换")
    Win_ShowWidget(page .. ".fmexchange.affirm", vote)
    Set("fmexchange.points", vote and "投票物品" or ("剩余积分: " .. GetBonus(0) .. "  总积分: " .. GetBonus(1)))
    Set("fmexchange.goods", (vote and "可投物品: " or "可兑换物品: ") .. GetExchangeItems() .. "种")
    Set("fmexchange.cart_t", (vote and "投票清单: " or "兑换清单: ") .. GetNumUsedSlot(9) .. "种")
end

-- flag: 1 the family's exchange, 0 the PK activity's, "vote" the PK vote.
function FmExchangeOpen(flag)
    if flag ~= nil then exchangeFamily = flag end
    goodsPage = 0
    ShowGoodsPage()
    SetGlobalQuery(exchangeFamily == "vote" and 30 or 27, 1)
    return Open("fmexchange", FmExchangeRefresh)
end

-- ---- the holy-war vote ----
local voteSel = 0
children.warvote = Panel("warvote", 200, 80, 360, 300, "圣战投票", {
    title = Label(10, 34, 340, 16, kHead),
    text = Label(10, 54, 340, 16),
    left = Label(10, 222, 340, 16),
}, function() CloseVoteDlg() end)
local vc = children.warvote.children
for i = 0, 5 do vc["v" .. i] = Label(10, 96 + i * 20, 340, 18) end
vc.vote = Button(4, 266, 96, "投票", function()
    local ok, cap = Vote(0, voteSel, 1)
    if ok ~= 2 then Set("warvote.left", "最多还能投" .. cap .. "票") end
end)

local voteTitle, voteText = "", ""
function WarVoteRefresh()
    Set("warvote.title", voteTitle)
    Set("warvote.text", voteText)
    for i = 0, 5 do
        local name, votes, decided = GetVoteBtnInfo(i)
        local text = ""
        if name ~= "" then text = (i == voteSel and "> " or "  ") .. name .. (decided == 1 and ("  " .. votes .. "票") or "") end
        Set("warvote.v" .. i, text)
    end
    local _, n = GetVoteInfo()
    Set("warvote.left", "可投票数: " .. n)
end

function WarVoteOpen() return Open("warvote", WarVoteRefresh) end

-- ---- the events ----
After("OnLandList", function() LandWarOpen() end)
After("OnLandWarInfo", function()
    if Visible("landwar") then LandWarRefresh() end
    LandAllyOpen()
end)
After("OnLandFamilyCard", function() ShowFamilyCard() end)
After("OnLandHistory", function(count)
    histCount = tonumber(count) or 0
    LandHistOpen()
end)
After("OnLandHistoryDetail", function()
    histShown = true
    if Visible("landwar") then LandWarRefresh() end
end)
-- A new book (open 1) carries its default wage; the paid book's event (open
-- 0) carries nothing more.
After("OnWageBook", function(open, members, gold, silver, copper, wage)
    if tonumber(open) == 1 then
        wageDefault = tonumber(wage) or 0
        LandWageOpen()
    elseif Visible("landwage") then
        LandWageRefresh()
    end
end)
After("OnFamilyVoteRanking", function() FmActivityOpen() end)
After("OnFamilyActivityMembers", function() if Visible("fmactivity") then FmActivityRefresh() end end)
After("OnFamilyActivityRegistered", function() if Visible("fmactivity") then FmActivityRefresh() end end)
After("OnFamilyBonusRanking", function() if Visible("fmactivity") then FmActivityRefresh() end end)
After("OnFamilyPointsExchange", function(open, flag) FmExchangeOpen(flag) end)
After("OnFamilyPointsExchangeB", function(open, flag) FmExchangeOpen(flag) end)
After("OnFamilyPkEntry", function(name, value, second, first)
    pkEntry = "报名家族: " .. tostring(name) .. "  " .. tostring(value) .. "  " .. tostring(first) .. "/" .. tostring(second)
    if Visible("fmpk") then FmPkRefresh() end
end)
After("OnFamilyPkRegistered", function() FmPkOpen() end)
After("OnFamilyPkGoods", function() FmExchangeOpen("vote") end)
After("OnFamilyPkLimits", function() if Visible("fmpk") then FmPkRefresh() end end)
After("OnFamilyPkEditList", function() if Visible("fmpk") then FmPkRefresh() end end)
-- The rankings carry no count: their lists hold every place (a place
-- without a family draws nothing).
After("OnFamilyPkBonus", function() PkRows("bonus", 20) end)
After("OnFamilyFieldRanking", function() PkRows("field", 20) end)
After("OnFamilyPkVotes", function(open, n) PkRows("votes", n) end)
After("OnPlayerPanels", function(what) if what == 2 and Visible("fmexchange") then FmExchangeRefresh() end end)
After("OnWarVote", function(title, text)
    voteTitle, voteText = tostring(title or ""), tostring(text or "")
    WarVoteOpen()
end)
