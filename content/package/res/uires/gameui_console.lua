-- The world page's chat input, the settings panel, the options window and
-- the password panel.
-- Loaded after gameui.lua. The chat input hands each line to Chat (a game
-- master's "//" lines reach the console there); the settings panel switches
-- the screen type and the driver (both ask for a restart), the display
-- switches, the effect mode and the pets shown, and opens the options window
-- (the effect mode again, the bag's key, a help page); the password panel's boxes
-- are named to the password functions, which read and empty them themselves.
local page = "UI.gameui"
local screen = UI.children.gameui
local children = screen.children
local kText = { 247, 245, 245, 255 }

local function Edit(x, y, w, maxchar, method, onEnter)
    return {
        type = "EDIT", rect = { x, y, w, 24 }, captionrect = { 4, 0, w - 8, 24 }, textsize = 12, textstyle = 4,
        editmethod = method, maxchar = maxchar, drawflag = 3, bkcolor = { 8, 16, 28, 255 },
        edgecolor = { 143, 166, 208, 255 }, drawcolor = { 255, 255, 255, 255 }, OnEnter = onEnter,
    }
end

local function Label(x, y, w, caption)
    return { type = "LABEL", rect = { x, y, w, 18 }, caption = caption, textsize = 12, textstyle = 4, drawcolor = kText }
end

-- The common button is 96 wide; the two openers are narrower (their picture is not drawn).
local function Button(x, y, caption, onClick) return UiButton(x, y, caption, onClick) end

local function Panel(name, x, y, w, h, title, kids)
    kids.close = Button(w - 104, h - 36, "关闭", function() Win_ShowWidget(page .. "." .. name, false) end)
    local p = UiPanel(x, y, w, h, title, kids)
    p.visible = 0
    p.bkcolor = { 24, 32, 48, 255 }
    return p
end

-- ---- the chat input ----
local chatInput = page .. ".chatinput"
-- The goal the chooser beside the input names: a channel ("附近" at first)
-- or a recent partner's name.
local chatGoal = "附近"
-- (under the chat window: the bottom edge holds the openers' rows). It takes
-- markup: an item link shows as the item's name in brackets. A line sent
-- joins the input's history first: Up brings it back, Down the later ones.
children.chatinput = Edit(4, 642, 168, 116, 15, function()
    local line = Win_GetText(chatInput)
    Win_SetText(chatInput, "")
    if line == "" then return end
    Win_SetText(chatInput, line, 404)
    Chat(chatGoal, line)
end)
children.chatinput.type = "RICHEDIT"
-- UI event 244: a Ctrl-clicked item goes into the chat input as its link.
local KeepChatItemLink = screen.OnChatItemLink
screen.OnChatItemLink = function(link)
    if KeepChatItemLink then KeepChatItemLink(link) end
    Win_OnInsert(chatInput, link)
end

-- The goal chooser beside the input: its button names the goal, and opens
-- upwards (the input lies at the bottom) a field for a player's name and
-- the goals the game lists, the recent private-chat partners first, then
-- the channels with their typed shortcuts. The goal clicked, or the name
-- typed with Enter, is the goal of the lines Enter sends.
local goalBox = page .. ".chatgoal"
local goalToggle, goalList = goalBox .. ".toggle", goalBox .. ".list"
local kGoalRows, kGoalRowH, kGoalListW = 17, 20, 112
local kFieldBack, kFieldEdge = { 8, 16, 28, 255 }, { 143, 166, 208, 255 }
local goalNames = {}
local function PickGoal(goal)
    chatGoal = goal
    Win_SetText(goalToggle, goal)
    Win_ShowWidget(goalList, false)  -- the combo box lets its button up
end
local function FillGoals()
    local count, goals, labels = GetChatGoal()
    count = math.min(count or 0, kGoalRows)
    goalNames = {}
    for i = 1, kGoalRows do
        Win_ShowWidget(goalList .. ".g" .. i, i <= count)
        if i <= count then
            goalNames[i] = goals[i]
            -- The label without its colour marks.
            Win_SetText(goalList .. ".g" .. i, (string.gsub(labels[i], "/C%d%d", "")))
        end
    end
    Win_SetText(goalList .. ".name", "")
    local at = Win_GetRect(goalToggle)
    local h = (count + 1) * kGoalRowH
    Win_SetRect(goalList, at.x, at.y - h, kGoalListW, h)
end
local function GoalRow(i)
    return {
        type = "BUTTON", rect = { 0, i * kGoalRowH, kGoalListW, kGoalRowH },
        captionrect = { 6, 0, kGoalListW - 6, kGoalRowH }, caption = "", textsize = 12, textstyle = 4,
        drawflag = 0x4003, bkcolor = { 16, 22, 36, 255 }, edgecolor = { 70, 80, 110, 255 }, drawcolor = { 255, 255, 255, 255 }, focuscolor = { 254, 217, 0, 255 },
        visible = 0,
        OnClick = function() PickGoal(goalNames[i] or "附近") end,
    }
end
local goalRows = {
    name = Edit(0, 0, kGoalListW, 31, 15, function()
        local name = Win_GetText(goalList .. ".name")
        if name ~= "" then PickGoal(name) end
    end),
}
goalRows.name.rect[4], goalRows.name.captionrect[4] = kGoalRowH, kGoalRowH
for i = 1, kGoalRows do goalRows["g" .. i] = GoalRow(i) end
children.chatgoal = {
    type = "COMBOBOX", rect = { 174, 642, 64, 24 }, drawflag = 0,
    children = {
        toggle = {
            type = "CHECK", rect = { 0, 0, 64, 24 }, caption = chatGoal, textsize = 12, drawflag = 3,
            bkcolor = kFieldBack, edgecolor = kFieldEdge, drawcolor = { 255, 255, 255, 255 },
            OnCheck = function(on) if on == 1 then FillGoals() end end,
        },
        list = {
            type = "WIDGET", rect = { 0, -(kGoalRows + 1) * kGoalRowH, kGoalListW, (kGoalRows + 1) * kGoalRowH },
            style = 0x100, visible = 0, drawflag = 3, bkcolor = { 16, 22, 36, 255 }, edgecolor = { 70, 80, 110, 255 },
            children = goalRows,
        },
    },
}

-- The channels no goal reaches, a button each, send what the input holds:
-- 喊话 shouts it, 好友 says it to the player's buddies, 频道 says it on the
-- channel named in the field beside it.
local channelName = page .. ".chatchannelname"
local function SendTyped(send)
    local line = Win_GetText(chatInput)
    if line == "" then return end
    Win_SetText(chatInput, "")
    send(line)
end
children.chatyell = UiFlatButton(242, 642, 40, "喊话", function() SendTyped(ChatYell) end)
children.chatbuddy = UiFlatButton(284, 642, 40, "好友", function() SendTyped(ChatBuddy) end)
children.chatchannelname = Edit(326, 642, 64, 31, 15)
children.chatchannel = UiFlatButton(392, 642, 40, "频道", function()
    local name = Win_GetText(channelName)
    if name ~= "" then SendTyped(function(line) ChatChannel(name, line) end) end
end)

-- ---- the chat window's switches ----
-- Under its lines, a switch for each channel whose lines it shows (the
-- filter word the server keeps: a cleared switch hides the channel's
-- lines); 接收 opens the channels the server sends the player at all.
local chatPane = page .. ".chat"
local strip = chatPane .. ".filters"
-- {name, caption, bit of the filter word (the channel's value 2^bit)}
local kShownChannels = {
    { "nearby", "附近", 7 }, { "team", "队伍", 3 }, { "family", "家族", 5 }, { "master", "师徒", 4 },
    { "world", "世界", 8 }, { "private", "密聊", 6 }, { "system", "系统", 0 },
}
-- The switches as the filter word stands.
local function ShowFilters()
    local bits = { GetChannelFilter() }
    for _, c in ipairs(kShownChannels) do Win_SetCheck(strip .. "." .. c[1], bits[c[3] + 1] == 0) end
end
local function SetFilters()
    local bits = { GetChannelFilter() }
    for _, c in ipairs(kShownChannels) do bits[c[3] + 1] = Win_IsChecked(strip .. "." .. c[1]) and 0 or 1 end
    SetChannelFilter(unpack(bits, 1, 9))
    ShowFilters()
end
local filterKids = {}
for i, c in ipairs(kShownChannels) do
    filterKids[c[1]] = UiSwitch(strip .. "." .. c[1], (i - 1) * 42, 0, 40, 20, c[2], SetFilters)
end
filterKids.receive = UiFlatButton(7 * 42 + 4, 0, 40, "接收", function()
    UiShowOnTop(page .. ".chatrecv", not Win_IsVisible(page .. ".chatrecv"))
end)
filterKids.receive.rect[4] = 20
-- The window grows under its lines for the row, into the free band above
-- the input (the boxes that reach down to the window keep clear of it).
children.chat.rect = { 4, 408, 520, 212 }
children.chat.children.filters = { type = "WIDGET", rect = { 6, 186, 508, 20 }, drawflag = 0, children = filterKids }
children.chat.OnSelfShow = function() ShowFilters() end
UiAfterEvent(screen, "OnChatLine", function() ShowFilters() end)

-- 接收: a switch for each channel the server may send the player; what is
-- switched off the server keeps from him.
local recv = page .. ".chatrecv"
local kReceived = { { "nearby", "附近", 0 }, { "yell", "喊话", 1 }, { "team", "队伍", 5 }, { "family", "家族", 6 },
                    { "world", "世界", 8 }, { "master", "师徒", 11 } }
local function ShowReceived()
    for _, c in ipairs(kReceived) do Win_SetCheck(recv .. "." .. c[1], IsChatEnable(c[3])) end
end
local recvKids = {}
for i, c in ipairs(kReceived) do
    local path = recv .. "." .. c[1]
    local x, y = 12 + ((i - 1) % 3) * 64, 36 + math.floor((i - 1) / 3) * 26
    recvKids[c[1]] = UiSwitch(path, x, y, 60, 20, c[2], function()
        EnableChat(c[3], Win_IsChecked(path))
        ShowReceived()
    end)
end
children.chatrecv = Panel("chatrecv", 4, 260, 216, 120, "接收频道", recvKids)
children.chatrecv.OnSelfShow = function() ShowReceived() end

-- ---- the settings ----
local kScreens = { "800×600", "1024×768", "1280×800", "1600×900" }
local kDrivers = { "2D", "OpenGL", "D3D" }
local settings = {
    screens = Label(12, 36, 296, 18),
    drivers = Label(12, 96, 296, 18),
    switches = Label(12, 156, 296, 18),
}
settings.screens.caption = "分辨率"
settings.drivers.caption = "游戏模式"
settings.switches.caption = "显示"
-- The resolution and the display mode in use carry a mark before their
-- caption: a choice takes effect only after the restart, so the mark stays
-- on the one the client runs with until then. The map picture's switch
-- carries it while the picture shows.
local kInUse = "√"
local function MarkInUse()
    for i, caption in ipairs(kScreens) do
        Win_SetText(page .. ".settings.screen" .. (i - 1), (GetScreenType() == i - 1 and kInUse or "") .. caption)
    end
    for i, caption in ipairs(kDrivers) do
        Win_SetText(page .. ".settings.driver" .. (i - 1), (GetDriverMode() == i - 1 and kInUse or "") .. caption)
    end
    -- 地图 carries it while the map picture lies over the scene.
    Win_SetText(page .. ".settings.sketch", (IsMapDiagramVis() and kInUse or "") .. "地图")
end
for i, caption in ipairs(kScreens) do
    settings["screen" .. (i - 1)] = Button(12 + (i - 1) * 100, 58, caption, function() SetScreenType(i - 1) MarkInUse() end)
end
for i, caption in ipairs(kDrivers) do
    settings["driver" .. (i - 1)] = Button(12 + (i - 1) * 100, 118, caption, function() SetGameType(i - 1) MarkInUse() end)
end
-- The display switches, five narrower buttons in a row; the name switches
-- side by side: the characters' names and the names of the items lying on
-- the ground.
for i, row in ipairs({
    { "hpbar", "血条", function() ToggleHPBar() end },
    { "names", "名字", function() ToggleActorName() end },
    { "itemnames", "物品名", function() ToggleItemName() end },
    { "players", "玩家", function() ToggleOtherPlayer() end },
    { "sketch", "地图", function() ToggleMapDiagram() MarkInUse() end },
}) do
    local b = Button(12 + (i - 1) * 80, 178, row[2], row[3])
    b.rect[3] = 78
    settings[row[1]] = b
end
-- The effect mode (kept in the account file) and how many pets are shown (a device setting).
local kEffectModes = { "全部特效", "自动减少", "关闭特效", "显示负载" }
local kPetCounts = { { 0, "不显示" }, { 2, "2只" }, { 10, "10只" }, { 100, "全部" } }
settings.effects = Label(12, 216, 296, 18)
settings.effects.caption = "特效"
settings.pets = Label(12, 276, 296, 18)
settings.pets.caption = "宠物显示"
-- The two rows' captions name the setting in use, as the game keeps it.
local function ShowSettingsState()
    local pets = GetGameVar("SetPetNum")
    local petText = tostring(pets)
    for _, row in ipairs(kPetCounts) do if row[1] == pets then petText = row[2] end end
    Win_SetText(page .. ".settings.effects", "特效: " .. (kEffectModes[GetGameVar("perform") + 1] or ""))
    Win_SetText(page .. ".settings.pets", "宠物显示: " .. petText)
end
for i, caption in ipairs(kEffectModes) do
    settings["effect" .. (i - 1)] = Button(12 + (i - 1) * 100, 238, caption, function()
        SetGameVar("perform", i - 1)
        ShowSettingsState()
    end)
end
for i, row in ipairs(kPetCounts) do
    settings["pet" .. row[1]] = Button(12 + (i - 1) * 100, 298, row[2], function()
        SetGameVar("SetPetNum", row[1])
        ShowSettingsState()
    end)
end
-- The console (the page's console widget): what Print and the trade's money
-- line write, the newest line at the bottom, above the chat window. It lets
-- clicks through to the world; 控制台 in the settings shows and hides it.
local console = page .. ".console"
children.console = {
    type = "CONSOLE", rect = { 4, 72, 440, 330 }, style = 0x2000, visible = 0, textsize = 12, drawflag = 3,
    bkcolor = { 8, 12, 24, 160 }, edgecolor = { 82, 110, 150, 255 }, drawcolor = { 200, 230, 255, 255 },
}
screen.consolewidget = console
settings.console = Button(12, 330, "控制台", function() UiShowOnTop(console, not Win_IsVisible(console)) end)
settings.options = Button(112, 330, "选项", function() UiShowOnTop(page .. ".options", not Win_IsVisible(page .. ".options")) end)
-- Pets shown or not (the log-in's setting): the player's own pet goes, and
-- the others' go unless their owners let them be seen.
settings.showpet = Button(212, 330, "宠物开关", function() SetGameVar("showpet", GetGameVar("showpet") ~= 0 and 0 or 1) end)
-- (366 high: its close button clears the pets row)
children.settings = Panel("settings", 200, 120, 420, 366, "设置", settings)
children.settings.OnSelfShow = function()
    ShowSettingsState()
    MarkInUse()
end

-- ---- leaving the world ----
-- A row of its own at the bottom of the settings (the panel grows by it):
-- back to the character page (another character of the same line) or to
-- the zone page (another world or line).
do
    local s = children.settings
    local y = s.rect[4] + 2
    s.rect[4] = s.rect[4] + 38
    -- The settings close behind the player: the world page he comes back
    -- to has them put away.
    local function Leave(code)
        Win_ShowWidget(page .. ".settings", false)
        Quit(code)
    end
    s.children.toactorsel = Button(12, y, "返回角色选择", function() Leave(3) end)
    s.children.tozone = Button(112, y, "返回选区", function() Leave(1) end)
end

-- ---- the options: three tabbed pages ----
-- 画面 picks the effect mode from a drop-down whose button names the mode in
-- use each time the window opens. 按键 takes the key that opens and closes
-- the bag: a function key (letters go into the chat input, so the key edit
-- takes none), F2 until the player picks another; the binding lasts for the
-- session. The page's accelerators offer every function key to that binding.
-- 帮助 says how to use them in folding sections, beside the help topics
-- the player may read.
local options = page .. ".options"
local effectPick = options .. ".gfx.effect"
local bagKey = options .. ".keys.bag"
local kTabEdge, kTabFill, kTabPicked = { 143, 166, 208, 255 }, { 32, 42, 64, 255 }, { 58, 76, 112, 255 }

local function TabPage(name, index, caption, kids) return UiTabPage(options, name, index, caption, 276, 150, kids) end

local function EffectEntry(i, caption)
    return {
        type = "BUTTON", rect = { 0, i * 22, 140, 22 }, caption = caption, textsize = 12, drawflag = 0x4003,
        bkcolor = { 16, 22, 36, 255 }, edgecolor = { 70, 80, 110, 255 }, drawcolor = { 255, 255, 255, 255 },
        focuscolor = { 254, 217, 0, 255 },
        OnClick = function()
            SetGameVar("perform", i)
            Win_SetText(effectPick .. ".toggle", caption)
            Win_ShowWidget(effectPick .. ".list", false)  -- the combo box lets its button up
        end,
    }
end
local effectList = {
    type = "WIDGET", rect = { 0, 24, 140, 4 * 22 }, style = 0x100, visible = 0, drawflag = 3,
    bkcolor = { 16, 22, 36, 255 }, edgecolor = { 70, 80, 110, 255 }, children = {},
}
for i, caption in ipairs(kEffectModes) do effectList.children["m" .. (i - 1)] = EffectEntry(i - 1, caption) end

-- A folding section of the help page: its header (a radio check of the
-- page's tab list) opens it, growing over a few frames to the free height
-- while the section open before folds to its header; the text beneath shows
-- only while the section is open (the section clips it).
local kHelpHeader, kHelpOpen, kHelpWidth = 24, 138 - 2 * 24, 152
local function HelpSection(index, caption, text)
    local open = index == 0
    return {
        type = "CHECK", rect = { 0, index == 0 and 0 or kHelpOpen + (index - 1) * kHelpHeader, kHelpWidth, open and kHelpOpen or kHelpHeader },
        captionrect = { 0, 0, kHelpWidth, kHelpHeader }, minheight = kHelpHeader, style = 0x10, extendstyle = 0x3,
        groupid = 0, groupstop = index, checked = open and 1 or 0, caption = caption, textsize = 12, textstyle = 5,
        drawflag = 3, bkcolor = kTabFill, focuscolor = kTabPicked, edgecolor = kTabEdge, drawcolor = { 255, 255, 255, 255 },
        children = { text = { type = "LABEL", rect = { 6, kHelpHeader + 2, kHelpWidth - 12, kHelpOpen - kHelpHeader - 4 }, caption = text,
                              textsize = 12, textstyle = 0, drawcolor = kText } },
    }
end

-- The help topics (the client's help table, tree list 116: the game leaves
-- out what is written for the other side of the advance), a clicked topic
-- or entry's text beneath them.
local helpPage = options .. ".help"
local function HelpTopics()
    return {
        type = "TREECTRL", rect = { 6, 6, 106, 78 }, dragtype = 116, textsize = 12, drawflag = 3,
        bkcolor = { 16, 20, 32, 255 }, edgecolor = kTabEdge,
        OnClick = function(id)
            if id and id >= 0 then Win_SetText(helpPage .. ".topictext", GetHelpText(id)) end
        end,
    }
end

local optionKids = {
    gfx = TabPage("gfx", 0, "画面", {
        label = Label(12, 14, 80, "特效"),
        effect = {
            type = "COMBOBOX", rect = { 96, 10, 140, 24 + 4 * 22 }, drawflag = 0,
            children = {
                toggle = {
                    type = "CHECK", rect = { 0, 0, 140, 24 }, caption = "", textsize = 12, drawflag = 3,
                    bkcolor = { 8, 16, 28, 255 }, edgecolor = kTabEdge, drawcolor = { 255, 255, 255, 255 },
                },
                list = effectList,
            },
        },
    }),
    keys = TabPage("keys", 1, "按键", {
        label = Label(12, 14, 80, "打开包裹"),
        bag = {
            type = "KEYEDIT", rect = { 96, 10, 96, 24 }, textsize = 12, drawflag = 3, bkcolor = { 8, 16, 28, 255 },
            edgecolor = kTabEdge, drawcolor = { 255, 255, 255, 255 },
            keymap = { { 112, "F1" }, { 113, "F2" }, { 114, "F3" }, { 115, "F4" }, { 116, "F5" }, { 117, "F6" },
                       { 118, "F7" }, { 119, "F8" }, { 120, "F9" }, { 121, "F10" }, { 122, "F11" }, { 123, "F12" } },
            -- Characters are the chat input's: none becomes the key.
            OnChar = function() return 1 end,
        },
        hint = Label(12, 44, 260, "点击后按下F1-F12中的一个键"),
    }),
    help = TabPage("help", 2, "帮助", {
        topics = HelpTopics(),
        topictext = { type = "LABEL", rect = { 6, 88, 106, 56 }, textsize = 12, textstyle = 0, drawcolor = kText },
        sections = {
            type = "TABLIST", rect = { 118, 6, kHelpWidth, 138 }, pathspeed = 12,
            children = {
                gfx = HelpSection(0, "特效", "画面页的下拉框选特效的多少；设置里的四个特效按钮也改它，下次打开选项时下拉框的按钮显示正在用的。"),
                keys = HelpSection(1, "包裹的按键", "按键页点一下按键框，再按F1-F12中的一个键：之后按它打开包裹，再按一次收起。"),
                console = HelpSection(2, "控制台", "设置里的控制台按钮打开控制台；游戏管理员在聊天框里输入以//开头的命令。"),
            },
        },
    }),
}
-- The topics afresh from the root each time the page is shown: the player's
-- profession decides which there are.
local showHelp = optionKids.help.OnClick
optionKids.help.OnClick = function()
    showHelp()
    Win_SetValue(helpPage .. ".topics", -1, 83)
end
children.options = Panel("options", 630, 120, 300, 260, "选项", optionKids)
children.options.OnSelfShow = function()
    Win_SetText(effectPick .. ".toggle", kEffectModes[GetGameVar("perform") + 1] or "")
    Win_ShowWidget(effectPick .. ".list", false)
end
-- The bag's key until the player picks another (the page keeps its widgets
-- when the player leaves the world and comes back).
children.options.OnInit = function()
    if Win_GetValue(bagKey, 10) >= 0 then return end
    Win_SetValue(bagKey, 113, 10)
    Win_SetText(bagKey, "F2")
end

-- The bag's key, offered every function key pressed first (mode 2); the key
-- edit waiting for its key takes it instead.
function GameUiBagKey(key)
    if Win_IsChecked(bagKey) or key ~= Win_GetValue(bagKey, 10) then return 0 end
    UiShowOnTop(page .. ".bag", not Win_IsVisible(page .. ".bag"))
    return 1
end
screen.accel = screen.accel or {}
for key = 112, 123 do screen.accel[#screen.accel + 1] = { "GameUiBagKey", key, 0, 0, 0, 2 } end
-- Ctrl+V, Ctrl+C and Ctrl+X in the edit holding the keyboard.
UiClipboardKeys(screen.accel)

-- ---- the passwords ----
local pwd = page .. ".pwd"
local kPwdAsk = "请输入二级密码"
children.pwd = Panel("pwd", 250, 140, 330, 210, "密码", {
    prompt = Label(12, 36, 296, 18),
    a = Edit(12, 60, 200, 127, 0x2F),
    b = Edit(12, 92, 200, 127, 0x2F),
    verify = Button(12, 128, "验证", function()
        -- An earlier answer does not stand for this try.
        Win_SetText(pwd .. ".prompt", kPwdAsk)
        VerifyPwd2nd(1, 1, pwd .. ".a")
    end),
    same = Button(114, 128, "比较", function()
        Win_SetText(pwd .. ".prompt", StrCmp(pwd .. ".a", pwd .. ".b") == 0 and "两次输入相同" or "两次输入不同")
    end),
    login = Button(216, 128, "登录密码", function()
        Win_SetText(pwd .. ".prompt", YxPassCmp(pwd .. ".a") == 0 and "密码正确" or "密码错误")
    end),
})
children.pwd.children.prompt.caption = kPwdAsk
-- The server's answer to 验证 (UI events 115 and 116) shows on the prompt.
screen.OnPwd2ndAccepted = function(...)
    UiKeep("OnPwd2ndAccepted", ...)
    Win_SetText(pwd .. ".prompt", "二级密码正确")
end
screen.OnPwd2ndRefused = function(...)
    UiKeep("OnPwd2ndRefused", ...)
    Win_SetText(pwd .. ".prompt", "二级密码错误")
end

-- ---- the buttons that open them ----
children.consolebar = { type = "WIDGET", rect = { 174, 738, 58, 24 }, drawflag = 0, children = {} }
local function Opener(x, caption, name)
    -- A panel opened comes in front of the boxes already open (the chat
    -- window among them): the player pressed for it.
    local b = Button(x, 0, caption, function()
        UiShowOnTop(page .. "." .. name, not Win_IsVisible(page .. "." .. name))
    end)
    b.rect = { x, 0, 28, 24 }
    b.patchpic = nil
    b.drawflag, b.bkcolor, b.edgecolor = 3, { 40, 52, 80, 255 }, { 143, 166, 208, 255 }
    children.consolebar.children[name] = b
end
Opener(0, "设置", "settings")
Opener(29, "密码", "pwd")
