-- The family boxes of the world page, loaded after gameui.lua: the family
-- box (name, level, emblem, members with their rank and online state, the
-- allies), the family list (five rows a page, paging and sort buttons with a
-- mark on the sorted column, the way to found a family), the founding box
-- (name, declaration and the emblem's picture file), the relation panel
-- (allies and hostiles), the stash password dialog and the treasury box with
-- its tax controls. A button of the bottom-right row opens the family box.
-- They read the family manager's getters and refresh on its events.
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
    Win_ShowWidget(page .. "." .. name, true)
    Win_BringToTop(page .. "." .. name)
    return true
end

local kRightNames = { [1] = "族长", [2] = "长老", [10] = "成员" }

-- ---- the family box ----
children.family = Panel("family", 200, 90, 300, 300, "家族", {
    name = Label(52, 34, 240, 16, kHead),
    level = Label(52, 54, 240, 16),
    -- The emblem the family manager put into the effect manager's picture.
    emblem = { type = "WIDGET", rect = { 12, 34, 32, 32 }, style = 0x2000000, custombuffer = 14 },
    allies = Label(10, 206, 280, 16),
})
local fc = children.family.children
for i = 0, kRows - 1 do fc["m" .. i] = Label(10, 80 + i * 22, 280, 18) end
fc.refresh = Button(4, 232, 96, "刷新", function() UpdateMyFamilyInfo(true) end)
fc.list = Button(102, 232, 96, "列表", function() FamilyListOpen() end)
fc.relation = Button(200, 232, 96, "关系", function() FamilyRelationOpen() end)
fc.treasury = Button(4, 266, 96, "金库", function() FamilyTreasuryOpen() end)
fc.stash = Button(102, 266, 96, "仓库", function() FamStashNew(0) end)

function FamilyBoxRefresh()
    local d = GetFamilyDetialInfo()
    if d.name == "" then
        Set("family.name", "你不在家族中")
        Set("family.level", "")
    else
        Set("family.name", d.name)
        Set("family.level", d.level .. "级家族  " .. d.memcount .. "人  声望" .. d.prestige)
    end
    for i = 0, kRows - 1 do
        local m = GetFamilyMemInfo(0, i)
        local text = ""
        if m then
            text = m.name .. "  " .. (kRightNames[m.right] or m.posname) .. "  " .. m.level
            text = text .. (m.bonline and "  在线" or "  离线")
        end
        Set("family.m" .. i, text)
    end
    Set("family.allies", "同盟" .. d.allycount .. "个  敌对" .. d.hoscount .. "个")
end

function FamilyBoxOpen() return Open("family", FamilyBoxRefresh) end

-- ---- the family list ----
local list = { first = 0, key = 6, up = false }
children.familylist = Panel("familylist", 220, 110, 420, 230, "家族列表", {
    pageno = Label(360, 12, 50, 16),
})
local lc = children.familylist.children
local kSortKeys = { { 1, "名称" }, { 2, "等级" }, { 3, "人数" }, { 4, "声望" } }
-- A sort button: the manager flips its direction on each call; the mark follows.
function FamilyListSort(key)
    if list.key == key then list.up = not list.up else list.up = true end
    list.key = key
    SetFamilySortType(key)
    FamilyListRefresh()
end
for i, k in ipairs(kSortKeys) do
    lc["sort" .. k[1]] = Button(10 + (i - 1) * 98, 34, 96, k[2], function() FamilyListSort(k[1]) end)
end
for i = 0, kRows - 1 do lc["r" .. i] = Label(10, 64 + i * 24, 400, 18) end
lc.prev = Button(10, 196, 96, "上页", function()
    if list.first >= kRows then list.first = list.first - kRows end
    FamilyListRefresh()
end)
lc.next = Button(108, 196, 96, "下页", function()
    if list.first + kRows < GetNumFamily() then list.first = list.first + kRows end
    FamilyListRefresh()
end)

lc.found = Button(206, 196, 96, "创建", function() FamilyFoundOpen() end)

function FamilyListRefresh()
    for i, k in ipairs(kSortKeys) do
        local mark = ""
        if list.key == k[1] then mark = list.up and "↑" or "↓" end
        Set("familylist.sort" .. k[1], k[2] .. mark)
    end
    local n = GetNumFamily()
    if list.first >= n then list.first = 0 end
    for i = 0, kRows - 1 do
        local text = ""
        if list.first + i < n then
            local f = GetFamilyInfo(list.first + i)
            local rel = ({ [0] = "同盟", [1] = "敌对" })[f.status] or ""
            text = f.name .. "  " .. f.level .. "级  " .. f.memnum .. "人  声望" .. f.prestige .. "  " .. rel
        end
        Set("familylist.r" .. i, text)
    end
    Set("familylist.pageno", (math.floor(list.first / kRows) + 1) .. "/" .. math.max(1, math.ceil(n / kRows)))
end

function FamilyListOpen() return Open("familylist", FamilyListRefresh) end

-- ---- founding a family ----
-- The emblem is the picture file named (30 by 30, BMP or TGA), or the first
-- stock emblem when none is named; founding sends the request and closes.
children.familyfound = Panel("familyfound", 372, 200, 280, 170, "创建家族", {
    namecap = Label(10, 38, 56, 16),
    name = Edit(70, 36, 200),
    textcap = Label(10, 64, 56, 16),
    text = Edit(70, 62, 200),
    piccap = Label(10, 90, 56, 16),
    picture = Edit(70, 88, 200),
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

function FamilyFoundOpen()
    for _, box in ipairs({ "name", "text", "picture" }) do Set("familyfound." .. box, "") end
    return Open("familyfound", function() end)
end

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
children.famstashpwd = Panel("famstashpwd", 260, 150, 260, 150, "家族仓库密码", {
    hint = Label(10, 34, 240, 16),
    pwd1 = UiPassword(Edit(10, 56, 240)),
    pwd2 = UiPassword(Edit(10, 82, 240)),
})
children.famstashpwd.children.ok = Button(4, 116, 96, "确定", function()
    if SetGaragePwd(page .. ".famstashpwd.pwd1", page .. ".famstashpwd.pwd2") then
        Win_ShowWidget(page .. ".famstashpwd", false)
    end
end)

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
end)
After("OnFamilyA", function() if Visible("familylist") then FamilyListRefresh() end end)
-- Event 89 (game event 1334): mode 1 asks for a new stash password.
After("OnFamilyResult", function(code)
    if code == 1 then
        Set("famstashpwd.hint", "请输入两次新密码")
        Win_ShowWidget(page .. ".famstashpwd", true)
        Win_BringToTop(page .. ".famstashpwd")
    end
end)
After("OnFamilyRevenue", function(maps)
    treasuryMaps = tostring(maps or "")
    FamilyTreasuryRefresh()
end)

-- The family war boxes (gameui_famwar.lua) are built with the same pieces.
FamilyUiKit = { Edit = Edit, Panel = Panel, Set = Set, Visible = Visible, Open = Open, After = After }
