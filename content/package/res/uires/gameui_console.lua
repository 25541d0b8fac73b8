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
-- (under the chat window: the bottom edge holds the openers' rows). It takes
-- markup: an item link shows as the item's name in brackets. A line sent
-- joins the input's history first: Up brings it back, Down the later ones.
children.chatinput = Edit(4, 642, 168, 116, 15, function()
    local line = Win_GetText(chatInput)
    Win_SetText(chatInput, "")
    if line == "" then return end
    Win_SetText(chatInput, line, 404)
    Chat("", line)
end)
children.chatinput.type = "RICHEDIT"
-- UI event 244: a Ctrl-clicked item goes into the chat input as its link.
local KeepChatItemLink = screen.OnChatItemLink
screen.OnChatItemLink = function(link)
    if KeepChatItemLink then KeepChatItemLink(link) end
    Win_OnInsert(chatInput, link)
end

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
for i, caption in ipairs(kScreens) do
    settings["screen" .. (i - 1)] = Button(12 + (i - 1) * 100, 58, caption, function() SetScreenType(i - 1) end)
end
for i, caption in ipairs(kDrivers) do
    settings["driver" .. (i - 1)] = Button(12 + (i - 1) * 100, 118, caption, function() SetGameType(i - 1) end)
end
settings.hpbar = Button(12, 178, "血条", function() ToggleHPBar() end)
settings.names = Button(112, 178, "名字", function() ToggleActorName() end)
settings.players = Button(212, 178, "玩家", function() ToggleOtherPlayer() end)
settings.sketch = Button(312, 178, "地图", function() ToggleMapDiagram() end)
-- The effect mode (kept in the account file) and how many pets are shown (a device setting).
local kEffectModes = { "全部特效", "自动减少", "关闭特效", "显示负载" }
local kPetCounts = { { 0, "不显示" }, { 2, "2只" }, { 10, "10只" }, { 100, "全部" } }
settings.effects = Label(12, 216, 296, 18)
settings.effects.caption = "特效"
settings.pets = Label(12, 276, 296, 18)
settings.pets.caption = "宠物显示"
for i, caption in ipairs(kEffectModes) do
    settings["effect" .. (i - 1)] = Button(12 + (i - 1) * 100, 238, caption, function() SetGameVar("perform", i - 1) end)
end
for i, row in ipairs(kPetCounts) do
    settings["pet" .. row[1]] = Button(12 + (i - 1) * 100, 298, row[2], function() SetGameVar("SetPetNum", row[1]) end)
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
settings.console = Button(12, 330, "控制台", function() Win_ShowWidget(console, not Win_IsVisible(console)) end)
settings.options = Button(112, 330, "选项", function() UiShowOnTop(page .. ".options", not Win_IsVisible(page .. ".options")) end)
-- (366 high: its close button clears the pets row)
children.settings = Panel("settings", 200, 120, 420, 366, "设置", settings)

-- ---- the options: three tabbed pages ----
-- 画面 picks the effect mode from a drop-down whose button names the mode in
-- use each time the window opens. 按键 takes the key that opens and closes
-- the bag: a function key (letters go into the chat input, so the key edit
-- takes none), F2 until the player picks another; the binding lasts for the
-- session. The page's accelerators offer every function key to that binding.
-- 帮助 says how to use them in folding sections.
local options = page .. ".options"
local effectPick = options .. ".gfx.effect"
local bagKey = options .. ".keys.bag"
local kTabEdge, kTabFill, kTabPicked = { 143, 166, 208, 255 }, { 32, 42, 64, 255 }, { 58, 76, 112, 255 }

-- A page of the window under its tab (the tabs stand in a row above the
-- pages); a click on the tab shows the page.
local function TabPage(name, index, caption, kids)
    local tabX = 4 + index * 84
    return {
        type = "TABWIN", rect = { 12, 60, 276, 150 }, tabrect = { tabX, 0, 80, 24 }, tabwintype = 2,
        groupid = 1, groupstop = index, checked = index == 0 and 1 or 0, caption = caption,
        captionrect = { tabX, -24, 80, 24 }, textsize = 12, textstyle = 5, drawflag = 3, bkcolor = kTabFill,
        focuscolor = kTabPicked, edgecolor = kTabEdge, drawcolor = { 255, 255, 255, 255 }, children = kids,
        OnClick = function() Win_SelectSelf(options .. "." .. name) end,
    }
end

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
local kHelpHeader, kHelpOpen = 24, 138 - 2 * 24
local function HelpSection(index, caption, text)
    local open = index == 0
    return {
        type = "CHECK", rect = { 0, index == 0 and 0 or kHelpOpen + (index - 1) * kHelpHeader, 264, open and kHelpOpen or kHelpHeader },
        captionrect = { 0, 0, 264, kHelpHeader }, minheight = kHelpHeader, style = 0x10, extendstyle = 0x3,
        groupid = 0, groupstop = index, checked = open and 1 or 0, caption = caption, textsize = 12, textstyle = 5,
        drawflag = 3, bkcolor = kTabFill, focuscolor = kTabPicked, edgecolor = kTabEdge, drawcolor = { 255, 255, 255, 255 },
        children = { text = { type = "LABEL", rect = { 8, kHelpHeader + 4, 248, kHelpOpen - kHelpHeader - 8 }, caption = text,
                              textsize = 12, textstyle = 0, drawcolor = kText } },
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
    help = TabPage("help", 2, "帮助", { sections = {
        type = "TABLIST", rect = { 6, 6, 264, 138 }, pathspeed = 12,
        children = {
            gfx = HelpSection(0, "特效", "画面页的下拉框选特效的多少；设置里的四个特效按钮也改它，下次打开选项时下拉框的按钮显示正在用的。"),
            keys = HelpSection(1, "包裹的按键", "按键页点一下按键框，再按F1-F12中的一个键：之后按它打开包裹，再按一次收起。"),
            console = HelpSection(2, "控制台", "设置里的控制台按钮打开控制台；游戏管理员在聊天框里输入以//开头的命令。"),
        },
    } }),
}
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
    Win_ShowWidget(page .. ".bag", not Win_IsVisible(page .. ".bag"))
    return 1
end
screen.accel = screen.accel or {}
for key = 112, 123 do screen.accel[#screen.accel + 1] = { "GameUiBagKey", key, 0, 0, 0, 2 } end
-- Ctrl+V, Ctrl+C and Ctrl+X in the edit holding the keyboard.
UiClipboardKeys(screen.accel)

-- ---- the passwords ----
local pwd = page .. ".pwd"
children.pwd = Panel("pwd", 250, 140, 330, 210, "密码", {
    prompt = Label(12, 36, 296, 18),
    a = Edit(12, 60, 200, 127, 0x2F),
    b = Edit(12, 92, 200, 127, 0x2F),
    verify = Button(12, 128, "验证", function() VerifyPwd2nd(1, 1, pwd .. ".a") end),
    same = Button(114, 128, "比较", function()
        Win_SetText(pwd .. ".prompt", StrCmp(pwd .. ".a", pwd .. ".b") == 0 and "两次输入相同" or "两次输入不同")
    end),
    login = Button(216, 128, "登录密码", function()
        Win_SetText(pwd .. ".prompt", YxPassCmp(pwd .. ".a") == 0 and "密码正确" or "密码错误")
    end),
})
children.pwd.children.prompt.caption = "请输入二级密码"

-- ---- the buttons that open them ----
children.consolebar = { type = "WIDGET", rect = { 174, 738, 58, 24 }, drawflag = 0, children = {} }
local function Opener(x, caption, name)
    local b = Button(x, 0, caption, function()
        Win_ShowWidget(page .. "." .. name, not Win_IsVisible(page .. "." .. name))
    end)
    b.rect = { x, 0, 28, 24 }
    b.patchpic = nil
    b.drawflag, b.bkcolor, b.edgecolor = 3, { 40, 52, 80, 255 }, { 143, 166, 208, 255 }
    children.consolebar.children[name] = b
end
Opener(0, "设置", "settings")
Opener(29, "密码", "pwd")
