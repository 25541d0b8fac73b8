-- The world page's chat input, the settings panel and the password panel.
-- Loaded after gameui.lua. The chat input hands each line to Chat (a game
-- master's "//" lines reach the console there); the settings panel switches
-- the screen type and the driver (both ask for a restart), the display
-- switches, the effect mode and the pets shown; the password panel's boxes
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
-- markup: an item link shows as the item's name in brackets.
children.chatinput = Edit(4, 642, 168, 116, 15, function()
    local line = Win_GetText(chatInput)
    Win_SetText(chatInput, "")
    if line ~= "" then Chat("", line) end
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
-- (366 high: its close button clears the pets row)
children.settings = Panel("settings", 200, 120, 420, 366, "设置", settings)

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
