-- The player's own settings, loaded after gameui_console.lua: a window of
-- four tabbed pages opened by 个人设置 in the settings panel. 安全锁: the
-- property lock's password set up (without a lock), changed, its level
-- raised (no password needed) or lowered (the old password proves it) and
-- its forced clearing asked for; 二级锁: the second lock set, verified and
-- cleared (an account with a lock only); 密保卡: the security card activated
-- (an account with a card) and, once active, proving a level change with
-- it; 形象: the flying wing shown or hidden, the big avatar switched and
-- the player's own soul effects hidden or shown.
-- Password boxes are named to the lock's functions, which read and empty
-- them themselves. While the window is open the lock's state messages
-- refresh it (query 32: UI event 176).
local page = "UI.gameui"
local screen = UI.children.gameui
local children = screen.children
local win = page .. ".account"
local kText = { 247, 245, 245, 255 }
local kHead = { 254, 217, 0, 255 }
local kTabEdge, kTabFill, kTabPicked = { 143, 166, 208, 255 }, { 32, 42, 64, 255 }, { 58, 76, 112, 255 }

local function Label(x, y, w, caption, colour)
    return { type = "LABEL", rect = { x, y, w, 18 }, caption = caption or "", textsize = 12, textstyle = 4,
             drawcolor = colour or kText }
end

-- A password box: its text shows as stars and lives enciphered.
local function Secret(x, y, w, maxchar)
    return UiPassword({
        type = "EDIT", rect = { x, y, w, 24 }, captionrect = { 4, 0, w - 8, 24 }, textsize = 12, textstyle = 4,
        maxchar = maxchar or 16, drawflag = 3, bkcolor = { 8, 16, 28, 255 }, edgecolor = kTabEdge,
        drawcolor = { 255, 255, 255, 255 },
    })
end

local function Path(tab, name) return win .. "." .. tab .. "." .. name end
local function Show(tab, name, on) Win_ShowWidget(Path(tab, name), on) end
local function SetText(tab, name, text) Win_SetText(Path(tab, name), text) end

local function TabPage(name, index, caption, kids) return UiTabPage(win, name, index, caption, 416, 236, kids) end

local AccountRefresh

-- ---- 安全锁 ----
-- The set-up, change and lowering requests carry the session the server
-- gives with the lock's key map: each asks for a fresh key map (as the
-- set-up dialog does) and leaves when it comes, the lock dialog handing it
-- over instead of opening (common.lua).
local function WithSession(send)
    UiSecuSessionWaiter = send
    SetOpenSeculockType(1)
    CmdGetSecukeyMap()
end

-- The level the lock has; a higher one is set at once, a lower one needs
-- the old password (the 原密码 box).
local function PickLevel(n)
    local info = GetSecuInfo()
    if n > info.level then
        SetSecuLevel(n)
    elseif n < info.level then
        WithSession(function() ResetSecuLevel(Path("lock", "old"), n) end)
    end
end

local lockKids = {
    state = Label(8, 8, 400, "", kHead),
    cleartime = Label(8, 28, 400, ""),
    -- without a lock
    setpwdcap = Label(8, 54, 60, "密码"),
    setpwd = Secret(70, 50, 150),
    setconfcap = Label(232, 54, 50, "确认"),
    setconf = Secret(284, 50, 120),
    set = UiButton(8, 84, "设置密码", function()
        WithSession(function() SetSecuLock(0, Path("lock", "setpwd"), Path("lock", "setconf")) end)
    end),
    -- with a lock
    oldcap = Label(8, 54, 60, "原密码"),
    old = Secret(70, 50, 150),
    newcap = Label(8, 84, 60, "新密码"),
    new = Secret(70, 80, 150),
    newconfcap = Label(232, 84, 50, "确认"),
    newconf = Secret(284, 80, 120),
    change = UiButton(8, 112, "修改密码", function()
        WithSession(function() ResetSecuLock(0, Path("lock", "old"), Path("lock", "new"), Path("lock", "newconf")) end)
    end),
    clear = UiButton(112, 112, "强制清除", function() ClearSecuLock() end),
    level = Label(8, 150, 400, ""),
}
for n = 0, 2 do
    lockKids["lvl" .. n] = UiButton(8 + n * 104, 172, "等级" .. n, function() PickLevel(n) end)
end
local kNoLock = { "setpwdcap", "setpwd", "setconfcap", "setconf", "set" }
local kWithLock = { "oldcap", "old", "newcap", "new", "newconfcap", "newconf", "change", "clear", "level" }

-- ---- 二级锁 ----
local safeKids = {
    note = Label(8, 8, 400, ""),
    pwdcap = Label(8, 38, 60, "密码"),
    pwd = Secret(70, 34, 150),
    confcap = Label(232, 38, 50, "确认"),
    conf = Secret(284, 34, 120),
    set = UiButton(8, 66, "设置二级锁", function() SetSafeSecuLock(0, Path("safe", "pwd"), Path("safe", "conf")) end),
    verifycap = Label(8, 114, 60, "密码"),
    verify = Secret(70, 110, 150),
    check = UiButton(232, 108, "验证", function() VerifySafeSecuLock(Path("safe", "verify")) end),
    clear = UiButton(8, 150, "清除二级锁", function() ClearSafeSecuLock() end),
}
local kSafeControls = { "pwdcap", "pwd", "confcap", "conf", "set", "verifycap", "verify", "check", "clear" }

-- ---- 密保卡 ----
-- The level a card's answer proves (the card dialog of common.lua sends it).
local cardKids = {
    state = Label(8, 8, 400, "", kHead),
    numbercap = Label(8, 38, 60, "卡号"),
    number = Secret(70, 34, 200, 63),
    activate = UiButton(284, 32, "激活", function() ActiveSecuCard(Path("card", "number")) end),
    levelcap = Label(8, 70, 400, "用密保卡修改安全等级："),
}
for n = 0, 2 do
    cardKids["lvl" .. n] = UiButton(8 + n * 104, 92, "等级" .. n, function()
        -- Step 2: the server's coordinates open the card dialog for a level change.
        SecuCardLevelWanted = n
        CardGetCoor(2)
    end)
end

-- ---- 形象 ----
local looksKids = {
    wingcap = Label(8, 14, 96, "飞行翅膀"),
    wing = UiButton(112, 8, "", function()
        ShowFlyWing(IsShowFlyWing() == 1 and 0 or 1)
        AccountRefresh()
    end),
    bigcap = Label(8, 54, 96, "大头像"),
    big = UiButton(112, 48, "切换", function() SetShowBigAvatar() end),
    bigstate = Label(222, 54, 120, "", kHead),
    soulcap = Label(8, 92, 400, "隐藏自己的灵魂特效（勾选即隐藏）："),
}
-- The player's own soul effects, each hidden by its switch (the server
-- hears each change); the switches show the flags as they stand.
local kOwnSouls = {
    { "shoe", "鞋灵", SetSelfShoeRing, GetSelfShoeRing },
    { "glove", "拳灵", SetSelfGloveSoul, GetSelfGloveSoulHide },
    { "wing", "羽灵", SetSelfWingSoul, GetSelfWingSoulHide },
    { "cloth", "衣灵", SetSelfClothSoul, GetSelfClothSoul },
    { "neck", "项灵", SetSelfNeckRingSoul, GetSelfNeckRingSoul },
    { "cap", "帽灵", SetSelfCapSoul, GetSelfCapSoul },
    { "face", "面灵", SetSelfFaceSoul, GetSelfFaceSoul },
}
local function ShowOwnSouls()
    for _, s in ipairs(kOwnSouls) do Win_SetCheck(Path("looks", "soul" .. s[1]), (s[4]() or 0) ~= 0) end
end
for i, s in ipairs(kOwnSouls) do
    local path = Path("looks", "soul" .. s[1])
    looksKids["soul" .. s[1]] = UiSwitch(path, 8 + math.fmod(i - 1, 4) * 100, 116 + math.floor((i - 1) / 4) * 28, 92, 22, s[2],
        function()
            s[3](Win_IsChecked(path) and 1 or 0)
            ShowOwnSouls()
        end)
end

-- The controls that depend on the lock's state start hidden: the window
-- shows the ones that apply each time it opens (AccountRefresh).
local function StartHidden(kids, names)
    for _, name in ipairs(names) do kids[name].visible = 0 end
end
StartHidden(lockKids, kNoLock)
StartHidden(lockKids, kWithLock)
StartHidden(lockKids, { "lvl0", "lvl1", "lvl2" })
StartHidden(safeKids, kSafeControls)
StartHidden(cardKids, { "numbercap", "number", "activate", "levelcap", "lvl0", "lvl1", "lvl2" })

local accountKids = {
    lock = TabPage("lock", 0, "安全锁", lockKids),
    safe = TabPage("safe", 1, "二级锁", safeKids),
    card = TabPage("card", 2, "密保卡", cardKids),
    looks = TabPage("looks", 3, "形象", looksKids),
}
accountKids.close = UiButton(336, 306, "关闭", function() Win_ShowWidget(win, false) end)
children.account = UiSolidPanel(300, 110, 440, 342, "个人设置", accountKids)
children.account.visible = 0

AccountRefresh = function()
    local info = GetSecuInfo()
    local locked = info.hasseculock == 1
    SetText("lock", "state", locked and ("财产安全锁：已设置  等级 " .. info.level) or "财产安全锁：未设置")
    local clearing = ""
    if locked and info.cleartime > 0 then
        local t = GetClearTime()
        clearing = "将于 " .. t.year .. "年" .. t.month .. "月" .. t.day .. "日" .. t.hour .. "时 强制清除"
    end
    SetText("lock", "cleartime", clearing)
    for _, name in ipairs(kNoLock) do Show("lock", name, not locked) end
    for _, name in ipairs(kWithLock) do Show("lock", name, locked) end
    SetText("lock", "level", "安全等级：" .. info.level .. "（降低等级需输入原密码）")
    for n = 0, 2 do Show("lock", "lvl" .. n, locked and n ~= info.level) end
    -- The second lock guards an account that has the first.
    SetText("safe", "note", locked and "在财产安全锁之外再加一道密码" or "请先设置财产安全锁")
    for _, name in ipairs(kSafeControls) do Show("safe", name, locked) end
    local card, active = info.hassecucard == 1, info.isactive == 1
    SetText("card", "state", not card and "没有可用的密保卡" or (active and "密保卡已激活" or "密保卡未激活"))
    for _, name in ipairs({ "numbercap", "number", "activate" }) do Show("card", name, card and not active) end
    Show("card", "levelcap", card and active)
    for n = 0, 2 do Show("card", "lvl" .. n, card and active and n ~= info.level) end
    SetText("looks", "wing", IsShowFlyWing() == 1 and "显示" or "隐藏")
    ShowOwnSouls()
end

-- While open, the lock's state message brings UI event 176.
children.account.OnSelfShow = function()
    SetGlobalQuery(32, 1)
    AccountRefresh()
end
children.account.OnSelfHide = function()
    SetGlobalQuery(32, 0)
    UiSecuSessionWaiter = nil
end
-- UI event 264: the big look of a complete set is on (1) or off (0); the
-- tab says which beside its switch.
UiAfterEvent(screen, "OnBigAvatar", function(shown)
    SetText("looks", "bigstate", tonumber(shown) == 1 and "显示中" or "未显示")
end)
UiAfterEvent(screen, "OnSecuLevelWindow", function()
    if Win_IsVisible(win) then AccountRefresh() end
end)

-- The settings panel's button that opens it, in the free place at the end
-- of the game modes' row (the bottom row is full, its close below it).
children.settings.children.account = UiButton(312, 118, "个人设置", function()
    local open = not Win_IsVisible(win)
    if open then Win_SelectSelf(win .. ".lock") end
    UiShowOnTop(win, open)
end)
