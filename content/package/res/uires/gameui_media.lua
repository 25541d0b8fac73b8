-- Flowers, the radio, live video and the real-name notice on the world
-- page, loaded after gameui.lua: the flower send and receive dialogs and the
-- ranking panel, the radio panel (channels, play, stop, volume, the day's
-- playbill the game draws as list kind 149, the state line), the live-video
-- switch and the real-name notice with its page button. All panels stay
-- hidden until an event or the script opens them.
local page = "UI.gameui"
local screen = UI.children.gameui
local children = screen.children
local Label, Button = UiLabel, UiFlatButton

-- A hidden panel whose close button keeps to its own width inside it.
local function Panel(name, x, y, w, h, title, kids)
    local panel = UiHiddenPanel(page, name, x, y, w, h, title, kids)
    kids.close = Button(w - 64, h - 30, 56, "关闭", function() Win_ShowWidget(page .. "." .. name, false) end)
    return panel
end
local function Set(path, text) Win_SetText(page .. "." .. path, text or "") end
local function Open(name) UiShowOnTop(page .. "." .. name, true) end
local function List(x, y, w, h, kind, rows)
    return {
        type = "LISTBOX", rect = { x, y, w, h }, extendstyle = 0x12, itemheight = 20, itemnum = rows or 0,
        textsize = 12, dragtype = kind, drawflag = 3, bkcolor = { 16, 20, 32, 255 }, edgecolor = { 70, 80, 110, 255 },
    }
end

-- ---- flowers ----
local flower = { receiver = "", giver = "" }
children.sendflower = Panel("sendflower", 320, 160, 300, 200, "送花", {
    to = Label(12, 36, 276, 16),
    count = Label(12, 56, 276, 16),
    buddies = Label(12, 76, 276, 60),
})
local sc = children.sendflower.children
sc.one = Button(12, 166, 56, "送一朵", function() AffardSendFlower(1, 1, flower.receiver) end)
sc.self = Button(72, 166, 56, "送自己", function()
    flower.receiver = SelectSelf()
    Set("sendflower.to", "送给: " .. flower.receiver)
end)
sc.rank = Button(132, 166, 56, "排行", function() OpenFlowerRank() end)

-- The send dialog's lines: the receiver, the player's flowers, the buddies.
local function FillSendFlower(name)
    flower.receiver = tostring(name or "")
    Set("sendflower.to", "送给: " .. flower.receiver)
    Set("sendflower.count", "鲜花: " .. tostring(GetFlowerNumber()))
    local names, n = GetSendFlowerFriendsList()
    local text = ""
    for i = 1, n do text = text .. names[i] .. " " end
    Set("sendflower.buddies", "好友: " .. text)
end

-- The flowers left once a gift has gone (UI event 45 comes with the bags).
UiAfterEvent(screen, "OnPlayerPanels", function()
    if Win_IsVisible(page .. ".sendflower") then Set("sendflower.count", "鲜花: " .. tostring(GetFlowerNumber())) end
end)

-- UI event 299: the send dialog for a receiver (or none).
screen.OnSendFlowerDialog = function(...)
    UiKeep("OnSendFlowerDialog", ...)
    FillSendFlower(...)
    Open("sendflower")
end

children.recvflower = Panel("recvflower", 320, 160, 300, 150, "收到鲜花", {
    text = Label(12, 40, 276, 40),
    pending = Label(12, 84, 276, 16, { 254, 217, 0, 255 }),
})
local rc = children.recvflower.children
rc.thank = Button(12, 116, 56, "感谢", function() ThankYou(flower.giver) end)
rc.next = Button(72, 116, 56, "下一个", function()
    if GetRecvFlowerListSize() == 1 then ShowRecvFlowerDlg() else Win_ShowWidget(page .. ".recvflower", false) end
end)

-- UI event 300: flowers arrived (kind 1 just now, 2 from the waiting list).
screen.OnRecvFlowerDialog = function(...)
    UiKeep("OnRecvFlowerDialog", ...)
    local name, a, b = ...
    flower.giver = tostring(name or "")
    Set("recvflower.text", flower.giver .. " 送给你 " .. tostring(a) .. " 朵鲜花 (" .. tostring(b) .. ")")
    Open("recvflower")
end

-- UI event 306: flowers still wait to be looked at (1) or none (0); the
-- received dialog says so above its 下一个.
screen.OnFlowerNotice = function(...)
    UiKeep("OnFlowerNotice", ...)
    local pending = ...
    Set("recvflower.pending", tonumber(pending) == 1 and "还有鲜花等待查看" or "")
end

-- Tall enough that 关闭 stands below the list's eleven rows.
children.flowerrank = Panel("flowerrank", 250, 120, 380, 330, "鲜花排行", {
    own = Label(12, 36, 356, 16),
    list = List(12, 56, 356, 224, 188, 11),
})
local function RankLine(event, text, value, flag, name)
    Set("flowerrank.own", (name and name ~= "" and (name .. "  ") or "") .. tostring(text) .. "  " .. tostring(value))
    Open("flowerrank")
end
-- UI events 301-305 and 308: the ranking and flower blocks.
screen.OnFlowerRankOwn = function(...)
    UiKeep("OnFlowerRankOwn", ...)
    local text, name, value, count, flag = ...
    RankLine(301, text, value, flag, name)
end
for _, e in ipairs({ "OnFlowerRankSecond", "OnFlowerDataFirst", "OnFlowerDataOther", "OnFlowerBoard",
                     "OnFlowerRankOther" }) do
    screen[e] = function(...)
        UiKeep(e, ...)
        local text, value, flag = ...
        RankLine(e, text, value, flag)
    end
end

-- ---- the radio ----
children.radio = Panel("radio", 480, 120, 300, 300, "Yx电台", {
    state = Label(12, 36, 276, 16, { 254, 217, 0, 255 }),
    playing = Label(134, 62, 62, 16, { 120, 230, 120, 255 }),
    volume = Label(200, 60, 88, 16),
    playbill = List(12, 112, 276, 140, 149, 0),
})
local radio = { channel = 0, volume = 100 }
local ra = children.radio.children
local function Playbill(channel)
    radio.channel = channel
    YxBroadcastLoadPlaybill(channel)
    Win_SetValue(page .. ".radio.playbill", YxBroadcastGetPlaybillCount(), 32)
end
ra.ch1 = Button(12, 58, 56, "频道一", function() Playbill(0) end)
ra.ch2 = Button(72, 58, 56, "频道二", function() Playbill(1) end)
ra.play = Button(12, 84, 56, "播放", function() YxBroadcastPlay(radio.channel) end)
ra.stop = Button(72, 84, 56, "停止", function() YxBroadcastStop() end)
local function Volume(step)
    radio.volume = math.max(0, math.min(100, radio.volume + step))
    YxBroadcastChangeVoice(radio.volume)
    Set("radio.volume", "音量: " .. radio.volume)
end
ra.down = Button(132, 84, 30, "-", function() Volume(-10) end)
ra.up = Button(166, 84, 30, "+", function() Volume(10) end)
-- The equalizer's bars, drawn by the game while the equalizer is on.
ra.equalizer = { type = "WIDGET", rect = { 76, 258, 150, 20 }, style = 0x2000000, custombuffer = 36 }
-- The equalizer's switch steps between off and on; each click shows the
-- state it turned to and names the next.
ra.eq = Button(200, 84, 56, "均衡器", function()
    YxBroadcastShowEqualizer(Win_GetValue(page .. ".radio.eq", 10))
end)
ra.eq.type = "CHANGEBAR"
ra.eq.statestring = { "均衡器", "关均衡" }

local function RadioFill()
    Playbill(radio.channel)
    Set("radio.volume", "音量: " .. radio.volume)
end

function RadioOpen()
    RadioFill()
    Open("radio")
    return 1
end

-- UI event 139: the player's state line.
screen.OnRadioText = function(...)
    UiKeep("OnRadioText", ...)
    local text = ...
    Set("radio.state", tostring(text))
end

-- UI event 140: whether the stream plays; the panel marks it beside the
-- channel buttons while it does.
screen.OnRadioPlaying = function(...)
    UiKeep("OnRadioPlaying", ...)
    local playing = ...
    Set("radio.playing", tonumber(playing) == 1 and "播放中" or "")
end

-- ---- live video ----
LiveVideoShown = false
function LiveVideoToggle(x, y)
    if LiveVideoShown then
        QuitYxLive()
        LiveVideoShown = false
    else
        LiveVideoShown = true
        InitYxLive(x or 100, y or 100)
    end
    return 1
end
-- The radio panel's switch for the live-video window (beside the panel).
ra.live = Button(12, 262, 56, "直播", function() LiveVideoToggle(100, 100) end)

-- UI event 146: the window could not open.
screen.OnLiveVideoFailed = function(...)
    UiKeep("OnLiveVideoFailed", ...)
    LiveVideoShown = false
end

-- ---- the real-name notice ----
children.realname = Panel("realname", 330, 200, 280, 120, "实名认证", {
    text = Label(12, 40, 256, 32),
})
children.realname.children.go = Button(12, 86, 96, "前往认证", function() GotoRealNameAuth() end)
-- The notice goes away on a click on it below its title (style 0x80, the
-- title strip its drag area) or a right click.
children.realname.type = "SYSDIALOG"
children.realname.style = 0x80
children.realname.dragrect = { 0, 0, 280, 36 }
children.realname.OnOk = function() Win_ShowWidget(page .. ".realname", false) end
children.realname.OnCancel = children.realname.OnOk
-- UI event 259: the account has not completed real-name authentication.
screen.OnRealNameNotice = function(...)
    UiKeep("OnRealNameNotice", ...)
    Set("realname.text", "您的账号尚未完成实名认证。")
    Open("realname")
end

-- ---- the buttons that open them ----
-- (the bottom left corner, beside the console's button)
local Opener = UiOpenerBar(children, "mediabar", { 0, 734, 171, 30 }, page, Button)
Opener(0, "送花", "sendflower", function() FillSendFlower("") end)
Opener(57, "花榜", "flowerrank", function() OpenFlowerRank() end)
Opener(114, "电台", "radio", RadioFill)
