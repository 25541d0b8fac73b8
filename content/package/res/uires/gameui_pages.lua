-- The character, pet and skill pages of the world page. Loaded after
-- gameui.lua: the pages join its children, and its OnPlayerPanels handler
-- (game event 1124: the points preview changed) refreshes them as well.
local page = "UI.gameui"
local screen = UI.children.gameui
local kValueColour = { 247, 245, 245, 255 }
local kHeadColour = { 254, 217, 0, 255 }

local function Text(x, y, w, caption, colour)
    return {
        type = "LABEL", rect = { x, y, w, 18 }, caption = caption or "", textsize = 12, textstyle = 4,
        drawcolor = colour or kValueColour,
    }
end

-- A small framed "+" (or another sign) that acts when clicked; the second
-- press of quick clicks (a double click) acts as well.
local function Plus(x, y, onClick, sign)
    return {
        type = "LABEL", rect = { x, y, 18, 18 }, drawflag = 3, bkcolor = { 40, 52, 80, 255 },
        edgecolor = { 225, 200, 155, 255 }, caption = sign or "+", textsize = 12, textstyle = 5,
        drawcolor = kHeadColour, OnClick = onClick, OnDBClick = onClick,
    }
end

-- A closed panel with its close button at the bottom right.
local function Panel(name, x, y, w, h, title, children)
    children.close = UiButton(w - 104, h - 36, "关闭", function() Win_ShowWidget(page .. "." .. name, false) end)
    local p = UiPanel(x, y, w, h, title, children)
    p.visible = 0
    p.bkcolor = { 24, 32, 48, 255 }
    return p
end

local function Set(path, text)
    Win_SetText(page .. "." .. path, "" .. text)
end

-- ---- the character page ----
-- The six attributes the player distributes, each with its "+".
local kAttribs = {
    { "STR", "力量" }, { "INT", "智力" }, { "VIT", "体质" }, { "AGI", "敏捷" }, { "DEX", "灵巧" }, { "SPI", "精神" },
}
-- The combat values derived from them.
local kCombat = {
    { "攻击", function(i) return i.MINATK .. "-" .. i.MAXATK end },
    { "防御", function(i) return i.DEF end },
    { "魔攻", function(i) return i.MATK end },
    { "魔防", function(i) return i.MDEF end },
    { "命中", function(i) return i.HITRATE end },
    { "暴击", function(i) return i.sec_critical .. "%" end },
    { "攻速", function(i) return i.sec_aspd end },
    { "减伤", function(i) return i.sec_hurtabsorb_add .. "/" .. i.sec_hurtabsorb_mul .. "%" end },
}

local charChildren = {
    name = Text(16, 36, 268, "", kHeadColour),
    prof = Text(16, 56, 268, ""),
    points = Text(16, 224, 130, ""),
}
for k, a in ipairs(kAttribs) do
    local y = 84 + (k - 1) * 22
    charChildren["l" .. a[1]] = Text(16, y, 40, a[2])
    charChildren["v" .. a[1]] = Text(58, y, 50, "")
    charChildren["p" .. a[1]] = Plus(112, y, function()
        local info = GetMainPlayerInfo()
        info[a[1]] = 1
    end)
    -- Takes back a point put in before the confirmation (the game refuses
    -- what was not put in).
    charChildren["m" .. a[1]] = Plus(134, y, function()
        local info = GetMainPlayerInfo()
        info[a[1]] = -1
    end, "-")
end
for k, c in ipairs(kCombat) do
    local y = 84 + (k - 1) * 22
    charChildren["c" .. k] = Text(170, y, 40, c[1])
    charChildren["d" .. k] = Text(212, y, 96, "")
end
-- Sitting down or standing up, as the game's own sit decides from the
-- player's state (it refuses while riding, gathering, fighting, overweight
-- or in a work suit, and says why); the game tells the page nothing of the
-- pose, so the caption names both. And the magic wardrobe, opened by the
-- store's answer to its opening request.
charChildren.sit = UiSmallButton(8, 262, 70, "坐下/站起", function() MissionSit() end)
charChildren.wardrobe = UiSmallButton(84, 262, 70, "衣橱", function() SendOpenMsg() end)
charChildren.ok = UiButton(8, 304, "确定", function() ConfirmUsePoints(true) end)
charChildren.recommend = UiButton(112, 304, "推荐", function() DistributePoints() end)
-- The player's face in the top right corner.
charChildren.face = { type = "WIDGET", rect = { 244, 4, 64, 80 }, style = 0x2000000, custombuffer = 2 }
-- The player's own figure as the world shows him (his outfit, the wings of
-- his backpack), standing in a frame right of the values; its buffer left
-- zero (style 0, state 0) asks for the figure of the world.
charChildren.figure = {
    type = "WIDGET", rect = { 320, 40, 112, 220 }, style = 0x2000000, custombuffer = 51, drawflag = 3,
    bkcolor = { 16, 20, 32, 255 }, edgecolor = { 110, 96, 70, 255 },
}
screen.children.character = Panel("character", 20, 80, 440, 340, "人物", charChildren)
-- The close button stays where the narrower page had it.
charChildren.close.rect = { 216, 304, 96, 28 }

function RefreshCharacterPage()
    local info = GetMainPlayerInfo()
    Set("character.name", info.name .. "  " .. info.title)
    Set("character.prof", info.profname .. "  等级 " .. info.LEVEL)
    for _, a in ipairs(kAttribs) do Set("character.v" .. a[1], info[a[1]]) end
    for k, c in ipairs(kCombat) do Set("character.d" .. k, c[2](info)) end
    Set("character.points", "剩余点数 " .. info.POINTS)
end
screen.children.character.OnSelfShow = function() RefreshCharacterPage() end
-- Points put in but not confirmed go back when the page closes.
screen.children.character.OnSelfHide = function() ConfirmUsePoints(false) end

-- ---- the pet page ----
local kPetLines = {
    { "等级", function(p) return p.LEVEL end },
    { "饥饿", function(p) return p.STARVE end },
    { "忠诚", function(p) return p.TRUST end },
    { "生命", function(p) return p.CURHP .. "/" .. p.MAXHP end },
    { "法力", function(p) return p.CURSP .. "/" .. p.MAXSP end },
    { "力量", function(p) return p.STR end },
    { "智力", function(p) return p.INT end },
    { "体质", function(p) return p.VIT end },
    { "敏捷", function(p) return p.AGI end },
    { "点数", function(p) return p.POINTS end },
    { "觉醒", function(p) return p.arousal end },
}
local petChildren = { name = Text(16, 36, 348, "", kHeadColour), love = Text(16, 280, 348, ""), holy = Text(16, 300, 348, "") }
-- The values end left of the name field, the switch and 改名, which would
-- otherwise lie under them and never take a click.
for k, l in ipairs(kPetLines) do
    local y = 60 + (k - 1) * 20
    petChildren["l" .. k] = Text(16, y, 40, l[1])
    petChildren["v" .. k] = Text(60, y, 160, "")
end
-- The selected pet's new name (at most ten characters) and whether it stays
-- shown among many pets (the switch says what the pet is now).
petChildren.nick = {
    type = "EDIT", rect = { 230, 60, 134, 22 }, captionrect = { 4, 0, 126, 22 }, textsize = 12, textstyle = 4,
    editmethod = 15, maxchar = 10, drawflag = 3, bkcolor = { 8, 16, 28, 255 }, edgecolor = { 143, 166, 208, 255 },
    drawcolor = { 255, 255, 255, 255 },
}
petChildren.rename = UiSmallButton(230, 86, 64, "改名", function()
    local name = UiText(page .. ".pet.nick")
    if name ~= "" then SetPetNickName(name) end
end)
petChildren.hide = UiSmallButton(230, 118, 134, "", function()
    local pet = GetMainPetInfo()
    if pet ~= nil then SetPetCanNotHide(tonumber(pet.IsNotHide) == 1 and 0 or 1) end
    RefreshPetPage()
end)
-- The pet bag beside the pet: ten cells, right-clicked for a pet's panel
-- (which sets PetChosen); 锁定 locks that pet with the property lock, or
-- unlocks it when it is locked (the pet bag's container code is 15).
petChildren.baghead = Text(384, 36, 160, "宠物栏")
for i = 0, 9 do
    petChildren["bag" .. i] = UiItemSlot(384 + (i % 4) * 40, 60 + math.floor(i / 4) * 40, 24, i)
end
petChildren.lock = UiButton(384, 184, "锁定", function()
    if PetChosen == nil or not UiCanLockItems() then return end
    BackpackItemSecuLock(GetInfotip(24, PetChosen, 0, 0).lock == 1 and 0 or 1, 15, PetChosen)
end)
screen.children.pet = Panel("pet", 20, 80, 560, 360, "宠物", petChildren)

function RefreshPetPage()
    local pet = GetMainPetInfo()
    for _, name in ipairs({ "nick", "rename", "hide" }) do Win_ShowWidget(page .. ".pet." .. name, pet ~= nil) end
    if pet == nil then
        Set("pet.name", "没有选中的宠物")
        for k in ipairs(kPetLines) do Set("pet.v" .. k, "") end
        Set("pet.love", "")
        Set("pet.holy", "")
        return
    end
    Set("pet.name", pet.name)
    for k, l in ipairs(kPetLines) do Set("pet.v" .. k, l[2](pet)) end
    Set("pet.love", pet.loveppPoint)
    Set("pet.holy", pet.holyppPoint)
    Set("pet.hide", tonumber(pet.IsNotHide) == 1 and "常显：开" or "常显：关")
end
screen.children.pet.OnSelfShow = function() RefreshPetPage() end

-- ---- the skill page ----
-- Three pages under their tabs: the tree page's icons are game-drawn skill
-- cells (list 100, found by id) placed where the page layout puts them;
-- the life page shows the life skills (list 102) and the mount page the
-- twelve places of the mount skill bar (list 99), as cells by their place.
-- The selected skill's status and the buttons below act on it, whichever
-- page it is on.
local kTreePage = 1
local kTreeLeft, kTreeTop = 15, 56
local kSkillList = 100
local kSlotStyle = 67108864 -- 0x4000000
local treeInfo = GetPageSkillInfo(kTreePage)
local skillIds = {}
local selectedSkill = 0
-- The list the selected skill is in and what names it there: its id on
-- the tree page, its place from 1 on the life and mount pages.
local selectedKind = kSkillList
local kLifeList, kMountBar = 102, 99
local kLifeCells, kMountCells = 12, 12
local lifeInfo = GetPageSkillInfo(2)
local skillTab = 1

local skillChildren = {
    lifecount = Text(kTreeLeft, kTreeTop, 228, ""),
    mountcount = Text(kTreeLeft, kTreeTop, 228, ""),
    -- The arrows between the icons of the selected tree page, drawn by the game.
    -- Disabled so that clicks reach the cells under it.
    arrows = { type = "WIDGET", rect = { kTreeLeft, kTreeTop, 230, treeInfo.height }, style = 33554432, custombuffer = 24,
               enable = 0 },
    -- A rule between the tree and the chosen skill's lines.
    rule = { type = "SHAPER", rect = { 16, kTreeTop + treeInfo.height + 2, 228, 4 }, drawcolor = { 110, 96, 70, 255 },
             enable = 0, lines = { { 0, 2, 228, 2 } } },
    status = Text(16, kTreeTop + treeInfo.height + 8, 228, ""),
    points = Text(16, kTreeTop + treeInfo.height + 28, 228, ""),
    mode = Text(16, kTreeTop + treeInfo.height + 48, 228, ""),
}
for i = 0, treeInfo.skillnum - 1 do
    local e = GetPageSkill(kTreePage, i)
    if e.id ~= nil then
        skillIds[i] = e.id
        if selectedSkill == 0 then selectedSkill = e.id end
        local cell = {
            type = "WIDGET", rect = { kTreeLeft + e.ox, kTreeTop + e.oy, 32, 32 }, drawflag = 3,
            bkcolor = { 16, 20, 32, 255 }, edgecolor = { 110, 96, 70, 255 },
            dragtype = kSkillList, dragindex = e.id, style = kSlotStyle,
        }
        cell.OnClick = function()
            selectedSkill, selectedKind = e.id, kSkillList
            RefreshSkillPage()
        end
        skillChildren["s" .. i] = cell
    end
end
-- A page's cells by place: list kind, count, the cells' name and top.
local function PlaceCells(kind, count, prefix)
    for i = 0, count - 1 do
        local cell = {
            type = "WIDGET", rect = { kTreeLeft + (i % 6) * 38, kTreeTop + 22 + math.floor(i / 6) * 38, 32, 32 },
            drawflag = 3, bkcolor = { 16, 20, 32, 255 }, edgecolor = { 110, 96, 70, 255 },
            dragtype = kind, dragindex = i, style = kSlotStyle, visible = 0,
        }
        cell.OnClick = function()
            selectedSkill, selectedKind = i + 1, kind
            RefreshSkillPage()
        end
        skillChildren[prefix .. i] = cell
    end
end
PlaceCells(kLifeList, kLifeCells, "life")
PlaceCells(kMountBar, kMountCells, "mount")
skillChildren.lifecount.visible = 0
skillChildren.mountcount.visible = 0
-- The tabs: 基础 the tree page, the life page under the name the skill
-- pages give it, 坐骑 the mount bar.
local function ShowSkillTab(tab)
    skillTab = tab
    local function Each(prefix, count, on)
        for i = 0, count - 1 do Win_ShowWidget(page .. ".skills." .. prefix .. i, on) end
    end
    for i = 0, treeInfo.skillnum - 1 do
        if skillIds[i] then Win_ShowWidget(page .. ".skills.s" .. i, tab == 1) end
    end
    Win_ShowWidget(page .. ".skills.arrows", tab == 1)
    Each("life", kLifeCells, tab == 2)
    Each("mount", kMountCells, tab == 3)
    Win_ShowWidget(page .. ".skills.lifecount", tab == 2)
    Win_ShowWidget(page .. ".skills.mountcount", tab == 3)
    RefreshSkillPage()
end
local tabNames = { treeInfo.name, lifeInfo.skillnum > 0 and lifeInfo.name or "生活", "坐骑" }
for tab = 1, 3 do
    skillChildren["tab" .. tab] = UiFlatButton(16 + (tab - 1) * 60, 30, 56, tabNames[tab], function() ShowSkillTab(tab) end)
end
local kButtonsTop = kTreeTop + treeInfo.height + 76
skillChildren.learn = UiButton(8, kButtonsTop, "学习", function()
    SkillLearn(selectedKind, selectedSkill)
    RefreshSkillPage()
end)
skillChildren.upgrade = UiButton(112, kButtonsTop, "升级", function()
    SkillUpgrade(selectedKind, selectedSkill)
    RefreshSkillPage()
end)
-- Forgetting the chosen skill: offered while the game lets skills be
-- forgotten and the skill is learned.
skillChildren.forget = UiSmallButton(212, kButtonsTop + 2, 40, "遗忘", function()
    SkillForget(selectedKind, selectedSkill)
    RefreshSkillPage()
end)
local simulating = false
skillChildren.simulate = UiButton(8, kButtonsTop + 36, "模拟", function()
    simulating = not simulating
    if simulating then StartSimuSkill() else EndSimuSkill() end
    RefreshSkillPage()
end)
screen.children.skills = Panel("skills", 360, 80, 260, kButtonsTop + 72, "技能", skillChildren)

function SelectSkillOnPage(id)
    selectedSkill, selectedKind = id, kSkillList
    RefreshSkillPage()
end

function RefreshSkillPage()
    local s = SkillGetStatus(selectedKind, selectedSkill)
    Set("skills.lifecount", "生活技能 " .. SkillGetNumber(kLifeList))
    Set("skills.mountcount", "坐骑技能栏 " .. SkillGetNumber(kMountBar) .. "/" .. kMountCells)
    local state = "不可学习"
    if s.blearned then
        state = "已学会"
    elseif s.bcanlearn == 1 then
        state = "可学习"
    end
    Set("skills.status", s.name .. "  " .. s.level .. "/" .. s.maxlevel .. "级  " .. state)
    Set("skills.points", "技能点 " .. SkillGetPoints() .. "  本页已用 " .. GetUsedPoints(kSkillList, kTreePage))
    Set("skills.mode", simulating and "模拟加点中" or "")
    Win_ShowWidget(page .. ".skills.forget", SkillCanForget() and s.blearned and not simulating)
end
-- While the page is open (query 21) the skills the player may learn now
-- show their icons.
screen.children.skills.OnSelfShow = function()
    SetGlobalQuery(21, 1)
    SetSkillTreePage(kTreePage)
    RefreshSkillPage()
end
screen.children.skills.OnSelfHide = function() SetGlobalQuery(21, 0) end

-- Game event 1124 (the points preview changed) and 1238 (the skill lists
-- changed) refresh the open pages.
local function RefreshOpenPages()
    if Win_IsVisible(page .. ".character") then RefreshCharacterPage() end
    if Win_IsVisible(page .. ".pet") then RefreshPetPage() end
    if Win_IsVisible(page .. ".skills") then RefreshSkillPage() end
end
local panelsBefore = screen.OnPlayerPanels
screen.OnPlayerPanels = function(...)
    panelsBefore(...)
    RefreshOpenPages()
end
local skillsBefore = screen.OnSkillListsA
screen.OnSkillListsA = function(...)
    if skillsBefore then skillsBefore(...) end
    RefreshOpenPages()
end
-- UI event 83: an NPC teaches the skills of the player's line (0: the
-- common ones); the skill page opens on them.
local learnBefore = screen.OnSkillLearn
screen.OnSkillLearn = function(...)
    if learnBefore then learnBefore(...) end
    UiShowOnTop(page .. ".skills", true)
end

-- ---- the buttons that open the pages ----
-- A row above the media buttons: the character, skill and pet pages, the
-- auto-supply settings and the mall. The row comes back with every world
-- entry, as the shortcut bar does.
local Opener = UiOpenerBar(screen.children, "pagebar", { 0, 700, 285, 30 }, page, UiFlatButton)
Opener(0, "人物", "character")
Opener(57, "技能", "skills")
Opener(114, "宠物", "pet")
Opener(171, "补给", "autosupply")
Opener(228, "商城", "mall", function()
    SetGlobalQuery(26, 1)
    UpdateRackInfo()
end)
UiAfterEvent(screen, "OnPlayerPanels", function(what)
    if tonumber(what) == 5 then
        Win_ShowWidget(page .. ".pagebar", true)
    end
end)
