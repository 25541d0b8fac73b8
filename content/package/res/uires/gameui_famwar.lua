-- The family war boxes of the world page, loaded after gameui_family.lua:
-- the land box (the four lands with their lords, declare and join buttons,
-- the alliances of the war looked at and the history text), the wage panel
-- of the lord family, the family activity box (vote ranking and the
-- registration being edited), the points exchange and the holy-war vote.
-- They read the land war, activity and vote getters and open on their events.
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
local function List(x, y, w, h, kind, rowHeight)
    return {
        type = "LISTBOX", rect = { x, y, w, h }, extendstyle = 0x12, itemheight = rowHeight, itemnum = 0,
        textsize = 12, dragtype = kind, drawflag = 3, bkcolor = { 16, 20, 32, 255 }, edgecolor = { 70, 80, 110, 255 },
    }
end
local function Rows(path, n) Win_SetValue(page .. "." .. path, n or 0, 32) end

-- Splits a text into at most n lines.
local function Lines(text, n)
    local out = {}
    for line in string.gmatch(text or "", "([^\n]*)\n?") do
        if #out >= n then break end
        if line ~= "" then out[#out + 1] = line end
    end
    return out
end

-- ---- the land box ----
local landSel = 0
local histShown = false
-- The lands are the land war's list rows (city, lord, tax, members on line
-- and in all); a mark shows the land the buttons act on.
children.landwar = Panel("landwar", 180, 70, 380, 340, "领地战", {
    families = Label(10, 134, 360, 16, kHead),
    lands = List(22, 32, 348, 98, 194, 24),
    mark = Label(8, 36, 14, 18),
})
local wc = children.landwar.children
for i = 0, 5 do wc["h" .. i] = Label(10, 158 + i * 18, 360, 16) end
wc.declare = Button(4, 272, 90, "宣战", function() StartLandWar(landSel) end)
wc.join = Button(96, 272, 90, "参战", function() LandWarMenuJoinRes(landSel) end)
wc.history = Button(188, 272, 90, "历史", function() FamilyLandHistListReq() end)
wc.wage = Button(4, 306, 90, "工资", function() LandWageOpen() end)
wc.exit = Button(96, 306, 90, "退出", function() FamilyLandWarExitReq(0, 0) end)

function LandWarRefresh()
    local n = GetLandWarInfoNum()
    Rows("landwar.lands", n)
    Set("landwar.mark", landSel < n and ">" or "")
    Win_RelativePos(page .. ".landwar.mark", 8, 36 + landSel * 24)
    local attackers, lords = GetLandFamilyCount()
    Set("landwar.families", "攻方家族" .. attackers .. "个  领主联盟" .. lords .. "个")
    -- The history text once a war's detail came.
    local hist = histShown and Lines(GetFMLandHistDetail(), 6) or {}
    for i = 0, 5 do Set("landwar.h" .. i, hist[i + 1] or "") end
end

function LandWarOpen(index)
    landSel = index or landSel
    return Open("landwar", LandWarRefresh)
end

-- ---- the wage panel ----
-- The wage book is the land war's list rows: member, position, wage.
children.landwage = Panel("landwage", 220, 100, 320, 260, "领地工资", {
    total = Label(10, 150, 300, 16, kHead),
    wage = Edit(10, 176, 80),
    rows = List(10, 32, 300, 112, 195, 22),
})
local gc = children.landwage.children
-- The wage typed applies to everybody's default and to the first member.
gc.set = Button(96, 174, 90, "设定", function()
    local w = tonumber(Win_GetText(page .. ".landwage.wage")) or 0
    SetFMLandPlayerWage(-1, w)
    SetFMLandPlayerWage(0, w)
    LandWageRefresh()
end)
gc.pay = Button(4, 226, 90, "发放", function() FamilyLandSalaryReq() end)

function LandWageRefresh()
    Rows("landwage.rows", GetFamilyDetialInfo().memcount or 0)
    Set("landwage.total", "工资总额: " .. FamilyLandGetAllWage() .. "金")
end

function LandWageOpen() return Open("landwage", LandWageRefresh) end

-- ---- the family activity box ----
children.fmactivity = Panel("fmactivity", 200, 90, 320, 240, "家族活动", {
    mine = Label(10, 34, 300, 16, kHead),
    standby = Label(10, 170, 300, 16),
})
local ac = children.fmactivity.children
for i = 0, 4 do ac["r" .. i] = Label(10, 56 + i * 22, 300, 18) end
ac.register = Button(4, 206, 96, "报名", function() AffirmActivityMemList() end)

function FmActivityRefresh()
    local m = GetFmVoteRankInfo(0)
    Set("fmactivity.mine", "本族: " .. m.name .. "  第" .. tostring(m.rank) .. "名  " .. tostring(m.num) .. "票")
    for i = 0, 4 do
        local r = GetFmVoteRankInfo(i + 1)
        local text = ""
        if r.name ~= "" then text = tostring(r.rank) .. ".  " .. r.name .. "  " .. tostring(r.num) end
        Set("fmactivity.r" .. i, text)
    end
    Set("fmactivity.standby", "报名人数: " .. GetActivityStandbyMemNum())
end

function FmActivityOpen() return Open("fmactivity", FmActivityRefresh) end

-- ---- the points exchange ----
local exchangeFamily = 1
children.fmexchange = Panel("fmexchange", 220, 110, 300, 200, "积分兑换", {
    points = Label(10, 34, 280, 16, kHead),
    goods = Label(10, 58, 280, 16),
}, function() CancelExchange(exchangeFamily == 1 and 0 or 1) end)
local xc = children.fmexchange.children
xc.ok = Button(4, 132, 96, "兑换", function() ConfirmExchange(exchangeFamily) end)
xc.clear = Button(102, 132, 96, "清空", function()
    ClearExchangeList()
    FmExchangeRefresh()
end)

function FmExchangeRefresh()
    Set("fmexchange.points", "剩余积分: " .. GetBonus(0) .. "  总积分: " .. GetBonus(1))
    Set("fmexchange.goods", "可兑换物品: " .. GetExchangeItems() .. "种")
end

function FmExchangeOpen(flag)
    exchangeFamily = flag or exchangeFamily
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
After("OnLandWarInfo", function() if Visible("landwar") then LandWarRefresh() end end)
After("OnLandHistoryDetail", function()
    histShown = true
    if Visible("landwar") then LandWarRefresh() end
end)
After("OnWageBook", function(open)
    if open == 1 then LandWageOpen() elseif Visible("landwage") then LandWageRefresh() end
end)
After("OnFamilyVoteRanking", function() FmActivityOpen() end)
After("OnFamilyActivityMembers", function() if Visible("fmactivity") then FmActivityRefresh() end end)
After("OnFamilyPointsExchange", function(open, flag) FmExchangeOpen(flag) end)
After("OnFamilyPointsExchangeB", function(open, flag) FmExchangeOpen(flag) end)
After("OnWarVote", function(title, text)
    voteTitle, voteText = tostring(title or ""), tostring(text or "")
    WarVoteOpen()
end)
