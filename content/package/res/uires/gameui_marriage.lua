-- The marriage pages of the world page, loaded after gameui.lua: the
-- proposal (a buddy of the other sex, the method, the love words), the
-- answer to a proposal raised from the request queue, and the wedding box
-- (seven dates, the hours of the chosen one, the summaries, the guest lists
-- with add and remove, the weddings the player is invited to). A row of
-- buttons above the team row opens them.
local page = "UI.gameui"
local screen = UI.children.gameui
local children = screen.children

local function Label(x, y, w, h, colour)
    return {
        type = "LABEL", rect = { x, y, w, h }, textsize = 12, textstyle = 4,
        drawcolor = colour or { 247, 245, 245, 255 },
    }
end

local Button = UiFlatButton

local function Panel(name, x, y, w, h, title, kids)
    kids.close = Button(w - 64, h - 30, 56, "关闭", function() Win_ShowWidget(page .. "." .. name, false) end)
    local p = UiPanel(x, y, w, h, title, kids)
    p.visible = 0
    return p
end

local function Set(path, text) Win_SetText(page .. "." .. path, text or "") end

-- The head the two proposal panels show (the fifth head value, custom kinds
-- 49 and 50): the other sex's, the only one the player may marry.
local function OtherSexHead()
    local info = GetMainPlayerInfo()
    SetUIHeadVar(HeadVar.proposal, (info ~= nil and tonumber(info.gender) == 1) and 0 or 1)
end
local function Head(kind) return { type = "WIDGET", rect = { 250, 30, 40, 40 }, style = 0x2000000, custombuffer = kind } end

local function Lines(list, n, from, count)
    local text = ""
    for i = from or 1, math.min(n, (from or 1) + (count or n) - 1) do text = text .. list[i] .. "\n" end
    return text
end

-- ---- the proposal ----
local propose = { target = 1, method = 1 }
children.propose = Panel("propose", 262, 120, 300, 250, "求婚", {
    friends = Label(10, 34, 234, 60),
    head = Head(49),
    target = Label(10, 98, 280, 16, { 254, 217, 0, 255 }),
    words = { type = "EDIT", rect = { 10, 140, 280, 40 }, textsize = 12, maxchar = 255, caption = "愿与你共度一生",
              drawflag = 3, bkcolor = { 8, 12, 24, 255 }, edgecolor = { 110, 96, 70, 255 },
              drawcolor = { 240, 240, 240, 255 } },
})
-- The entry after i of n, round to the first (1 when there are none).
local function NextOf(i, n) return n > 0 and (i % n) + 1 or 1 end
local pc = children.propose.children
pc.next = Button(10, 190, 70, "换一位", function()
    local _, n = GetFriendsList()
    propose.target = NextOf(propose.target, n)
    ProposeRefresh()
end)
-- The method: a click takes the next of those the game offers (each with
-- its price).
pc.method = Button(10, 116, 280, "", function()
    local _, m = GetMarriageConfig("求婚方式")
    propose.method = NextOf(propose.method, m)
    ProposeRefresh()
end)
pc.send = Button(86, 190, 70, "求婚", function()
    local names, n = GetFriendsList()
    local methods = GetMarriageConfig("求婚方式")
    if n == 0 then return end
    ProposeMarriage(GetMainPlayerInfo().name, names[propose.target] or "", methods[propose.method] or "",
                    UiText(page .. ".propose.words"))
end)

function ProposeRefresh()
    local names, n = GetFriendsList()
    if propose.target > n then propose.target = 1 end
    Set("propose.friends", n == 0 and "没有可以求婚的好友" or Lines(names, n, 1, 3))
    Set("propose.target", n > 0 and ("求婚对象: " .. names[propose.target]) or "")
    if n > 0 then OtherSexHead() else SetUIHeadVar(HeadVar.proposal, -1) end
    local methods, m = GetMarriageConfig("求婚方式")
    if propose.method > m then propose.method = 1 end
    local method = methods[propose.method]
    Set("propose.method", method and ("求婚方式: " .. method .. "  " .. GetMarriageMoney("求婚方式", method) .. "铜") or "")
end

-- ---- the answer to a proposal ----
local proposal = { name = "", id = 0 }
children.proposal = Panel("proposal", 362, 200, 300, 170, "求婚请求", {
    who = Label(10, 34, 234, 16, { 254, 217, 0, 255 }),
    words = Label(10, 56, 234, 60),
    head = Head(50),
})
local qc = children.proposal.children
qc.yes = Button(10, 140, 70, "答应", function()
    AcceptProposeMarriage(1, proposal.id, proposal.name)
    Win_ShowWidget(page .. ".proposal", false)
end)
qc.no = Button(86, 140, 70, "拒绝", function()
    AcceptProposeMarriage(0, proposal.id, proposal.name)
    Win_ShowWidget(page .. ".proposal", false)
end)

-- ---- the wedding box ----
local wedding = { date = 1, dates = {}, hours = {}, nhours = 0, status = "", place = 1, free = false, asked = false }
local kHourCells = 24
children.wedding = Panel("wedding", 100, 70, 600, 470, "婚礼", {
    status = Label(130, 34, 460, 16, { 254, 217, 0, 255 }),
    one = Label(130, 176, 230, 96),
    -- The chosen place's own text (its ceremony).
    placetext = Label(130, 272, 230, 14),
    two = Label(364, 176, 226, 110),
    candidates_t = Label(10, 290, 124, 16),
    invited_t = Label(186, 290, 124, 16),

    -- The ceremony's two texts, once the wedding is to be held.
    words1 = Label(10, 398, 260, 40),
    words2 = Label(274, 398, 256, 40),
})
local wc = children.wedding.children
for i = 1, 7 do
    wc["date" .. i] = Button(10, 30 + (i - 1) * 26, 114, "", function()
        wedding.date = i
        WeddingRefresh()
    end)
end
for i = 1, kHourCells do
    local col, row = (i - 1) % 8, math.floor((i - 1) / 8)
    wc["hour" .. i] = Button(130 + col * 57, 56 + row * 26, 54, "", function()
        local date, hour = wedding.dates[wedding.date], wedding.hours[i]
        if not hour then return end
        if ValidTime(date, hour) then
            wedding.status = date .. hour .. " 查询中"
            wedding.chosen, wedding.free = { date, hour }, false
            ConfirmMarriageTime(date, hour)
        end
        WeddingRefresh()
    end)
end
-- The guests: the candidates (buddies not invited yet) and the invited, a
-- name a row, three rows a page (the wheel or the arrows turn it). 添加
-- chooses the candidate picked, 取消 takes the choice back, 邀请 invites
-- the chosen ones; 删除 takes the guest picked off the list.
local kGuestRows = 3
local function NameList(x, y, w)
    return {
        type = "LISTBOX", rect = { x, y, w, kGuestRows * 20 }, style = 0xA, extendstyle = 0x12, itemheight = 20,
        itemnum = 0, textsize = 12, itemtextstyle = 4, drawflag = 3, bkcolor = { 16, 20, 32, 255 },
        edgecolor = { 70, 80, 110, 255 }, itemselbkcolor = { 50, 70, 120, 255 },
    }
end
wc.candidates = NameList(10, 310, 170)
wc.invited = NameList(186, 310, 170)
-- The weddings the player is invited to, a row each: 参加婚礼 enters the
-- one picked.
wc.invites = NameList(364, 290, 226)
local function Picked(list) return Win_GetValue(page .. ".wedding." .. list, 18) or -1 end
local function PageNames(list, step) return UiListPager(page .. ".wedding." .. list, step) end
wc.cand_up = Button(136, 286, 20, "↑", PageNames("candidates", -1))
wc.cand_down = Button(158, 286, 20, "↓", PageNames("candidates", 1))
wc.inv_up = Button(312, 286, 20, "↑", PageNames("invited", -1))
wc.inv_down = Button(334, 286, 20, "↓", PageNames("invited", 1))
-- The candidates chosen, by name: the game keeps the flags but tells only
-- their count; a new candidate list starts with none.
local chosen = {}
local function ChooseCandidate(on) return function()
    local i = Picked("candidates")
    local names, n = GetNoInvitedGuestlist()
    if i < 0 or i >= n then
        MarriageLogInfo("请先在可邀请的好友中选择一位")
        return
    end
    if on then AddGuest(i) else DeleteGuest(i) end
    chosen[names[i + 1]] = on or nil
    WeddingRefresh()
end end
wc.add = Button(10, 372, 52, "添加", ChooseCandidate(true))
wc.unchoose = Button(66, 372, 52, "取消", ChooseCandidate(false))
wc.invite = Button(122, 372, 52, "邀请", function()
    if GetSeledGuestNum() == 0 then
        MarriageLogInfo("请先添加要邀请的嘉宾")
        return
    end
    ConfirmGuestlist(0)
end)
wc.remove = Button(186, 372, 52, "删除", function()
    local i = Picked("invited")
    if i < 0 or i >= GetGuestNum() then
        MarriageLogInfo("请先在已邀请的嘉宾中选择一位")
        return
    end
    RemoveGuest(i)
end)
wc.enter = Button(364, 356, 70, "参加婚礼", function()
    local i = Picked("invites")
    local _, n = GetBeInvitedlist()
    if i < 0 or i >= n then
        MarriageLogInfo("请先选择一个婚礼邀请")
        return
    end
    EnterMrgMap(i)
end)
-- Once the chosen hour is free, 确定婚期 fixes it (choice 1).
wc.fix = Button(130, 140, 80, "确定婚期", function()
    if wedding.free and wedding.chosen then DoneMarriagePreOne(wedding.chosen[1], wedding.chosen[2], 1) end
end)
-- The preparation: the place (a click takes the next), paid in money and
-- jade, with the common invitations of the bag.
local function Places() return GetMarriageConfig("婚礼地点") end
wc.place = Button(216, 140, 170, "", function()
    local _, n = Places()
    wedding.place = NextOf(wedding.place, n)
    WeddingRefresh()
end)
wc.prepare = Button(392, 140, 70, "准备婚礼", function()
    local places, n = Places()
    if n == 0 then return end
    local place = places[wedding.place] or places[1]
    local money, jade = GetMarriageMoney("婚礼地点", place)
    SetMarriageInfo(1, place, GetCommInviNum(), money, jade)
    DoneMarriagePreTwo()
end)
wc.cancel = Button(468, 140, 70, "取消婚礼", function() CancelMarriage() end)
-- The wedding's time came (UI event 231): hold it or refuse it.
local function Answered()
    wedding.asked = false
    WeddingRefresh()
end
wc.hold = Button(440, 356, 70, "举行婚礼", function()
    DoneMarriage()
    Answered()
end)
wc.refuse = Button(514, 356, 70, "拒绝", function()
    RefuseMarriage(1)
    Answered()
end)

-- Fills a name list: its rows keep their page and the row picked while the
-- names stand; a list of other length starts again at its top.
local function NameRows(list, names, n, text)
    local path = page .. ".wedding." .. list
    if Win_GetValue(path, 32) ~= n then Win_SetValue(path, n, 32) end
    for i = 1, n do Win_SetText(path, text and text(names[i]) or names[i], 405, i - 1) end
end

function WeddingRefresh()
    -- The dates count from the server's marriage clock (marriage message
    -- 101): until it has come there is no date to offer.
    local _, now = GetMarriageAndCurtime()
    local clock = (now or 0) ~= 0
    local dates = {}
    if clock then dates = GetValidDate() end
    wedding.dates = dates
    for i = 1, 7 do
        Win_SetText(page .. ".wedding.date" .. i, dates[i] and ((i == wedding.date and "> " or "") .. dates[i]) or "")
    end
    local hours, nh = GetValidTime(dates[wedding.date] or "")
    wedding.hours, wedding.nhours = hours, nh
    for i = 1, kHourCells do
        Win_SetText(page .. ".wedding.hour" .. i, hours[i] or "")
        Win_ShowWidget(page .. ".wedding.hour" .. i, hours[i] ~= nil)
    end
    Set("wedding.status", clock and ("当前时间: " .. GetCurTime() .. "  " .. wedding.status) or "等待服务器时间…")
    local marriageTime = GetMarriageAndCurtime()
    Set("wedding.one", marriageTime ~= 0 and GetMarriageInfoOne() or "尚未选择婚期")
    Set("wedding.two", marriageTime ~= 0 and GetMarriageInfoTwo() or "")
    local cands, nc = GetNoInvitedGuestlist()
    Set("wedding.candidates_t", "可邀请(" .. GetSeledGuestNum() .. "/" .. nc .. ")")
    NameRows("candidates", cands, nc, function(name) return chosen[name] and ("√ " .. name) or name end)
    local guests, ng = GetInvitedGuestlist()
    Set("wedding.invited_t", "已邀请(" .. GetGuestNum() .. ")")
    NameRows("invited", guests, ng)
    local invites, ni = GetBeInvitedlist()
    NameRows("invites", invites, ni)
    Win_ShowWidget(page .. ".wedding.fix", wedding.free)
    local places, np = Places()
    if wedding.place > np then wedding.place = 1 end
    local place = places[wedding.place]
    Set("wedding.place", place and ("地点: " .. place .. " " .. GetMarriageMoney("婚礼地点", place) .. "铜") or "")
    Set("wedding.placetext", place and GetEffectInfo("婚礼地点", place) or "")
    Win_ShowWidget(page .. ".wedding.hold", wedding.asked)
    Win_ShowWidget(page .. ".wedding.refuse", wedding.asked)
    local one, two = "", ""
    if wedding.asked then one, two = GetMarriageWords() end
    Set("wedding.words1", one)
    Set("wedding.words2", two)
end

-- ---- the buttons that open them ----
local Opener = UiOpenerBar(children, "marriagebar", { 910, 704, 114, 28 }, page, Button)
Opener(0, "求婚", "propose", function() ProposeRefresh() end)
Opener(57, "婚礼", "wedding", function() WeddingRefresh() end)

-- The marriage events show and refresh the pages (the handlers gameui.lua
-- installed still keep their arguments).
local function After(event, fn) UiAfterEvent(screen, event, fn) end
local function ShowWedding()
    WeddingRefresh()
    UiShowOnTop(page .. ".wedding", true)
end
After("OnPendingRequest1443", function(name, id)
    proposal.name, proposal.id = name or "", id or 0
    Set("proposal.who", proposal.name .. "向你求婚")
    Set("proposal.words", GetLovewords())
    OtherSexHead()
    UiShowOnTop(page .. ".proposal", true)  -- above the boxes the player left open
end)
After("OnWeddingHourFree", function(value)
    wedding.status = "该时段可以举行婚礼 (" .. (value or 0) .. ")"
    wedding.free = wedding.chosen ~= nil
    ShowWedding()
end)
After("OnWeddingHourFull", function()
    wedding.status = "该时段婚礼已满"
    wedding.free = false
    ShowWedding()
end)
After("OnMarriage", function()
    wedding.asked = true
    ShowWedding()
    Win_BringToTop(page .. ".wedding")
end)
-- Both rebuild the candidates with no one chosen.
local function NewCandidates()
    chosen = {}
    ShowWedding()
end
After("OnWeddingGuests", NewCandidates)
After("OnWeddingSettings", NewCandidates)
After("OnWeddingInvited", ShowWedding)
After("OnWeddingInvitedTo", ShowWedding)
After("OnWeddingRefresh", function() if Win_IsVisible(page .. ".wedding") then WeddingRefresh() end end)
-- The marriage clock came (or moved): the dates count from it.
After("OnWeddingDate", function() if Win_IsVisible(page .. ".wedding") then WeddingRefresh() end end)
