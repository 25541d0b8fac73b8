-- The instanced events' pages of the world page, loaded after gameui.lua:
-- the quiz window (the title, the question, the options the game draws as
-- list kind 146, a row clicked to answer, the answer stars of container 32,
-- the running effects and the stage score
-- drawn by the game, the contest clock), the instance ranking window (kind
-- 179), the Shanhe result window with its two game-drawn lists (184, 185),
-- and the mountain-team list (kind 197, a row clicked to choose the team to
-- join, a button a difficulty) and team pages, opened by the functions the
-- team unit runs (ShowMtTeamListdlg, ShowMtTeamInfodlg, UpdateMtTeamList,
-- UpdateCreateNote, ShowHideMtTeamdlg).
local page = "UI.gameui"
local screen = UI.children.gameui
local children = screen.children
local kCustomDraw = 33554432 -- 0x2000000

local function Custom(x, y, w, h, kind)
    return { type = "WIDGET", rect = { x, y, w, h }, style = kCustomDraw, custombuffer = kind }
end

local function List(x, y, w, h, kind, rowHeight)
    return {
        type = "LISTBOX", rect = { x, y, w, h }, extendstyle = 0x12, itemheight = rowHeight or 20, itemnum = 0,
        textsize = 12, dragtype = kind, drawflag = 3, bkcolor = { 16, 20, 32, 255 }, edgecolor = { 70, 80, 110, 255 },
    }
end

local function Panel(name, x, y, w, h, title, kids)
    kids.close = UiSmallButton(w - 64, h - 30, 56, "关闭", function() Win_ShowWidget(page .. "." .. name, false) end)
    local p = UiPanel(x, y, w, h, title, kids)
    p.visible = 0
    return p
end

local function Set(path, text) Win_SetText(page .. "." .. path, text or "") end
local function Rows(path, n) Win_SetValue(page .. "." .. path, n or 0, 32) end
local function Show(name, shown) UiShowOnTop(page .. "." .. name, shown) end
local function After(event, fn) UiAfterEvent(screen, event, fn) end

-- ---- the quiz window ----
local kOptions = 8
local quiz = { options = 0 }
children.quiz = Panel("quiz", 260, 90, 460, 380, "开心辞典", {
    head = UiLabel(10, 34, 440, 16, { 254, 217, 0, 255 }),
    text = UiLabel(10, 54, 440, 64),
    options = List(40, 136, 260, 160, 146, 21),
    effects = Custom(310, 124, 140, 90, 34),
    score = Custom(310, 222, 140, 40, 35),
    low = Custom(310, 124, 140, 90, 37),
    clock = UiLabel(10, 300, 440, 16),
    contest = UiLabel(310, 272, 140, 16, { 254, 217, 0, 255 }),
})
local qc = children.quiz.children
-- A click on an option's row chooses it; the game decides what a choice
-- does (an answer once, the two-choice offer's join or give-up, the history
-- of a finished contest), so the rows of a closed question take clicks too.
qc.options.OnClick = function(row)
    row = tonumber(row) or -1
    if row >= 0 and row < quiz.options then SetAnswerOption(row) end
end
-- The five answer stars (container 32): a click uses one.
for i = 0, 4 do
    qc["star" .. i] = UiItemSlot(10 + i * 40, 318, 32, i)
    qc["star" .. i].OnClick = function() UseAnswerStar(i) end
end
qc.close.OnClick = function() QuitQuestion() end

local function QuizShow(title, text, n, closed)
    quiz.options = n or 0
    Set("quiz.head", title)
    Set("quiz.text", (string.gsub(text or "", "/C%d%d", "")))
    Rows("quiz.options", quiz.options)
    Show("quiz", true)
    Win_BringToTop(page .. ".quiz")  -- a new question comes above what the player left open
end
After("OnQuizWindow", function(title, text, n, closed) QuizShow(title, text, n, closed) end)
After("OnQuizWindowScored", function(title, text, n, closed) QuizShow(title, text, n, closed) end)
After("OnQuizWindowClosed", function() Show("quiz", false) end)
-- UI event 127: a contest started (1) or ended (0); the window says which.
screen.OnQuizContest = function(...)
    UiKeep("OnQuizContest", ...)
    local active = ...
    Set("quiz.contest", tonumber(active) == 1 and "比赛进行中" or "比赛已结束")
end
-- The contest's two result lists (the game draws their rows as list kinds
-- 147 and 148: name, time, date): UI events 124 and 144 say how many rows
-- arrived; 排行 on the quiz window shows them.
children.quizrank = Panel("quizrank", 200, 150, 560, 300, "答题排行", {
    firsthead = UiLabel(10, 34, 540, 16, { 254, 217, 0, 255 }),
    first = List(10, 54, 540, 100, 147, 20),
    secondhead = UiLabel(10, 160, 540, 16, { 254, 217, 0, 255 }),
    second = List(10, 180, 540, 80, 148, 20),
})
local ranks = { first = 0, second = 0, value = "" }
local function QuizRankRefresh()
    Set("quizrank.firsthead", "排行一 " .. ranks.first .. " 人" .. (ranks.value ~= "" and ("   " .. ranks.value) or ""))
    Rows("quizrank.first", ranks.first)
    Set("quizrank.secondhead", "排行二 " .. ranks.second .. " 人")
    Rows("quizrank.second", ranks.second)
end
qc.rank = UiSmallButton(334, 350, 56, "排行", function()
    QuizRankRefresh()
    Show("quizrank", not Win_IsVisible(page .. ".quizrank"))
end)
After("OnQuizList1", function(count, value)
    ranks.first, ranks.value = tonumber(count) or 0, tostring(value or "")
    QuizRankRefresh()
end)
After("OnQuizList2", function(count)
    ranks.second = tonumber(count) or 0
    QuizRankRefresh()
end)
After("OnQuizClock", function(stage, contest) Set("quiz.clock", "本关用时 " .. (stage or "") .. "   总用时 " .. (contest or "")) end)
After("OnQuizHistory", function(text, found)
    if found == 0 then Set("quiz.text", "") return end
    Set("quiz.text", UiText(page .. ".quiz.text") .. (string.gsub(text or "", "/C%d%d", "")))
end)

-- ---- the instance ranking window ----
-- The tree on the left lists the rankings by group (the game fills it); a
-- ranking picked there asks the server for its rows.
children.pworldrank = Panel("pworldrank", 120, 120, 740, 330, "副本排行", {
    tree = {
        type = "TREECTRL", rect = { 10, 36, 150, 260 }, clientrect = { 0, 0, 134, 260 }, treeid = 0, dragtype = 181,
        textsize = 12, drawflag = 3, bkcolor = { 16, 20, 32, 255 }, edgecolor = { 70, 80, 110, 255 },
        -- A group's id asks nothing: the request goes for a ranking inside one.
        OnClick = function(id) if id and id > 0 then SendDetailRankingReq(id - 1) end end,
        -- Shown once the open groups are longer than the tree: the arrows
        -- step a row, the thumb drags.
        children = { bar = UiScrollBar(134, 0, 16, 260) },
    },
    rows = List(166, 36, 564, 260, 179, 26),
})
After("OnPWorldRanking", function(n)
    Rows("pworldrank.rows", n)
    -- The groups afresh from the root, each open on its rankings.
    Win_SetValue(page .. ".pworldrank.tree", 0, 83)
    Win_ExtendTreeCtrl(page .. ".pworldrank.tree", 1)
    Show("pworldrank", true)
end)

-- ---- the Shanhe result window ----
children.shanhe = Panel("shanhe", 200, 60, 600, 560, "山河战结果", {
    scores = UiLabel(10, 34, 580, 16, { 254, 217, 0, 255 }),
    winners = List(10, 56, 580, 240, 184, 24),
    losers = List(10, 300, 580, 220, 185, 24),
})
screen.OnShowShanhebattledlg = function()
    Set("shanhe.scores", "胜方 " .. GetShanheWinnerScore() .. "   负方 " .. GetShanheLoserScore())
    Rows("shanhe.winners", math.min(GetShanheWinnerCount(), 10))
    Rows("shanhe.losers", math.min(GetShanheLoserCount(), 10))
    Show("shanhe", true)
end

-- ---- the mountain teams ----
local function Edit(x, y, w)
    return { type = "EDIT", rect = { x, y, w, 22 }, textsize = 12, maxchar = 15, drawflag = 3,
             bkcolor = { 8, 12, 24, 255 }, edgecolor = { 110, 96, 70, 255 }, drawcolor = { 240, 240, 240, 255 } }
end
local mt = { team = 0 }
children.mtlist = Panel("mtlist", 220, 100, 420, 360, "副本队伍", {
    name = UiLabel(10, 34, 400, 16, { 254, 217, 0, 255 }),
    teams = List(10, 54, 400, 160, 197, 20),
    note = UiLabel(10, 220, 400, 32),
    pwd = UiPassword(Edit(10, 258, 120)),
    pwd2 = UiPassword(Edit(140, 258, 120)),
})
local mc = children.mtlist.children
-- A click on a team's row chooses the team "加入" asks to join.
mc.teams.OnClick = function(row)
    row = tonumber(row) or -1
    if row >= 0 and row < GetMtTeamListNum() then mt.team = row end
end
mc.refresh = UiSmallButton(10, 328, 60, "刷新", function() RefreshMtTeamList() end)
mc.create = UiSmallButton(76, 328, 60, "创建", function()
    SendCreateMtTeam(page .. ".mtlist.pwd", page .. ".mtlist.pwd2")
end)
mc.join = UiSmallButton(142, 328, 60, "加入", function()
    local t = GetMtTeamListAt(mt.team)
    if t then SendJoinMtTeam(t.teamctime, t.teamcid, page .. ".mtlist.pwd") end
end)
-- The difficulties of the list's instance: one shows only its teams and is
-- the one a new team is created for (its description in the note); 全部
-- shows every team again.
local kDifficulties = 4
for i = 0, kDifficulties - 1 do
    mc["dif" .. i] = UiSmallButton(10 + i * 70, 290, 64, "", function()
        local name = Mt_GetYHFDifAt(i)
        if not name then return end
        SetMtTeamType(0, 0, name)
        SetMtTeamType(1, 0, name)
    end)
    mc["dif" .. i].visible = 0
end
mc.difall = UiSmallButton(290, 290, 64, "全部", function() SetMtTeamType(0, 0, "") end)

-- The list's rows are the shown teams, drawn by the game (kind 197).
screen.UpdateMtTeamList = function()
    local n = GetMtTeamListNum()
    if mt.team >= n then mt.team = 0 end
    Set("mtlist.name", Mt_GetYHFFBName() .. " (" .. Mt_GetYHFDifNum() .. "种难度)" .. (n == 0 and "  没有队伍" or ""))
    Rows("mtlist.teams", n)
    for i = 0, kDifficulties - 1 do
        local name = i < Mt_GetYHFDifNum() and Mt_GetYHFDifAt(i) or nil
        if name then Set("mtlist.dif" .. i, name) end
        Show("mtlist.dif" .. i, name ~= nil)
    end
end
screen.UpdateCreateNote = function() Set("mtlist.note", Mt_GetYHFFBDesc()) end
screen.ShowMtTeamListdlg = function()
    screen.UpdateMtTeamList()
    Show("mtlist", true)
    Win_BringToTop(page .. ".mtlist")
end

-- The members a row each: the widget list makes a row a member from its
-- template and keeps the one clicked selected. A row holds the member's head
-- (drawn by the game, kind 186), name, level and profession and the
-- leader's 踢出 (not on row 0, the leader's own). A team of up to ten is
-- longer than the window: the rows scroll in a container with the bar
-- beside it.
local mtArea = page .. ".mtinfo.area"
local mtMembers = mtArea .. ".members"
local kMouseTransparent = 0x2000  -- a click on it is the row's
function GameUI_MtMemberRow(i)
    local path = mtMembers .. ".m" .. i
    local row = {
        type = "CHECK", rect = { 0, 0, 260, 36 }, extendstyle = 0x2, groupid = 0, groupstop = i, drawflag = 3,
        bkcolor = { 20, 26, 40, 255 }, edgecolor = { 70, 80, 110, 255 },
        OnCheck = function(on) Win_ShowWidget(path .. ".mark", on == 1) end,
        children = {
            mark = { type = "WIDGET", rect = { 0, 0, 4, 36 }, drawflag = 2, bkcolor = { 254, 217, 0, 255 }, visible = 0,
                     style = kMouseTransparent },
            head = { type = "WIDGET", rect = { 4, 0, 40, 36 }, style = 0x4000000 + kMouseTransparent, dragtype = 186,
                     dragindex = i },
            name = UiLabel(46, 10, 140, 16),
            kick = UiSmallButton(200, 6, 54, "踢出", function() SendDeleteMtMem(i) end),
        },
    }
    row.children.name.style = kMouseTransparent
    return row
end
children.mtinfo = Panel("mtinfo", 660, 100, 300, 300, "我的副本队伍", {
    area = {
        type = "CONTAINER", rect = { 10, 34, 264, 200 }, style = 0x10, primaryscroll = page .. ".mtinfo.bar",
        children = {
            members = { type = "WIDGETLIST", rect = { 0, 0, 264, 0 }, style = 0x1002, extendstyle = 0,
                        template = { "res/uires/mtmember.lua" } },
        },
    },
    state = UiLabel(10, 240, 180, 16, { 254, 217, 0, 255 }),
})
children.mtinfo.children.bar = UiScrollBar(278, 34, 16, 200)
children.mtinfo.children.bar.buddywidget = mtArea
local ic = children.mtinfo.children
ic.begin = UiSmallButton(10, 270, 56, "开始", function() SendBeginfb() end)
ic.leave = UiSmallButton(70, 270, 56, "离开", function() SendLeaveMtTeam() end)
ic.disband = UiSmallButton(130, 270, 56, "解散", function() SendDisbandMtTeam() end)
-- The leader cancels a started instance.
ic.cancelfb = UiSmallButton(196, 236, 70, "取消副本", function() SendCancelfb() end)
screen.ShowMtTeamInfodlg = function()
    local n = Mt_GetTeamMemNum()
    local leader = Mt_AmITeamLeader() == 1
    Rows("mtinfo.area.members", n)
    for i = 0, n - 1 do
        local m = Mt_GetTeamMemAt(i)
        Set("mtinfo.area.members.m" .. i .. ".name", m.name .. "  " .. m.level .. "级  " .. m.prof)
        Show("mtinfo.area.members.m" .. i .. ".kick", leader and i > 0)
    end
    -- The rows placed now, then their height measured: the bar's range.
    Win_AjustSelf(mtMembers)
    Win_AjustSelf(mtArea)
    Set("mtinfo.state", (Mt_GetFBStat() == 1 and "副本已开始" or "副本未开始") .. (leader and "  (队长)" or ""))
    Show("mtinfo.cancelfb", leader and Mt_GetFBStat() == 1)
    Show("mtinfo", true)
end
screen.ShowHideMtTeamdlg = function(shown, which)
    Show("mtlist", shown == 1)
    if shown ~= 1 then Show("mtinfo", false) end
end
