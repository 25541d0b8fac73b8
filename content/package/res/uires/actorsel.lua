-- The character page: three characters of the account at a time, paging
-- through the rest, and creating, deleting, recovering and entering with
-- one. The list comes from the zone server; the page is filled again when it
-- is shown, when a page turns and when a character was deleted.
local page = "UI.actorsel.panel"
local create = "UI.actorsel.create"
local kSlots = 3
local kProfessions = { "战士", "剑客", "刺客", "药师", "术士" }
local kGenders = { "男", "女" }

-- The chosen character (index into the whole list, -1 none) and the new
-- character's choices.
local chosen = -1
local newProfession, newGender = 1, 0
-- The new character's hair and head: the dialog faces come in eight of each.
local kFaces = 8
local newHair, newHead = 1, 1

local function Slot(i)
    local y = 56 + (i - 1) * 112
    return {
        type = "BUTTON", rect = { 32, y, 456, 100 }, drawflag = 3, bkcolor = { 16, 26, 44, 255 },
        edgecolor = { 82, 110, 150, 255 }, visible = 0,
        OnClick = function() ActorselChoose(i) end,
        OnDBClick = function()
            ActorselChoose(i)
            ActorselEnter()
        end,
        children = {
            name = {
                type = "LABEL", rect = { 16, 10, 300, 24 }, textsize = 16, textstyle = 4,
                drawcolor = { 254, 217, 0, 255 },
            },
            prof = {
                type = "LABEL", rect = { 16, 40, 420, 20 }, textsize = 12, textstyle = 4,
                drawcolor = { 247, 245, 245, 255 },
            },
            time = {
                type = "LABEL", rect = { 16, 66, 420, 20 }, textsize = 12, textstyle = 4,
                drawcolor = { 160, 235, 145, 255 },
            },
        },
    }
end

-- Each shown character's figure, in a column beside the list: drawn by the
-- game from the character's looks (custom buffer kind 1, style 0 picks the
-- list entry "suitid").
local kFigureLeft, kFigureTop, kFigureSize = 792, 140, 96
local function Figure(i)
    return {
        type = "WIDGET", rect = { kFigureLeft, kFigureTop + (i - 1) * 112, kFigureSize, kFigureSize },
        style = 0x2000000, custombuffer = 1, buffervalue = { style = 0, suitid = i - 1 }, visible = 0,
    }
end

local function FigureFill(i, index, c)
    local path = "UI.actorsel.figure" .. i
    if c then
        Win_SetCustomBuffer(path, { style = 0, race = c.race, gender = c.gender, hair = c.hair, head = c.head,
            suitid = index })
    end
    Win_ShowWidget(path, c ~= nil)
end

function ActorselFill()
    local count = LogGetNumChar()
    local offset = GetCurCharOffset()
    if chosen >= count then chosen = -1 end
    if chosen < 0 and count > 0 then chosen = offset end
    for i = 1, kSlots do
        local path = page .. ".slot" .. i
        local index = offset + i - 1
        if index < count then
            local c = LogGetCharInfo(index)
            Win_SetText(path .. ".name", c.name)
            Win_SetText(path .. ".prof", c.prof_name .. "    等级 " .. c.LEVEL .. "    " .. (c.family or ""))
            Win_SetText(path .. ".time", c.logintimestr)
            Win_ShowWidget(path, true)
            FigureFill(i, index, c)
        else
            Win_ShowWidget(path, false)
            FigureFill(i, index, nil)
        end
    end
    local row = chosen - offset + 1
    if chosen >= 0 and row >= 1 and row <= kSlots then
        local x, y = Win_GetPos(page .. ".slot" .. row)
        Win_SetPos(page .. ".mark", x - 3, y - 3)
        Win_ShowWidget(page .. ".mark", true)
    else
        Win_ShowWidget(page .. ".mark", false)
    end
    Win_SetText(page .. ".count", "角色 " .. count .. " 个")
    Win_ShowWidget(page .. ".oldchars", IsMergeServer() == 1)
end

-- The recording switch as the game holds it.
function ActorselRecordShown()
    Win_SetCheck(page .. ".record", GetRecordCheck() == 1)
end

function ActorselChoose(i)
    local index = GetCurCharOffset() + i - 1
    if index < LogGetNumChar() then chosen = index end
    ActorselFill()
end

function ActorselEnter()
    if chosen >= 0 and chosen < LogGetNumChar() then LogSelectChar(chosen) end
end

-- The new-character panel: profession, gender, name and what the profession
-- starts with.
local function CreateFill()
    for i = 1, #kProfessions do
        Win_SetText(create .. ".prof" .. i, (i == newProfession and "● " or "") .. kProfessions[i])
    end
    for g = 0, 1 do
        Win_SetText(create .. ".gender" .. g, (g == newGender and "● " or "") .. kGenders[g + 1])
    end
    Win_SetText(create .. ".hairvalue", tostring(newHair))
    Win_SetText(create .. ".headvalue", tostring(newHead))
    Win_SetCustomBuffer(create .. ".face", { gender = newGender, hair = newHair, head = newHead })
    Win_SetCustomBuffer("UI.actorsel.portrait", { style = 1, gender = newGender })
    local p = GetCharInitParam(newProfession)
    Win_SetText(create .. ".desc", p.DESC or "")
    Win_SetText(create .. ".stats", "力量 " .. p.STR .. "  敏捷 " .. p.AGI .. "  体质 " .. p.VIT .. "  智力 " .. p.INT ..
        "  生命 " .. p.HP .. "  法力 " .. p.SP .. "  负重 " .. p.WGT)
end

-- The race portrait slides in from the screen's left edge with every race
-- chosen, its name plate fading in under it; it stands while the panel is open.
local function ShowCreate(on)
    UiShowOnTop(create, on)
    Win_ShowWidget("UI.actorsel.portrait", on)
end

local function OpenCreate()
    Win_SetText(create .. ".nameedit", "")
    ChangePlayerRace(-1)
    ChangePlayerRace(newProfession - 1)
    CreateFill()
    ShowCreate(true)
    Win_SetFocus(create .. ".nameedit")
end

local function CreateNow()
    LogCreateChar({ name = UiText(create .. ".nameedit"), race = newProfession - 1, gender = newGender, hair = newHair,
        head = newHead })
    ShowCreate(false)
end

-- One step through the faces, round from the last to the first.
local function Step(value, by) return math.fmod(value - 1 + by + kFaces, kFaces) + 1 end

local createChildren = {
    namelabel = {
        type = "LABEL", rect = { 24, 48, 80, 22 }, caption = "名字", textsize = 12, textstyle = 6,
        drawcolor = { 225, 200, 155, 255 },
    },
    nameedit = {
        type = "EDIT", rect = { 112, 48, 200, 22 }, captionrect = { 4, 0, 192, 22 }, textsize = 12, textstyle = 4,
        editmethod = 15, maxchar = 12, drawflag = 3, bkcolor = { 8, 16, 28, 255 },
        edgecolor = { 143, 166, 208, 255 }, drawcolor = { 255, 255, 255, 255 },
        OnEnter = function() CreateNow() end,
    },
    desc = {
        type = "LABEL", rect = { 24, 160, 432, 60 }, textsize = 12, textstyle = 0,
        drawcolor = { 247, 245, 245, 255 },
    },
    stats = {
        type = "LABEL", rect = { 24, 226, 432, 20 }, textsize = 12, textstyle = 4,
        drawcolor = { 160, 235, 145, 255 },
    },
    -- The face the game draws for the gender, hair and head chosen.
    face = {
        type = "WIDGET", rect = { 392, 252, 64, 80 }, style = 0x2000000, custombuffer = 8,
        buffervalue = { gender = 0, hair = 1, head = 1 },
    },
    ok = UiButton(120, 346, "确定", CreateNow),
    cancel = UiButton(264, 346, "取消", function() ShowCreate(false) end),
}
-- 发型 and 脸型: each with its number between a step back and a step on.
local function FaceRow(x, name, caption, get, set)
    createChildren[name .. "label"] = {
        type = "LABEL", rect = { x, 262, 40, 22 }, caption = caption, textsize = 12, textstyle = 6,
        drawcolor = { 225, 200, 155, 255 },
    }
    createChildren[name .. "prev"] = UiFlatButton(x + 44, 261, 28, "<", function()
        set(Step(get(), -1))
        CreateFill()
    end)
    createChildren[name .. "value"] = {
        type = "LABEL", rect = { x + 76, 262, 28, 22 }, textsize = 12, textstyle = 5, drawcolor = { 255, 255, 255, 255 },
    }
    createChildren[name .. "next"] = UiFlatButton(x + 108, 261, 28, ">", function()
        set(Step(get(), 1))
        CreateFill()
    end)
end
FaceRow(24, "hair", "发型", function() return newHair end, function(v) newHair = v end)
FaceRow(200, "head", "脸型", function() return newHead end, function(v) newHead = v end)
for i = 1, #kProfessions do
    local b = UiButton(24 + (i - 1) * 88, 84, kProfessions[i], function()
        newProfession = i
        ChangePlayerRace(i - 1)
        CreateFill()
    end)
    b.rect[3] = 80
    createChildren["prof" .. i] = b
end
for g = 0, 1 do
    local b = UiButton(24 + g * 88, 122, kGenders[g + 1], function()
        newGender = g
        CreateFill()
    end)
    b.rect[3] = 80
    createChildren["gender" .. g] = b
end
local createPanel = UiPanel(272, 214, 480, 384, "创建角色", createChildren)
createPanel.visible = 0
createPanel.initlayer = 20000
-- The race portrait (the game draws it from the left edge of the screen at
-- the widget's height, 200 x 340, its name plate 350 below its top).
local portrait = {
    type = "WIDGET", rect = { 0, 150, 240, 400 }, style = 0x2000000, custombuffer = 1,
    buffervalue = { style = 1, gender = 0 }, visible = 0, initlayer = 20000,
}

-- The old characters of a merged world: the list the server sends (rows the
-- game draws, kind 174: name, level, profession), one picked and fetched
-- back (取回), and a character renamed (its old name and the new one; the
-- server asks for a new name when the old one is taken). While the window
-- is open a rename answered refreshes the list (query 41).
local old = "UI.actorsel.oldchars"
local oldPicked = -1
local kOldRows = 9

local function OldEdit(x, y, w)
    return {
        type = "EDIT", rect = { x, y, w, 22 }, captionrect = { 4, 0, w - 8, 22 }, textsize = 12, textstyle = 4,
        editmethod = 15, maxchar = 31, drawflag = 3, bkcolor = { 8, 16, 28, 255 },
        edgecolor = { 143, 166, 208, 255 }, drawcolor = { 255, 255, 255, 255 },
    }
end

local function OldLabel(x, y, w, caption)
    return { type = "LABEL", rect = { x, y, w, 20 }, caption = caption or "", textsize = 12, textstyle = 4,
             drawcolor = { 247, 245, 245, 255 } }
end

local function OldPicked(row)
    oldPicked = row
    Win_SetText(old .. ".picked", row >= 0 and ("已选择第 " .. (row + 1) .. " 个") or "")
end

local oldChildren = {
    rows = {
        type = "LISTBOX", rect = { 16, 36, 340, kOldRows * 24 }, extendstyle = 0x12, itemheight = 24, itemnum = 0,
        textsize = 12, dragtype = 174, drawflag = 3, bkcolor = { 16, 20, 32, 255 }, edgecolor = { 70, 80, 110, 255 },
        itemselbkcolor = { 50, 70, 120, 255 },
        OnClick = function(row)
            row = tonumber(row) or -1
            if row >= 0 and row < Win_GetValue(old .. ".rows", 32) then OldPicked(row) end
        end,
    },
    picked = OldLabel(364, 36, 120),
    fetch = UiButton(364, 64, "取回", function()
        if oldPicked >= 0 then GetOldCharactor(oldPicked) end
    end),
    notice = OldLabel(16, 262, 468),
    oldcap = OldLabel(16, 294, 60, "旧名字"),
    oldname = OldEdit(80, 292, 140),
    newcap = OldLabel(232, 294, 60, "新名字"),
    newname = OldEdit(296, 292, 140),
    rename = UiButton(16, 324, "改名", function()
        RenameRole(UiText(old .. ".oldname"), UiText(old .. ".newname"))
    end),
    close = UiButton(388, 324, "关闭", function() Win_ShowWidget(old, false) end),
}
oldChildren.rename.rect[3] = 80
oldChildren.close.rect[3] = 80
local oldPanel = UiPanel(262, 150, 500, 364, "旧角色", oldChildren)
oldPanel.visible = 0
oldPanel.initlayer = 20000
oldPanel.bkcolor = { 24, 32, 48, 255 }
oldPanel.OnSelfShow = function() SetGlobalQuery(41, 1) end
oldPanel.OnSelfHide = function() SetGlobalQuery(41, 0) end

UI.children.actorsel = {
    type = "SCREEN", rect = { 0, 0, 1024, 768 }, drawflag = 2, bkcolor = { 10, 30, 60, 255 },
    -- Ctrl+V, Ctrl+C and Ctrl+X in the edit holding the keyboard.
    accel = UiClipboardKeys(),
    children = {
        panel = UiPanel(252, 104, 520, 560, "选择角色", {
            mark = {
                type = "WIDGET", rect = { 0, 0, 462, 106 }, drawflag = 1, edgecolor = { 254, 217, 0, 255 },
                visible = 0,
            },
            slot1 = Slot(1),
            slot2 = Slot(2),
            slot3 = Slot(3),
            count = {
                type = "LABEL", rect = { 200, 398, 120, 20 }, textsize = 12, textstyle = 5,
                drawcolor = { 225, 200, 155, 255 },
            },
            prev = UiButton(32, 394, "上一个", function()
                SetPreChar()
                ActorselFill()
            end),
            next = UiButton(392, 394, "下一个", function()
                SetNextChar()
                ActorselFill()
            end),
            enter = UiButton(212, 440, "进入游戏", function() ActorselEnter() end),
            new = UiButton(32, 496, "创建角色", OpenCreate),
            delete = UiButton(152, 496, "删除角色", function()
                if chosen >= 0 then LogDeleteChar(chosen) end
            end),
            recover = UiButton(272, 496, "恢复角色", function()
                if chosen >= 0 then LogRecoverChar(chosen) end
            end),
            quit = UiButton(392, 496, "退出", function() QueryQuit() end),
            -- Back to the zone page: another world or line, the same account.
            back = UiButton(392, 440, "返回", function() Quit(1) end),
            -- The account's game-safety and security-card pages, in the
            -- desktop's browser.
            safety = UiButton(32, 526, "安全中心", function() UICommand(3) end),
            card = UiButton(392, 526, "密保卡", function() UICommand(4) end),
            -- Whether the next way into the world is recorded (saved or
            -- dropped from the world page's recording mark).
            record = UiSwitch(page .. ".record", 212, 526, 96, 24, "录像", function()
                SetRecordCheck(Win_IsChecked(page .. ".record") and 1 or 0)
                ActorselRecordShown()
            end),
            -- Only a merged world keeps old characters.
            oldchars = UiButton(32, 440, "旧角色", function() GetOldCharactor() end),
        }),
        figure1 = Figure(1),
        figure2 = Figure(2),
        figure3 = Figure(3),
        create = createPanel,
        portrait = portrait,
        oldchars = oldPanel,
    },
    OnInit = function()
        chosen = -1
        ShowCreate(false)
        Win_ShowWidget(old, false)
        ActorselFill()
        ActorselRecordShown()
    end,
    -- UI event 210: the old characters arrived (or one was renamed).
    OnOldCharList = function(count)
        Win_SetValue(old .. ".rows", tonumber(count) or 0, 32)
        OldPicked(-1)
        UiShowOnTop(old, true)
    end,
    -- UI event 211: what the service says.
    OnOldCharNotice = function(text) Win_SetText(old .. ".notice", text or "") end,
    -- UI event 212: the service asks for a new name.
    OnOldCharRenameAsk = function()
        UiShowOnTop(old, true)
        Win_SetFocus(old .. ".newname")
    end,
    -- UI event 213: a rename was answered.
    OnOldCharRenamed = function()
        Win_SetText(old .. ".oldname", "")
        Win_SetText(old .. ".newname", "")
    end,
    -- A character was deleted on the server: the list is read again.
    OnRoleDeleted = function(name)
        chosen = -1
        ActorselFill()
    end,
    -- The property lock asks for its password before entering the world.
    OnSecuLockDialog = function(show, mode, kind, title, text) UiSecuLockDialog(show, mode, kind, title, text) end,
    OnSecuLockVerified = function() UiSecuLockVerified() end,
    OnSecuCard = function(kind, ok, count, coords) UiSecuCard(205, kind, ok, count, coords) end,
    OnSecuCardLevel = function(kind, ok, count, coords) UiSecuCard(206, kind, ok, count, coords) end,
}
