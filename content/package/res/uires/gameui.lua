-- The world page: the map and its actors show through it. It holds the chat
-- window, the target panel and the boxes the game opens (trade, NPC shop,
-- storage, mail); the game's message box is the root's. Every handler of
-- the event list keeps the arguments of its last call in GameUiLast, by
-- handler name, so a panel's state can be read back.
local page = "UI.gameui"
local kLineColour = 4293980400 -- 0xFFF0F0F0
local kWhisperColour = 4294952140 -- 0xFFFFC8CC

GameUiLast = {}

local function Keep(name, ...)
    GameUiLast[name] = { n = select("#", ...), ... }
end

local function Label(x, y, w, h, size, colour)
    return {
        type = "LABEL", rect = { x, y, w, h }, textsize = size or 12, textstyle = 4,
        drawcolor = colour or { 247, 245, 245, 255 },
    }
end

-- A box's close button: cue 0 (pressed) is the click sound.
local function CloseButton(box, x, y)
    local b = UiButton(x, y, "关闭", function() Win_ShowWidget(page .. "." .. box, false) end)
    b.soundid = { 1 }
    return b
end

local function Box(x, y, w, h, title, children, name)
    children.close = CloseButton(name, w - 104, h - 36)
    local box = UiPanel(x, y, w, h, title, children)
    box.visible = 0
    return box
end

local function Show(box, open)
    UiShowOnTop(page .. "." .. box, open ~= 0)
end

local function AddChat(text)
    Win_SetText(page .. ".chat.lines", text, 405, kLineColour)
    Win_ShowWidget(page .. ".chat", true)
end

-- A rich-text list of chat lines, newest at the bottom.
local function ChatList(x, y, w, h)
    return {
        type = "TEXTLIST", rect = { x, y, w, h }, textsize = 12, textstyle = 4, maxline = 100, rowspace = 2, richmode = 31,
        drawcolor = { 240, 240, 240, 255 },
    }
end

-- The chat window's list, its bar at its right edge: an arrow click steps a
-- line (two pixels of spacing over the 12 of the text).
local function ChatPane(x, y, w, h)
    local lines = ChatList(x, y, w, h)
    -- Clipped to itself: scrolled back, its top line would cross the frame.
    lines.style = 0x8
    lines.clientrect = { 0, 0, w - 18, h }
    lines.children = { bar = UiScrollBar(w - 16, 0, 16, h, 14) }
    return lines
end

-- The partner of the private-chat window ("" while it is closed).
local whisperPartner = ""

local children = {
    -- The chat window appears with the first line it shows. Once it holds
    -- more than it shows, the bar at its right edge scrolls back a line at
    -- each arrow click (or by its thumb) through what went before.
    chat = {
        type = "WIDGET", rect = { 4, 408, 520, 188 }, drawflag = 3, bkcolor = { 8, 12, 24, 200 },
        edgecolor = { 82, 110, 150, 255 }, visible = 0,
        children = { lines = ChatPane(6, 6, 508, 176) },
    },
    target = {
        type = "WIDGET", rect = { 4, 4, 240, 60 }, drawflag = 3, bkcolor = { 8, 12, 24, 200 },
        edgecolor = { 225, 200, 155, 255 }, visible = 0,
        children = {
            name = Label(8, 6, 184, 18, 12, { 254, 217, 0, 255 }),
            info = Label(8, 32, 184, 18),
            -- The target's head at the right (custom kind 42, by the first
            -- head value OnTarget sets): a player's or a townsperson's.
            head = { type = "WIDGET", rect = { 196, 10, 40, 40 }, style = 0x2000000, custombuffer = 42 },
        },
    },
    whisper = Box(540, 330, 256, 212, "密聊", {
        partner = Label(12, 34, 190, 16, 12, { 254, 217, 0, 255 }),
        -- The partner's head (custom kind 45, by the third head value).
        head = { type = "WIDGET", rect = { 208, 8, 40, 40 }, style = 0x2000000, custombuffer = 45 },
        lines = ChatList(12, 54, 232, 86),
    }, "whisper"),
    trade = Box(280, 80, 240, 130, "交易", {
        partner = Label(16, 40, 208, 18),
        progress = Label(16, 64, 208, 18),
    }, "trade"),
    shop = Box(540, 80, 240, 130, "商店", {
        title = Label(16, 40, 208, 18),
        count = Label(16, 64, 208, 18),
    }, "shop"),
    storage = Box(280, 220, 240, 110, "仓库", { kind = Label(16, 40, 208, 18) }, "storage"),
    mail = Box(170, 220, 256, 318, "邮件", { result = Label(16, 36, 224, 18) }, "mail"),
}
-- Opens the private-chat window on a partner (a new partner starts on an
-- empty talk). It comes in front of the windows the player left open (a
-- bag clicked in would otherwise lie over its reply field and take the
-- clicks and the typing): when the player asks for it, when it opens, or
-- when another partner takes it; a further line of the same talk does not
-- pull it over a window the player has brought above it since.
local function OpenWhisper(partner, asked)
    local box = page .. ".whisper"
    local front = asked or partner ~= whisperPartner or not Win_IsVisible(box)
    if partner ~= whisperPartner then
        whisperPartner = partner
        Win_SetValue(box .. ".lines", 0, 32)
        -- A buddy's head by his sex; anyone else the plain one.
        local b = GetGameBuddy ~= nil and GetGameBuddy(partner) or nil
        SetUIHeadVar(HeadVar.whisper, (b ~= nil and b.name == partner and not b.bmale) and 1 or 0)
    end
    Win_SetText(box .. ".partner", partner)
    if front then UiShowOnTop(box, true) end
end
-- The private-chat window's reply: a line typed under the talk goes to the
-- partner with Enter or 发送 (the game shows it in the window).
local function SendWhisper()
    local reply = page .. ".whisper.reply"
    local line = Win_GetText(reply)
    if line == "" or whisperPartner == "" then return end
    Win_SetText(reply, "")
    GossipTalk(whisperPartner, line)
end
do
    local c = children.whisper.children
    c.reply = {
        type = "EDIT", rect = { 12, 144, 232, 24 }, captionrect = { 4, 0, 224, 24 }, textsize = 12, textstyle = 4,
        editmethod = 15, maxchar = 116, drawflag = 3, bkcolor = { 8, 16, 28, 255 }, edgecolor = { 143, 166, 208, 255 },
        drawcolor = { 255, 255, 255, 255 }, OnEnter = SendWhisper,
    }
    c.send = UiButton(12, 176, "发送", SendWhisper)
end
-- The mail box is the compose window: the receivers (";" between names), the
-- title and the body of several lines. Its limits are the request's: a
-- title of 127 bytes, a body of 511.
local kFieldColour = { 8, 16, 28, 255 }
local kFieldEdge = { 143, 166, 208, 255 }
local function MailField(y, maxchar, x, w)
    x, w = x or 64, w or 176
    return {
        type = "EDIT", rect = { x, y, w, 24 }, captionrect = { 4, 0, w - 8, 24 }, textsize = 12, textstyle = 4,
        maxchar = maxchar, drawflag = 3, bkcolor = kFieldColour, edgecolor = kFieldEdge, drawcolor = { 255, 255, 255, 255 },
    }
end
do
    local c = children.mail.children
    c.receiverlabel = Label(16, 61, 48, 18)
    c.receiverlabel.caption = "收信人"
    c.receiver = MailField(58, 255)
    c.subjectlabel = Label(16, 91, 48, 18)
    c.subjectlabel.caption = "标题"
    c.subject = MailField(88, 127)
    -- Enter starts a new line of the body.
    c.body = {
        type = "MULTIEDIT", rect = { 16, 120, 224, 120 }, captionrect = { 4, 4, 216, 112 }, textsize = 12, textstyle = 4,
        maxchar = 511, returnflag = 1, rowspace = 2, drawflag = 3, bkcolor = kFieldColour, edgecolor = kFieldEdge,
        drawcolor = { 255, 255, 255, 255 },
    }
    -- A name typed under the body joins the receivers with 添加 (once: a
    -- name already among them is not added again).
    c.addname = MailField(252, 31, 16, 128)
    c.add = UiButton(152, 250, "添加", function()
        local name = Win_GetText(page .. ".mail.addname")
        if name == "" then return end
        Win_SetText(page .. ".mail.receiver", AddMailReceiver(Win_GetText(page .. ".mail.receiver"), name))
        Win_SetText(page .. ".mail.addname", "")
    end)
end
-- The kind of the mail being written (nil until WriteMail opened the window)
-- and whether this page's own WriteMail is running: UI event 73 both opens
-- the window for writing and brings the server's answer to a sent mail, and
-- only the first fills the fields in.
local mailKind = nil
local mailWriting = false
local function WriteMailOfKind(kind)
    mailWriting = true
    WriteMail(kind, "", "")
    mailWriting = false
end
-- 发送 sends what the window holds (the request refuses several receivers
-- for a parcel) and puts the window away; it chimes when pressed.
children.mail.children.send = UiButton(16, 282, "发送", function()
    if mailKind ~= nil then
        SendMail(mailKind, Win_GetText(page .. ".mail.receiver"), Win_GetText(page .. ".mail.subject"),
            Win_GetText(page .. ".mail.body"))
    end
    Win_ShowWidget(page .. ".mail", false)
end)
children.mail.children.send.soundid = { 2 }
-- While the mail box is open, mail from the server refreshes its list
-- (query 1) instead of announcing new mail.
children.mail.OnSelfShow = function() SetGlobalQuery(1, 1) end
children.mail.OnSelfHide = function() SetGlobalQuery(1, 0) end

-- The mail list, beside the mail box: a row a mail (sender and title, the
-- newest first) with its open and delete buttons; the first four mails show.
-- While it is open, new mail refreshes it (query 1) instead of announcing.
-- A row keeps the id of the mail it shows, so its buttons act on that mail
-- even when the list has moved under it.
local kMailRows = 4
local rowMail = {}
-- The ids of the mails read since entering the world: their open button says so.
local mailRead = {}
children.maillist = Box(430, 60, 360, 264, "收件箱", {}, "maillist")
local function RefreshMailList()
    local count = GetNumMail ~= nil and GetNumMail() or 0
    for i = 1, kMailRows do
        local row = page .. ".maillist.row" .. i
        local shown = i <= count
        if shown then
            local sender, title = GetMailDetail(i)
            Win_SetText(row, sender .. ": " .. title)
            rowMail[i] = GetMailStubIndex(i)
            Win_SetText(page .. ".maillist.open" .. i, mailRead[rowMail[i]] and "已读" or "打开")
        else
            Win_SetText(row, "")
            rowMail[i] = nil
        end
        Win_ShowWidget(page .. ".maillist.open" .. i, shown)
        Win_ShowWidget(page .. ".maillist.delete" .. i, shown)
    end
end
-- The list position of a row's mail now (nil when it is gone).
local function RowMail(i)
    local at = rowMail[i] ~= nil and GetMailUIIndex(rowMail[i]) or 0
    if at > 0 then return at end
    RefreshMailList()
    return nil
end
for i = 1, kMailRows do
    local y = 36 + (i - 1) * 32
    local c = children.maillist.children
    c["row" .. i] = Label(16, y + 6, 136, 18)
    c["open" .. i] = UiButton(156, y, "打开", function()
        local at = RowMail(i)
        if at then ReceiveMail(at) end
    end)
    c["delete" .. i] = UiButton(256, y, "删除", function()
        local at = RowMail(i)
        if at then DeleteMail(at) end
    end)
    c["open" .. i].rect[3], c["delete" .. i].rect[3] = 92, 92
end
-- 写包裹 opens the parcel's compose window (the parcel bag 3310 must be in
-- the bag, and the map must allow mail); 写信 a letter's (the letter paper
-- 3309 must be in the bag).
children.maillist.children.writeparcel = UiButton(16, 164, "写包裹", function() WriteMailOfKind(1) end)
children.maillist.children.write = UiButton(116, 164, "写信", function() WriteMailOfKind(0) end)
-- 全部删除 drops the mails kept on this machine and asks the server to
-- delete every mail that carries nothing (those with goods stay).
children.maillist.children.deleteall = UiButton(216, 164, "全部删除", function()
    DeleteAllMail()
    RefreshMailList()
end)
children.maillist.OnSelfShow = function()
    SetGlobalQuery(1, 1)
    Win_SetText(page .. ".socialbar.maillist", "邮件")
    RefreshMailList()
end
children.maillist.OnSelfHide = function() SetGlobalQuery(1, 0) end

-- An opened mail is read below the list: who sent it, its title, its text.
children.mailread = Box(430, 330, 360, 170, "读信", {}, "mailread")
-- Solid: the text reads the same over whatever lies behind.
children.mailread.bkcolor = { 24, 32, 48, 255 }
do
    local c = children.mailread.children
    c.from = Label(16, 36, 328, 18)
    c.text = UiRichText(16, 58, 328, 70)
end
-- The game gives the mail's place in the list counted from 0.
local function ShowOpenedMail(index)
    local at = (tonumber(index) or -1) + 1
    if at < 1 or at > (GetNumMail() or 0) then return end
    local sender, title, text = GetMailDetail(at)
    mailRead[GetMailStubIndex(at)] = true
    Win_SetText(page .. ".mailread.from", sender .. ": " .. title)
    UiSetRichText(page .. ".mailread.text", text)
    UiShowOnTop(page .. ".mailread", true)
end

-- The buddy box: the game buddies, the player's master first and online
-- buddies before offline ones, seven rows a page (上页 and 下页 turn them);
-- a row's 拒收 refuses (or takes again) that buddy's mail and tells the
-- server, its 送花 opens the flower dialog for that buddy. A click on a row chooses the buddy 删除 asks the server to
-- remove; a name typed under the rows is asked to be a buddy with 添加. The
-- two switches are the list's options as the server keeps them (the box
-- shows them once the server answered). 屏蔽名单 turns the box to the block
-- list: the names whose lines the player does not see, seven a page, each
-- with its 删除; a name typed under them is blocked with 屏蔽. 好友名单
-- turns it back.
local kBuddyRows = 7
local buddy = page .. ".buddy"
local buddyView = { blocks = false, top = { buddies = 0, blocks = 0 } }
children.buddy = Box(20, 60, 260, 350, "好友", {}, "buddy")
children.buddy.children.close.rect = { 156, 282, 96, 28 }
local function BuddyCount()
    return GetNumGameBuddy ~= nil and GetNumGameBuddy() or 0
end
local function BlockCount()
    local info = FilterGetInfo ~= nil and FilterGetInfo() or nil
    return info ~= nil and (tonumber(info.nmember) or 0) or 0
end
-- The first entry (0-based) the shown page starts at, kept inside the list.
local function ViewTop(kind, count)
    local top = buddyView.top[kind]
    if top >= count then top = math.max(0, math.floor((count - 1) / kBuddyRows) * kBuddyRows) end
    buddyView.top[kind] = top
    return top
end
local function BlockedAt(index)
    local m = FilterGetMember ~= nil and FilterGetMember(index) or nil
    return m ~= nil and m.name or ""
end
local function RefreshBuddies()
    local blocks = buddyView.blocks
    local count = blocks and BlockCount() or BuddyCount()
    local top = ViewTop(blocks and "blocks" or "buddies", count)
    for i = 1, kBuddyRows do
        local b = (not blocks and GetGameBuddy ~= nil) and GetGameBuddy(top + i) or nil
        local text = ""
        if b ~= nil then
            text = (b.bmaster and "[师] " or "") .. b.name .. " " .. b.level .. "级 " .. (b.bonline and "在线" or "离线")
        end
        Win_SetText(buddy .. ".row" .. i .. ".name", text)
        Win_ShowWidget(buddy .. ".row" .. i, b ~= nil)
        Win_ShowWidget(buddy .. ".reject" .. i, b ~= nil)
        Win_ShowWidget(buddy .. ".flower" .. i, b ~= nil)
        if b ~= nil then Win_SetText(buddy .. ".reject" .. i, b.breject and "已拒收" or "拒收") end
        local name = blocks and top + i <= count and BlockedAt(top + i - 1) or ""
        Win_SetText(buddy .. ".blocks.name" .. i, name)
        Win_ShowWidget(buddy .. ".blocks.del" .. i, name ~= "")
    end
    for _, w in ipairs({ "addname", "add", "remove" }) do Win_ShowWidget(buddy .. "." .. w, not blocks) end
    Win_ShowWidget(buddy .. ".blocks", blocks)
    Win_SetText(buddy .. ".title", blocks and "屏蔽名单" or "好友")
    Win_SetText(buddy .. ".view", blocks and "好友名单" or "屏蔽名单")
    Win_SetText(buddy .. ".pageno", (math.floor(top / kBuddyRows) + 1) .. "/" .. math.max(1, math.ceil(count / kBuddyRows)))
    if GmBuddyGetFlag == nil then return end
    local online, blocked = GmBuddyGetFlag()
    Win_SetCheck(buddy .. ".online", online == true)
    Win_SetCheck(buddy .. ".blocked", blocked == true)
end
-- The buddy a row shows now (nil when none).
local function RowBuddy(i)
    if GetGameBuddy == nil or buddyView.blocks then return nil end
    local at = buddyView.top.buddies + i
    return at <= BuddyCount() and GetGameBuddy(at) or nil
end
for i = 1, kBuddyRows do
    local y = 4 + i * 30
    local row = buddy .. ".row" .. i
    -- (one of the rows is chosen at a time; a mark at its left shows which)
    children.buddy.children["row" .. i] = {
        type = "CHECK", rect = { 8, y, 134, 28 }, extendstyle = 0x2, groupid = 3, groupstop = i, drawflag = 0,
        visible = 0,
        OnCheck = function(on) Win_ShowWidget(row .. ".mark", on == 1) end,
        children = {
            mark = { type = "WIDGET", rect = { 0, 4, 3, 20 }, drawflag = 2, bkcolor = { 254, 217, 0, 255 }, visible = 0,
                     style = 0x2000 },
            name = Label(6, 6, 128, 18),
        },
    }
    children.buddy.children["row" .. i].children.name.style = 0x2000  -- a click on it is the row's
    local b = UiButton(144, y, "拒收", function()
        if RowBuddy(i) == nil then return end
        ToggleMailReject(buddyView.top.buddies + i)
        ConfirmMailReject()
        RefreshBuddies()
    end)
    b.rect[3] = 54
    b.visible = 0
    children.buddy.children["reject" .. i] = b
    local f = UiButton(200, y, "送花", function()
        local friend = RowBuddy(i)
        if friend ~= nil then ShowSendFlowerDlg(friend.name) end
    end)
    f.rect[3] = 52
    f.visible = 0
    children.buddy.children["flower" .. i] = f
end
do
    local c = children.buddy.children
    c.addname = MailField(250, 31, 12, 104)
    c.add = UiButton(120, 248, "添加", function()
        local name = Win_GetText(buddy .. ".addname")
        if name == "" then return end
        Win_SetText(buddy .. ".addname", "")
        GmBuddyReqAdd(name, "")
    end)
    c.remove = UiButton(188, 248, "删除", function()
        for i = 1, kBuddyRows do
            local b = Win_IsChecked(buddy .. ".row" .. i) and RowBuddy(i) or nil
            if b ~= nil then GmBuddyReqRemove(b.name) end
        end
    end)
    c.add.rect[3], c.remove.rect[3] = 64, 64
    -- The switches send both options; each shows the server's word.
    local function SetOptions()
        GmBuddySetFlag(Win_IsChecked(buddy .. ".online"), Win_IsChecked(buddy .. ".blocked"), true)
        RefreshBuddies()
    end
    c.online = UiSwitch(buddy .. ".online", 12, 282, 66, 28, "只看在线", SetOptions)
    c.blocked = UiSwitch(buddy .. ".blocked", 82, 282, 66, 28, "显示屏蔽", SetOptions)
    -- A page turned leaves no row chosen: the mark would stand on another buddy.
    local function Turn(step)
        return function()
            local kind = buddyView.blocks and "blocks" or "buddies"
            local count = buddyView.blocks and BlockCount() or BuddyCount()
            local top = buddyView.top[kind] + step * kBuddyRows
            if top < 0 or top >= count then return end
            buddyView.top[kind] = top
            for i = 1, kBuddyRows do Win_SetCheck(buddy .. ".row" .. i, false) end
            RefreshBuddies()
        end
    end
    c.prev = UiSmallButton(12, 316, 52, "上页", Turn(-1))
    c.pageno = Label(64, 320, 52, 18)
    c.pageno.textstyle = 5
    c.next = UiSmallButton(116, 316, 52, "下页", Turn(1))
    c.view = UiSmallButton(176, 316, 72, "屏蔽名单", function()
        buddyView.blocks = not buddyView.blocks
        for i = 1, kBuddyRows do Win_SetCheck(buddy .. ".row" .. i, false) end
        RefreshBuddies()
    end)
    -- The block list's page lies over the buddy rows and their name line.
    local k = { name = MailField(220, 31, 12, 104) }
    k.block = UiButton(120, 218, "屏蔽", function()
        local name = Win_GetText(buddy .. ".blocks.name")
        if name == "" then return end
        Win_SetText(buddy .. ".blocks.name", "")
        FilterAddPlayer(name)
    end)
    k.block.rect[3] = 64
    for i = 1, kBuddyRows do
        local y = i * 30 - 26
        k["name" .. i] = Label(14, y + 6, 146, 18)
        k["del" .. i] = UiButton(164, y, "删除", function()
            local name = BlockedAt(buddyView.top.blocks + i - 1)
            if name ~= "" then FilterDelPlayer(name) end
        end)
        k["del" .. i].rect[3] = 84
        k["del" .. i].visible = 0
    end
    c.blocks = { type = "WIDGET", rect = { 0, 30, 260, 250 }, drawflag = 0, visible = 0, children = k }
end
children.buddy.OnSelfShow = function() RefreshBuddies() end

-- Under the mail list: a sender's name typed there is refused (拒收) or
-- taken again (取消); a buddy of that name is marked, and the server is told.
do
    local c = children.maillist.children
    c.rejectname = MailField(198, 31, 16, 136)
    local function Reject(on)
        MailReject(Win_GetText(page .. ".maillist.rejectname"), on)
        ConfirmMailReject()
        RefreshBuddies()
    end
    c.reject = UiButton(156, 196, "拒收", function() Reject(true) end)
    c.unreject = UiButton(256, 196, "取消", function() Reject(false) end)
    c.reject.rect[3], c.unreject.rect[3] = 92, 92
end

-- Beside 关闭, the mail options the server keeps for the player: refuse all
-- mail, keep deleted mail on this machine, warn when the box is full. A
-- switch sets the role's option and tells the server at once (it sends the
-- three back with each whole list, which would otherwise undo a change
-- only this machine knew); the switches show the options as they stand.
local kMailOptions = { { "rejectmail", "拒收邮件" }, { "keepmail", "保留删除" }, { "fullnote", "满箱提醒" } }
local function ShowMailOptions()
    for _, o in ipairs(kMailOptions) do Win_SetCheck(page .. ".maillist." .. o[1], GetGameVar(o[1]) ~= 0) end
end
do
    local c = children.maillist.children
    for i, o in ipairs(kMailOptions) do
        local path = page .. ".maillist." .. o[1]
        c[o[1]] = UiSwitch(path, 16 + (i - 1) * 80, 230, 76, 24, o[2], function()
            SetGameVar(o[1], Win_IsChecked(path) and 1 or 0)
            ConfirmMailReject()
            ShowMailOptions()
        end)
    end
    local shown = children.maillist.OnSelfShow
    children.maillist.OnSelfShow = function()
        shown()
        ShowMailOptions()
    end
end

-- The master panel: the player's master and fellow apprentices (or the
-- player's own apprentices), and the registered masters, which the player
-- sorts by level (each press turns the order round) and searches by level;
-- a click on a registered master chooses him. Below, what the player may
-- ask by the game's rules: without a master and below level 30 he asks the
-- chosen master to take him (拜师, with the words typed under the list);
-- from level 30 he offers to take the player named (收徒) and registers as
-- a master with those words as his introduction (登记). With a master he
-- asks to leave him (出师), betrays him (叛师) and, once the master may be
-- repaid, repays him (报师恩); a master expels an apprentice by the row's
-- 逐出. While the panel is open a master of the list who is off line is
-- not asked (query 11).
local kFellowRows, kRegRows, kMasterLevel = 3, 5, 30
local function MasterField(x, y, w, maxchar)
    return {
        type = "EDIT", rect = { x, y, w, 24 }, captionrect = { 4, 0, w - 8, 24 }, textsize = 12, textstyle = 4,
        maxchar = maxchar, drawflag = 3, bkcolor = { 8, 16, 28, 255 }, edgecolor = { 143, 166, 208, 255 },
        drawcolor = { 255, 255, 255, 255 },
    }
end
children.master = Box(300, 60, 400, 450, "师徒", {
    mymaster = Label(16, 40, 192, 18, 12, { 254, 217, 0, 255 }),
    -- The player's master's head (custom kind 46, by the fourth head value);
    -- none without a master, when the apprentices' 逐出 take that corner.
    masterhead = { type = "WIDGET", rect = { 344, 20, 40, 40 }, style = 0x2000000, custombuffer = 46 },
    reghead = Label(16, 152, 368, 18, 12, { 254, 217, 0, 255 }),
    search = MasterField(16, 312, 80, 4),
    wordscap = Label(16, 352, 40, 18),
    words = MasterField(56, 348, 204, 126),
    namecap = Label(16, 386, 40, 18),
    name = MasterField(56, 382, 204, 31),
}, "master")
do
    local c = children.master.children
    c.search.editmethod = 15
    c.wordscap.caption, c.namecap.caption = "留言", "玩家"
end
local masterChosen = -1  -- the registered master chosen (index into the list shown), -1 none
local RefreshMasterPanel
for i = 1, kFellowRows do
    children.master.children["fellow" .. i] = Label(32, 40 + i * 24, 284, 18)
    -- An apprentice's row: the master expels him.
    local kick = UiSmallButton(324, 37 + i * 24, 60, "逐出", function()
        local m = GetMPItem(1, i - 1)
        if m ~= nil then MasterKickout(m.name) end
    end)
    kick.visible = 0
    children.master.children["kick" .. i] = kick
end
for i = 1, kRegRows do
    local row = Label(32, 152 + i * 24, 352, 18)
    row.type = "BUTTON"
    row.OnClick = function()
        masterChosen = i - 1
        RefreshMasterPanel()
    end
    children.master.children["reg" .. i] = row
end
local function MemberText(m)
    return m.name .. " " .. m.prof .. " " .. m.level .. "级"
end
local function MasterText(box) return Win_GetText(page .. ".master." .. box) end
local function PlayerLevel()
    local info = GetMainPlayerInfo()
    return info ~= nil and tonumber(info.LEVEL) or 0
end
-- The player's own master (nil when he has none).
local function MyMaster()
    if GetMPItemCount(0) == 0 then return nil end
    return GetMPItem(0, 0)
end
RefreshMasterPanel = function()
    if GetMPItemCount == nil then return end
    local mine = GetMPItemCount(1)
    local list = (GetMPItemCount(0) == 0 and mine > 0) and 1 or 0
    local master = MyMaster()
    SetUIHeadVar(HeadVar.master, master == nil and -1 or master.bmale and 0 or 1)
    if list == 1 then
        Win_SetText(page .. ".master.mymaster", "我的徒弟: " .. mine)
    else
        Win_SetText(page .. ".master.mymaster", master ~= nil and ("师父: " .. MemberText(master)) or "没有师父")
    end
    for i = 1, kFellowRows do
        local m = GetMPItem(list, list == 1 and (i - 1) or i)
        Win_SetText(page .. ".master.fellow" .. i, m ~= nil and MemberText(m) or "")
        Show("master.kick" .. i, (list == 1 and m ~= nil) and 1 or 0)
    end
    local count = GetRegMItemCount()
    if masterChosen >= count then masterChosen = -1 end
    Win_SetText(page .. ".master.reghead", "登记的师父: " .. count)
    for i = 1, kRegRows do
        local r = GetRegMItem(i - 1)
        local mark = (i - 1 == masterChosen) and "> " or ""
        Win_SetText(page .. ".master.reg" .. i, r ~= nil and (mark .. r.name .. " " .. r.prof .. " " .. r.level .. "级 " .. r.mptitle) or "")
    end
    -- What the game's rules let the player ask.
    local level = PlayerLevel()
    Show("master.ask", (master == nil and level < kMasterLevel) and 1 or 0)
    Show("master.take", level >= kMasterLevel and 1 or 0)
    Show("master.register", level >= kMasterLevel and 1 or 0)
    Show("master.leave", master ~= nil and 1 or 0)
    Show("master.betray", master ~= nil and 1 or 0)
    Show("master.owe", (master ~= nil and CanOweMaster(master.name)) and 1 or 0)
end
do
    local c = children.master.children
    c.sort = UiButton(104, 310, "按等级", function() SortRegMList(3) end)
    c.find = UiButton(200, 310, "搜索", function()
        SearchRegMList(3, Win_GetText(page .. ".master.search"))
    end)
    local function Hidden(button)
        button.visible = 0
        return button
    end
    c.leave = Hidden(UiSmallButton(212, 37, 56, "出师", function()
        local m = MyMaster()
        if m ~= nil then LeaveMasterRequest(m.name) end
    end))
    c.betray = Hidden(UiSmallButton(270, 37, 56, "叛师", function()
        local m = MyMaster()
        if m ~= nil then MasterBetray(m.name) end
    end))
    c.owe = Hidden(UiSmallButton(328, 37, 56, "报师恩", function() OweMaster() end))
    c.ask = Hidden(UiSmallButton(268, 348, 56, "拜师", function()
        local r = masterChosen >= 0 and GetRegMItem(masterChosen) or nil
        if r ~= nil then MasterRequest(r.name, MasterText("words")) end
    end))
    c.register = Hidden(UiSmallButton(328, 348, 56, "登记", function() RegMIntroduce(MasterText("words")) end))
    c.take = Hidden(UiSmallButton(268, 382, 56, "收徒", function()
        local name = MasterText("name")
        if name ~= "" then ApprRequest(name, MasterText("words")) end
    end))
end
children.master.OnSelfShow = function()
    SetGlobalQuery(11, 1)
    RefreshMasterPanel()
end
children.master.OnSelfHide = function() SetGlobalQuery(11, 0) end

-- The pages of a request popped from the queue: who asks, and yes or no.
-- The answer goes to the request's own function.
local requestAnswer = nil
children.request = Box(362, 200, 300, 150, "请求", { ask = Label(16, 40, 268, 40) }, "request")
-- Yes and no keep left of the close button (at 196).
children.request.children.yes = UiButton(12, 110, "同意", function()
    Show("request", 0)
    if requestAnswer ~= nil then requestAnswer(1) end
end)
children.request.children.no = UiButton(112, 110, "拒绝", function()
    Show("request", 0)
    if requestAnswer ~= nil then requestAnswer(0) end
end)
children.request.children.no.rect = { 104, 110, 88, 28 }
children.request.children.yes.rect = { 12, 110, 88, 28 }
-- The list boxes hide the world behind them whole.
for _, name in ipairs({ "buddy", "maillist", "master", "request" }) do children[name].bkcolor = { 24, 32, 48, 255 } end
local function AskRequest(text, answer)
    requestAnswer = answer
    Win_SetText(page .. ".request.ask", text)
    Show("request", 1)
    Win_BringToTop(page .. ".request")
end
-- The requests other players sent that wait in the queue (a ride, a
-- two-person action ...): a button under the small map shows while any
-- waits, and each click shows the next in the message box, where the
-- player answers it.
children.requests = {
    type = "WIDGET", rect = { 864, 164, 156, 28 }, drawflag = 0, visible = 0,
    children = { pop = UiButton(0, 0, "请求", function() PopSystemMsg() end) },
}
children.requests.children.pop.rect = { 0, 0, 156, 28 }
-- The revive box: open while the player lies dead. The revive choices list
-- what the player may use (the bits of the choice events) and a revive in
-- the nearest town.
-- A listed doll has a button of its own (ReviveOption 1..3 asks about it in
-- the message box).
children.revive = Box(412, 264, 200, 136, "复活", { wait = Label(16, 40, 168, 18) }, "revive")
children.revive.children.town = UiButton(8, 100, "回城复活", function() Revive() end)
children.revive.children.town.rect = { 8, 100, 84, 28 } -- left of the close button (at 96)
for i, name in ipairs({ "替身娃娃", "回魂娃娃", "柏奚娃娃" }) do
    local b = UiButton(8 + (i - 1) * 62, 64, name, function() ReviveOption(i) end)
    b.rect = { 8 + (i - 1) * 62, 64, 60, 28 }
    b.visible = 0
    children.revive.children["doll" .. i] = b
end

-- The healer's question: its picture and countdown (drawn by the game into
-- the two custom widgets) and a button an answer; a button sends that
-- answer (1..6) and closes the box. The box sits below the banner the game
-- draws at a fifth of the screen's height while the question is new.
local kHealerAnswers = 6
children.healer = Box(262, 230, 500, 350, "医师问答", {
    info = Label(16, 34, 468, 36),
    picture = { type = "WIDGET", rect = { 16, 74, 300, 200 }, style = 0x2000000, custombuffer = 16 },
    countdown = { type = "WIDGET", rect = { 330, 74, 154, 24 }, style = 0x2000000, custombuffer = 17 },
}, "healer")
-- Drawn solid: the picture's lines read the same over whatever town lies behind.
children.healer.bkcolor = { 24, 32, 48, 255 }
for i = 1, kHealerAnswers do
    local b = UiButton(330, 70 + i * 34, "", function()
        ConfirmProbe(i, true)
        Win_ShowWidget(page .. ".healer", false)
    end)
    b.visible = 0
    children.healer.children["answer" .. i] = b
end
-- The lottery wheel (drawn by the game into the custom widget): it starts
-- turning when the box opens; the stop button slows it down onto the prize
-- the server chose.
children.lottery = Box(362, 150, 300, 360, "幸运转盘", {
    -- The pointer's picture at the widget, the wheel's 68 pixels up and left.
    wheel = { type = "WIDGET", rect = { 82, 104, 136, 136 }, style = 0x2000000, custombuffer = 56 },
    -- The tickets the bag holds (item 10758, custom kind 54): the icon with
    -- the first stack's count over all of them; nothing without one.
    ticketcap = Label(206, 46, 40, 16),
    tickets = { type = "WIDGET", rect = { 250, 34, 36, 36 }, style = 0x2000000, custombuffer = 54 },
}, "lottery")
children.lottery.children.ticketcap.caption = "奖券"
children.lottery.children.stop = UiButton(20, 324, "停止", function() LotteryDraw_StopTurn() end)
-- A cell over each of the twelve prizes (the wheel turns about box point
-- 150,172; slot 1 the first prize clockwise from the top): the pointer over
-- one shows its tip in the line below the wheel (nothing while it turns).
children.lottery.children.tip = Label(10, 308, 280, 16)
for slot = 1, 12 do
    local a = math.rad(15 + 30 * (slot - 1))
    children.lottery.children["prize" .. slot] = {
        type = "WIDGET", rect = { 136 + math.floor(90 * math.sin(a) + 0.5), 158 - math.floor(90 * math.cos(a) + 0.5), 28, 28 },
        OnMouseIn = function() Win_SetText(page .. ".lottery.tip", LotteryDraw_GetObjTip(slot)) end,
        OnMouseOut = function() Win_SetText(page .. ".lottery.tip", "") end,
    }
end
children.lottery.OnSelfHide = function() LotteryDraw_Destroy() end

-- The task window: the accepted tasks under their places, then the
-- recommended ones. The tracked task is the selected one (the first accepted
-- task until the player tracks another): its progress (the tracker) and the
-- cancel button act on it, and the game is told of it (TaskActive): the hint
-- line is the game's task tip of it. The server's task list (UI event 62)
-- refreshes it.
local kTaskRows = 10
local taskSelected = -1
local taskTracked = 0
local RefreshTasks
children.tasks = Box(8, 70, 310, 330, "任务", {
    hint = Label(12, 206, 286, 18, 12, { 120, 220, 255, 255 }),
    tracker = Label(12, 228, 286, 36, 12, { 255, 230, 140, 255 }),
}, "tasks")
-- Opaque: nothing of the world moving behind it shows through.
children.tasks.bkcolor = { 24, 32, 48, 255 }
for i = 1, kTaskRows do children.tasks.children["row" .. i] = Label(12, 18 + i * 18, 286, 18) end
children.tasks.children.cancel = UiButton(12, 294, "放弃任务", function()
    if taskSelected >= 0 then TaskCancel(taskSelected) end
end)
-- 详情 opens the tracked task's description and every step's hint beside
-- the window.
children.tasks.children.detail = UiSmallButton(254, 268, 44, "详情", function()
    ShowTaskDetail()
    UiShowOnTop(page .. ".taskdetail", true)
end)
children.taskdetail = Box(322, 70, 300, 330, "任务详情", {
    text = UiRichText(12, 34, 276, 250),
}, "taskdetail")
children.taskdetail.bkcolor = { 24, 32, 48, 255 }
TaskDetailText = ""
-- Tracks the next accepted task (after the last, the first again).
children.tasks.children.track = UiButton(109, 294, "追踪下一个", function()
    local n = TaskGetNumber(1)
    local first, after = nil, nil
    for i = 0, n - 1 do
        local info = TaskGetInfo(1, i)
        if info == nil then
            if TaskGetInfo(1, i + 1) == nil then break end  -- the separators: the recommended tasks follow
        else
            first = first or info.id
            if i > taskSelected and after == nil then after = info.id end
        end
    end
    if first == nil then return end
    taskTracked = after or first
    TaskActive(taskTracked)
    RefreshTasks()
end)

-- The game's colour and font codes ("/C09", "/F01") and line breaks go; a
-- label shows plain text.
local function PlainTaskText(text)
    return (string.gsub(string.gsub(text or "", "/[CF]%d%d", ""), "\n", " "))
end

-- The place alone, without its "发布地: " caption.
local function TaskPlace(info)
    local place = PlainTaskText(info.place)
    local at = string.find(place, ": ", 1, true)
    return at and string.sub(place, at + 2) or place
end

-- The tracked task's description, then the hint of each of its steps.
function ShowTaskDetail()
    local text = ""
    local info = taskSelected >= 0 and TaskGetInfo(1, taskSelected) or nil
    if info then
        text = info.title .. "\n" .. (info.desc or "") .. "\n"
        for step = 0, (tonumber(info.nhint) or 0) - 1 do
            text = text .. "\n步骤" .. (step + 1) .. ": " .. (TaskGetHint(1, taskSelected, step) or "")
        end
    end
    TaskDetailText = text
    UiSetRichText(page .. ".taskdetail.text", text)
end

RefreshTasks = function()
    if TaskGetNumber == nil then return end
    UpdateCommendTask()
    local n = TaskGetNumber(1)
    local lines, accepted, nils, sep = {}, 0, 0, false
    local first = -1
    taskSelected = -1
    for i = 0, n - 1 do
        local info = TaskGetInfo(1, i)
        if info == nil then
            nils = nils + 1
            -- Two rows without a task in a row: the separators before the recommended tasks.
            if nils == 2 and not sep then
                sep = true
                lines[#lines + 1] = "—— 推荐任务 ——"
            end
        else
            if not sep then
                if nils > 0 then lines[#lines + 1] = "【" .. TaskPlace(info) .. "】" end
                accepted = accepted + 1
                if first < 0 then first = i end
                if info.id == taskTracked then taskSelected = i end
                lines[#lines + 1] = "  " .. info.title
            else
                lines[#lines + 1] = "  " .. info.title .. "  " .. TaskPlace(info)
            end
            nils = 0
        end
    end
    for i = 1, kTaskRows do Win_SetText(page .. ".tasks.row" .. i, lines[i] or "") end
    -- A tracked task no longer accepted: the first one is tracked instead.
    if taskSelected < 0 then taskSelected = first end
    local tracked = taskSelected >= 0 and TaskGetInfo(1, taskSelected).id or 0
    if tracked ~= taskTracked then
        taskTracked = tracked
        TaskActive(tracked)
    end
    local hint, tracker = "", ""
    if taskSelected >= 0 then
        local info = TaskGetInfo(1, taskSelected)
        -- The game's tip of the tracked task's first hint (told by TaskActive above).
        hint = "提示：" .. PlainTaskText(GetTooltip(106, 0, 0, 0).desc)
        tracker = PlainTaskText(string.sub(info.prize, 1, (string.find(info.prize, "/C09/F01任务奖赏", 1, true) or 1) - 1))
        if tracker == "" then tracker = info.title end
        tracker = "追踪：" .. tracker
    end
    Win_SetText(page .. ".tasks.hint", hint)
    Win_SetText(page .. ".tasks.tracker", tracker)
    if Win_IsVisible(page .. ".taskdetail") then ShowTaskDetail() end
    -- (opened by the list; a list refreshing an open window leaves it where it is)
    if accepted > 0 and not Win_IsVisible(page .. ".tasks") then Show("tasks", 1) end
end

-- Item slots: each cell is drawn by the game (the item-draw style bit), knows
-- its container (dragtype) and slot (dragindex), and takes drags and drops.
local kSlotStyle = 67108864 -- 0x4000000
local kSlotSize = 36
local function Slot(x, y, container, index)
    return {
        type = "WIDGET", rect = { x, y, kSlotSize, kSlotSize }, drawflag = 3,
        bkcolor = { 16, 20, 32, 255 }, edgecolor = { 110, 96, 70, 255 },
        dragtype = container, dragindex = index, style = kSlotStyle, itemdropflag = 1,
    }
end
-- A grid of slots, row by row; containerOf(row) names each row's container
-- and firstOf(row) the slot its first cell shows.
local function SlotGrid(into, x, y, columns, rows, containerOf, firstOf)
    for r = 0, rows - 1 do
        for c = 0, columns - 1 do
            into["s" .. r .. "_" .. c] = Slot(x + c * (kSlotSize + 2), y + r * (kSlotSize + 2), containerOf(r), firstOf(r) + c)
        end
    end
end

-- A set of cells that shows as one page of a box: a plain holder over the
-- grid, the cells inside it.
local function SlotPage(x, y, columns, rows, containerOf, firstOf, lastOf)
    local holder = { type = "WIDGET", rect = { x, y, columns * (kSlotSize + 2), rows * (kSlotSize + 2) }, drawflag = 0,
                     visible = 0, children = {} }
    for r = 0, rows - 1 do
        for c = 0, columns - 1 do
            if firstOf(r) + c <= lastOf(r) then
                holder.children["s" .. r .. "_" .. c] = Slot(c * (kSlotSize + 2), r * (kSlotSize + 2), containerOf(r), firstOf(r) + c)
            end
        end
    end
    return holder
end
-- The page buttons of a box's title row: the chosen one drawn pressed. They
-- lie above the title's label, which spans the row.
local function PageButtons(into, box, x, captions, onPage)
    for i, caption in ipairs(captions) do
        into["page" .. i] = {
            type = "BUTTON", rect = { x + (i - 1) * 30, 6, 28, 22 }, caption = i == 1 and "[" .. caption .. "]" or caption, textsize = 12, textstyle = 5,
            drawflag = 3, bkcolor = { 40, 60, 100, 255 }, edgecolor = { 225, 200, 155, 255 },
            drawcolor = { 255, 255, 255, 255 }, initlayer = 1000,
            OnClick = function() onPage(i) end,
        }
    end
    return function(chosen)
        for i = 1, #captions do
            Win_SetText(page .. "." .. box .. ".page" .. i, i == chosen and "[" .. captions[i] .. "]" or captions[i])
        end
    end
end

-- The bag: a row for each of the three bags (consumables, collectibles,
-- equipment), ten slots a page: 1 slots 0-9, 2 slots 10-19, 3 slots 20-24;
-- 4 the fourth bag's 25 slots in its three rows, 宠 the pet bag's ten.
-- The first page's cells lie on the box itself, where the box has always
-- had them.
local kBagSlots = 25
local kPetBag, kPetSlots = 24, 10
children.bag = Box(620, 400, 404, 192, "包裹", {}, "bag")
children.bag.bkcolor = { 24, 32, 48, 255 } -- opaque: nothing of the world moves behind the items
SlotGrid(children.bag.children, 8, 32, 10, 3, function(r) return r + 1 end, function() return 0 end)
children.bag.children.p2 = SlotPage(8, 32, 10, 3, function(r) return r + 1 end, function() return 10 end, function() return 19 end)
children.bag.children.p3 = SlotPage(8, 32, 10, 3, function(r) return r + 1 end, function() return 20 end,
    function() return kBagSlots - 1 end)
children.bag.children.p4 = SlotPage(8, 32, 10, 3, function() return 4 end, function(r) return r * 10 end,
    function() return kBagSlots - 1 end)
children.bag.children.p5 = SlotPage(8, 32, 10, 1, function() return kPetBag end, function() return 0 end,
    function() return kPetSlots - 1 end)
-- Shows page n of a box's cells: page 1 is the grid on the box itself
-- (rows x columns cells named s<row>_<column>), pages 2..last the holders
-- p2..p<last>.
local function ShowSlotPage(box, rows, columns, last, n)
    for r = 0, rows - 1 do
        for c = 0, columns - 1 do Win_ShowWidget(page .. "." .. box .. ".s" .. r .. "_" .. c, n == 1) end
    end
    for i = 2, last do Win_ShowWidget(page .. "." .. box .. ".p" .. i, n == i) end
end
BagPage = 1
local MarkBagPage
function BagShowPage(n)
    BagPage = n
    ShowSlotPage("bag", 3, 10, 5, n)
    MarkBagPage(n)
end
MarkBagPage = PageButtons(children.bag.children, "bag", 250, { "1", "2", "3", "4", "宠" }, BagShowPage)
-- The load beside the title: what the bags weigh against the most the
-- player may carry (over it the player cannot walk).
children.bag.children.load = Label(8, 10, 170, 18)
function BagShowLoad()
    if GetPackWeight == nil then return end
    Win_SetText(page .. ".bag.load", "负重: " .. GetPackWeight() .. "/" .. GetMaxWeight())
end
children.bag.OnSelfShow = function() BagShowLoad() end
-- The property lock of the bag cell last right-clicked (its info panel
-- shown): 锁定 locks or unlocks it, 按时锁定 asks for a timed lock (period
-- code 1).
-- An account with neither a lock nor a card has nothing to lock with: the
-- player is told to set one up and nothing is sent.
BagSelected = nil
local function CanLockItems()
    local secu = GetSecuInfo()
    if secu.hasseculock == 1 or secu.hassecucard == 1 then return true end
    AddChat("/C20请先设置财产安全锁，再执行该操作！")
    return false
end
-- The storage, equipment and pet locks ask the same.
UiCanLockItems = CanLockItems
children.bag.children.lock = UiButton(8, 156, "锁定", function()
    if BagSelected and CanLockItems() then ToggleSecuLock(BagSelected.kind, BagSelected.index) end
end)
children.bag.children.timedlock = UiButton(108, 156, "按时锁定", function()
    if BagSelected and CanLockItems() then LockItemOnTime(BagSelected.kind, BagSelected.index, 1) end
end)
-- The worn equipment of the active set, 24 slots: page 1 the eighteen of
-- the body in three rows, page 2 the last six.
local kWornSlots = 24
children.equip = Box(380, 160, 244, 192, "装备", {}, "equip")
children.equip.bkcolor = { 24, 32, 48, 255 }
SlotGrid(children.equip.children, 8, 32, 6, 3, function() return 5 end, function(r) return r * 6 end)
-- The worn piece last right-clicked (its info panel shown, which sets
-- EquipChosen): 锁定, right of the title (the bottom row holds 翅膀 and
-- 关闭), locks or unlocks it. The page buttons sit left of the title, which
-- lies between them and the lock, so none takes another's clicks.
children.equip.children.title.rect = { 70, 10, 114, 20 }
children.equip.children.lock = UiFlatButton(186, 6, 52, "锁定", function()
    if EquipChosen and CanLockItems() then ToggleSecuLock(5, EquipChosen) end
end)
children.equip.children.p2 = SlotPage(8, 32, 6, 1, function() return 5 end, function() return 18 end,
    function() return kWornSlots - 1 end)
EquipPage = 1
local MarkEquipPage
function EquipShowPage(n)
    EquipPage = n
    ShowSlotPage("equip", 3, 6, 2, n)
    MarkEquipPage(n)
end
MarkEquipPage = PageButtons(children.equip.children, "equip", 8, { "1", "2" }, EquipShowPage)
-- The shortcut bar along the bottom edge, with the buttons that open the
-- bag and the equipment.
-- The bar's 40 slots are four pages of ten; the page button at its end
-- turns to the next.
local kBarPages = 4
children.bar = { type = "WIDGET", rect = { 232, 730, 560, 38 }, drawflag = 0, visible = 0, children = {} }
SlotGrid(children.bar.children, 0, 1, 10, 1, function() return 0 end, function() return 0 end)
for i = 2, kBarPages do
    children.bar.children["p" .. i] = SlotPage(0, 1, 10, 1, function() return 0 end, function() return (i - 1) * 10 end,
        function() return i * 10 - 1 end)
end
children.bar.children.bagbtn = UiButton(384, 5, "包裹", function() UiShowOnTop(page .. ".bag", not Win_IsVisible(page .. ".bag")) end)
children.bar.children.bagbtn.rect = { 384, 5, 80, 28 }
children.bar.children.equipbtn = UiButton(468, 5, "装备", function() UiShowOnTop(page .. ".equip", not Win_IsVisible(page .. ".equip")) end)
children.bar.children.equipbtn.rect = { 468, 5, 64, 28 }
BarPage = 1
function BarShowPage(n)
    BarPage = n
    ShowSlotPage("bar", 1, 10, kBarPages, n)
    Win_SetText(page .. ".bar.pagebtn", tostring(n))
end
children.bar.children.pagebtn = {
    type = "BUTTON", rect = { 536, 5, 24, 28 }, caption = "1", textsize = 12, textstyle = 5,
    drawflag = 3, bkcolor = { 40, 60, 100, 255 }, edgecolor = { 225, 200, 155, 255 },
    drawcolor = { 255, 255, 255, 255 },
    OnClick = function() BarShowPage(BarPage % kBarPages + 1) end,
}

-- A book's pages (UI event 142): its title, author, caption and text.
children.book = Box(300, 150, 424, 300, "书本", {
    head = Label(16, 36, 392, 18, 14, { 254, 217, 0, 255 }),
    author = Label(16, 58, 392, 16),
    caption = Label(16, 78, 392, 16),
    body = { type = "TEXTLIST", rect = { 16, 100, 392, 150 }, textsize = 12, textstyle = 4, maxline = 60, rowspace = 2,
             drawcolor = { 240, 240, 240, 255 } },
}, "book")

-- The firework pattern (UI event 154): eight by eight cells, each clicked
-- through its four colours; the confirmation sends the pattern.
local fireTypes = {}
local function FireCell(cell)
    local b = {
        type = "LABEL", rect = { 16 + (cell % 8) * 24, 36 + math.floor(cell / 8) * 24, 22, 22 }, drawflag = 3,
        bkcolor = { 40, 40, 40, 255 }, edgecolor = { 110, 96, 70, 255 }, caption = "0", textsize = 12, textstyle = 5,
        drawcolor = { 250, 210, 60, 255 },
    }
    b.OnClick = function()
        local t = ((fireTypes[cell] or 0) + 1) % 4
        fireTypes[cell] = t
        SetFireType(cell, t)
        Win_SetText(page .. ".firework.c" .. cell, "" .. t)
    end
    return b
end
local fireCells = {}
for cell = 0, 63 do fireCells["c" .. cell] = FireCell(cell) end
children.firework = Box(360, 120, 224, 300, "烟花", fireCells, "firework")
children.firework.children.ok = UiButton(16, 232, "燃放", function()
    AffirmFireType()
    Show("firework", 0)
end)
children.firework.children.ok.rect = { 16, 232, 80, 28 }

-- The revive box lists the revive items the player may use.
local function ShowReviveChoices(bits, extra, pkDoll)
    if bits == 99 then
        Show("revive", 0)
        return
    end
    local text = "复活:"
    if bits % 2 == 1 then text = text .. " 替身娃娃" end
    if math.floor(bits / 2) % 2 == 1 then text = text .. " 回魂娃娃" end
    Win_SetText(page .. ".revive.wait", text .. extra)
    Win_ShowWidget(page .. ".revive.doll1", bits % 2 == 1)
    Win_ShowWidget(page .. ".revive.doll2", math.floor(bits / 2) % 2 == 1)
    Win_ShowWidget(page .. ".revive.doll3", pkDoll == true)
    Show("revive", 1)
end

UI.children.gameui = {
    type = "SCREEN", rect = { 0, 0, 1024, 768 }, drawflag = 0,
    children = children,

    -- UI event 47: a chat line; a masked channel (window -1) is not shown.
    OnChatLine = function(channel, window, line, label, full)
        Keep("OnChatLine", channel, window, line, label, full)
        if window ~= -1 then AddChat(full) end
    end,
    -- UI event 78: a newbie tip waits. The page takes it at once and shows it
    -- in the chat window, so the next tip finds the queue empty and is
    -- announced too.
    OnHintQueue = function(count)
        Keep("OnHintQueue", count)
        if count <= 0 then return end
        local tip = PopNewbieTips()
        if tip ~= "" then AddChat("/C20" .. tip) end
    end,
    -- UI event 132: an arena chat line goes to the same window.
    OnArenaChatLine = function(line, label, full, system)
        Keep("OnArenaChatLine", line, label, full, system)
        AddChat(full)
    end,
    -- UI event 67: a private line opens the private-chat window on its partner.
    OnPrivateLine = function(partner, label, text)
        Keep("OnPrivateLine", partner, label, text)
        OpenWhisper(partner, false)
        Win_SetText(page .. ".whisper.lines", label .. ":" .. text, 405, kWhisperColour)
    end,
    -- UI event 69: a player's name was clicked in a chat line: the
    -- private-chat window opens on them.
    OnTalkTo = function(name)
        Keep("OnTalkTo", name)
        OpenWhisper(name, true)
    end,
    -- UI event 52: a player's name was right-clicked (the player menu).
    OnPlayerMenu = function(name)
        Keep("OnPlayerMenu", name)
    end,
    -- UI event 45: the world was entered (5): the shortcut bar shows.
    OnPlayerPanels = function(...)
        Keep("OnPlayerPanels", ...)
        if select(1, ...) == 5 then Win_ShowWidget(page .. ".bar", true) end
        -- Items and attributes change the load.
        BagShowLoad()
    end,
    -- UI event 142: a book opens on its four texts.
    OnBookOpen = function(...)
        Keep("OnBookOpen", ...)
        local a = { ... }
        local title, author, caption, body = a[1] or "", a[2] or "", a[3] or "", a[4] or ""
        Win_SetText(page .. ".book.head", title)
        Win_SetText(page .. ".book.author", author)
        Win_SetText(page .. ".book.caption", caption)
        Win_SetValue(page .. ".book.body", 0, 32)
        Win_SetText(page .. ".book.body", body, 405, kLineColour)
        Show("book", 1)
        -- A book opened now lies above the boxes opened before it.
        Win_BringToTop(page .. ".book")
    end,
    -- UI event 154: a firework asks for its pattern; every cell starts dark.
    OnFireworkPattern = function(...)
        Keep("OnFireworkPattern", ...)
        local open = tonumber((select(1, ...))) or 0
        fireTypes = {}
        for cell = 0, 63 do Win_SetText(page .. ".firework.c" .. cell, "0") end
        Show("firework", open)
        -- The pattern is clicked: above the boxes opened before it (a book).
        if open ~= 0 then Win_BringToTop(page .. ".firework") end
    end,
    -- UI event 244: an item link was Ctrl-clicked for the chat input.
    OnChatItemLink = function(link)
        Keep("OnChatItemLink", link)
    end,
    -- UI event 245: an item link was right-clicked: the item's tooltip at
    -- the pointer.
    OnItemLinkTip = function(container, slot, hosttype, hostindex, x, y)
        Keep("OnItemLinkTip", container, slot, hosttype, hostindex, x, y)
    end,
    -- UI event 49: query 15 asks whether a private-chat window is open for a name.
    OnGlobalQuery = function(id, text)
        Keep("OnGlobalQuery", id, text)
        if id == 15 and text == whisperPartner and Win_IsVisible(page .. ".whisper") then return 1 end
        return 0
    end,
    -- UI event 81: the selected target (an empty name hides the panel).
    OnTarget = function(other, name, link, hp, level, kind, colour, mine, last)
        Keep("OnTarget", other, name, link, hp, level, kind, colour, mine, last)
        if name == "" then
            SetUIHeadVar(HeadVar.target, -1)
            Win_ShowWidget(page .. ".target", false)
            return
        end
        -- The head picture by the target's kind: a player's (0), a
        -- townsperson's (1); a monster or anything else has none (-1).
        local k = tonumber(kind)
        SetUIHeadVar(HeadVar.target, k == 0 and 0 or k == 1 and 1 or -1)
        Win_SetText(page .. ".target.name", name)
        -- A townsperson (kind 1) comes with neither life nor level.
        local info = tonumber(kind) == 1 and "NPC" or ("生命 " .. hp .. "%    等级 " .. level)
        Win_SetText(page .. ".target.info", info)
        Win_ShowWidget(page .. ".target", true)
    end,
    -- UI event 55: trade with a player opened or closed.
    OnTrade = function(open, partner)
        Keep("OnTrade", open, partner)
        Win_SetText(page .. ".trade.partner", partner)
        Win_SetText(page .. ".trade.progress", "")
        Show("trade", open)
    end,
    -- UI event 56: the trade's locks and confirmations.
    OnTradeProgress = function(mylock, hislock, myok, hisok)
        Keep("OnTradeProgress", mylock, hislock, myok, hisok)
        Win_SetText(page .. ".trade.progress", mylock .. " " .. hislock .. " " .. myok .. " " .. hisok)
    end,
    -- UI event 50: the NPC shop.
    OnNpcShop = function(open, mode, count, title, flag)
        Keep("OnNpcShop", open, mode, count, title, flag)
        -- A shop closed by its NPC leaving comes with the open flag alone.
        Win_SetText(page .. ".shop.title", title or "")
        -- How many goods the shop lists (none at a repair-only shop).
        Win_SetText(page .. ".shop.count", "商品数: " .. tostring(tonumber(count) or 0))
        Show("shop", open)
    end,
    -- UI event 53: the storage panel.
    OnStorage = function(open, kind, value)
        Keep("OnStorage", open, kind, value)
        Win_SetText(page .. ".storage.kind", kind .. " " .. value)
        Show("storage", open)
        -- An open bag stays in front of it: its items go in by hand.
        if open ~= 0 and Win_IsVisible(page .. ".bag") then Win_BringToTop(page .. ".bag") end
    end,
    -- UI events 253 and 254: the jade exchange shows its buy or its sell
    -- page; the page tells the game which one is up (queries 44 and 45), and
    -- the consignment panel closing (event 74 with -1) takes both down.
    OnJadeSub1 = function(count)
        Keep("OnJadeSub1", count)
        SetGlobalQuery(45, 0)
        SetGlobalQuery(44, 1)
    end,
    OnJadeSub2 = function(count)
        Keep("OnJadeSub2", count)
        SetGlobalQuery(44, 0)
        SetGlobalQuery(45, 1)
    end,
    OnJadeConsign = function(open, value)
        Keep("OnJadeConsign", open, value)
        if open == -1 then
            SetGlobalQuery(44, 0)
            SetGlobalQuery(45, 0)
        end
    end,
    -- UI event 68: the buddy list changed.
    OnBuddyList = function(...)
        Keep("OnBuddyList", ...)
        RefreshBuddies()
    end,
    -- UI events 71 and 72: the mail list changed, a mail was opened.
    OnMailList = function(...)
        Keep("OnMailList", ...)
        RefreshMailList()
        ShowMailOptions()
    end,
    OnMailOpened = function(...)
        Keep("OnMailOpened", ...)
        ShowOpenedMail(...)
        RefreshMailList()
    end,
    -- UI event 88: the master panel's lists changed (1 the registered
    -- masters, 2 the groups, 4 the answer to the player's own request).
    OnMasterPanel = function(...)
        Keep("OnMasterPanel", ...)
        RefreshMasterPanel()
    end,
    -- The requests popped from the queue (UI events 175, 178-181, 195, 196):
    -- the request box asks, and its answer goes to the request's function.
    OnBuddyRequest = function(...)
        Keep("OnBuddyRequest", ...)
        local name, _, _, _, text = ...
        AskRequest(tostring(name) .. " 请求加为好友 " .. tostring(text or ""), function(yes) AcceptGmBuddyReq(yes == 1) end)
    end,
    OnTeamJoinRequest = function(...)
        Keep("OnTeamJoinRequest", ...)
        local name, _, level, profession = ...
        AskRequest(tostring(name) .. " " .. tostring(level or 0) .. "级 " .. tostring(profession or "") .. " 请求入队",
            function(yes) TeamAcceptJoin(yes == 1) end)
    end,
    OnTeamInviteRequest = function(...)
        Keep("OnTeamInviteRequest", ...)
        local sender, team = ...
        AskRequest(tostring(sender) .. " 邀请你入队 " .. tostring(team or ""), function(yes) TeamAcceptInvite(yes == 1) end)
    end,
    OnFamilyJoinRequest = function(...)
        Keep("OnFamilyJoinRequest", ...)
        local name, _, _, _, text = ...
        AskRequest(tostring(name) .. " 请求加入家族 " .. tostring(text or ""), function(yes) AcceptJoinFamily(yes == 1) end)
    end,
    OnFamilyInviteRequest = function(...)
        Keep("OnFamilyInviteRequest", ...)
        local sender, family = ...
        AskRequest(tostring(sender) .. " 邀请你加入家族 " .. tostring(family or ""), function(yes) AcceptFamilyInvite(yes == 1) end)
    end,
    -- UI event 226: a family asks into the land war's alliance; its card.
    OnPendingRequest1441 = function(...)
        Keep("OnPendingRequest1441", ...)
        local family, leader, level, online, total = ...
        AskRequest(tostring(family) .. " 请求加入领地联盟\n族长" .. tostring(leader) .. "  " .. tostring(level or 0) .. "级  "
            .. tostring(online or 0) .. "/" .. tostring(total or 0) .. "人", function(yes) FamilyLandNoticeRes(yes) end)
    end,
    OnMasterRequest = function(...)
        Keep("OnMasterRequest", ...)
        local name, _, _, _, text = ...
        AskRequest(tostring(name) .. " 想拜你为师 " .. tostring(text or ""), function(yes) AgreeMasterRequest(yes) end)
    end,
    OnApprenticeRequest = function(...)
        Keep("OnApprenticeRequest", ...)
        local name, _, _, _, text = ...
        AskRequest(tostring(name) .. " 想收你为徒 " .. tostring(text or ""), function(yes) AgreeApprRequest(yes) end)
    end,
    -- UI event 73: the compose window opened by WriteMail (the kind, the
    -- receiver and the title), or the server's answer to a sent mail.
    OnMailSent = function(code, name, text)
        Keep("OnMailSent", code, name, text)
        Win_SetText(page .. ".mail.result", code .. " " .. name)
        if mailWriting then
            mailKind = code
            Win_SetText(page .. ".mail.receiver", name)
            Win_SetText(page .. ".mail.subject", text)
            Win_SetText(page .. ".mail.body", "")
            Win_SetText(page .. ".mail.addname", "")
        end
        UiShowOnTop(page .. ".mail", true)
    end,

    -- The player died (or clicked himself while dead): the revive box opens;
    -- a revive or leaving the instance closes it.
    UpdateReviveTimeDlg = function()
        Keep("UpdateReviveTimeDlg")
        Win_SetText(page .. ".revive.wait", "等待复活")
        Show("revive", 1)
    end,
    EndReviveTimeDlg = function()
        Keep("EndReviveTimeDlg")
        Show("revive", 0)
    end,
    -- UI events 102, 163 and 164: the revive choices (99 takes them down).
    OnReviveChoice = function(bits)
        Keep("OnReviveChoice", bits)
        ShowReviveChoices(bits, "")
    end,
    OnReviveChoicePk = function(bits, doll)
        Keep("OnReviveChoicePk", bits, doll)
        ShowReviveChoices(bits, doll == 1 and " 柏奚娃娃" or "", doll == 1)
    end,
    OnReviveChoiceHouse = function(bits, house)
        Keep("OnReviveChoiceHouse", bits, house)
        ShowReviveChoices(bits, house == 1 and " 家族屋" or "")
    end,
    -- UI event 250: the instance's revive (jade 1: a revive on the spot is
    -- affordable); 0 takes it down.
    OnInstanceRevive = function(show, jade, flag)
        Keep("OnInstanceRevive", show, jade, flag)
        if show ~= 1 then
            Show("revive", 0)
            return
        end
        Win_SetText(page .. ".revive.wait", jade == 1 and "副本复活 彩玉" or "副本复活")
        Show("revive", 1)
    end,

    -- The property lock asks for its password before protected requests.
    OnSecuLockDialog = function(show, mode, kind, title, text)
        Keep("OnSecuLockDialog", show, mode, kind, title, text)
        UiSecuLockDialog(show, mode, kind, title, text)
    end,
    -- UI event 90: the healer's question arrived (1) or ran out (0).
    OnHealerQuiz = function(open, ...)
        Keep("OnHealerQuiz", open, ...)
        if open == 0 or GetProbeInfo == nil then
            Show("healer", 0)
            return
        end
        local info = GetProbeInfo()
        Win_SetText(page .. ".healer.info", info.info)
        for i = 1, kHealerAnswers do
            local path = page .. ".healer.answer" .. i
            Win_ShowWidget(path, i <= info.num)
            if i <= info.num then Win_SetText(path, info.desc[i]) end
        end
        Show("healer", 1)
        Win_BringToTop(page .. ".healer")  -- above the boxes the player left open
    end,
    -- UI event 62: the server's task lists changed.
    OnQuestList = function(list, index, flag)
        Keep("OnQuestList", list, index, flag)
        RefreshTasks()
    end,
    -- UI event 293: the lottery opens and its wheel turns.
    OnMatchOverlay = function(value, ...)
        Keep("OnMatchOverlay", value, ...)
        if LotteryDraw_Init == nil then return end
        LotteryDraw_Init()
        LotteryDraw_StartTurn()
        Win_ShowWidget(page .. ".lottery.stop", true)
        Show("lottery", 1)
        Win_BringToTop(page .. ".lottery")
    end,
    OnSecuLockVerified = function(text)
        Keep("OnSecuLockVerified", text)
        UiSecuLockVerified()
    end,
    OnSecuCard = function(kind, ok, count, coords)
        Keep("OnSecuCard", kind, ok, count, coords)
        UiSecuCard(205, kind, ok, count, coords)
    end,
    OnSecuCardLevel = function(kind, ok, count, coords)
        Keep("OnSecuCardLevel", kind, ok, count, coords)
        UiSecuCard(206, kind, ok, count, coords)
    end,
}

-- Opens a box of the page by name (buddy, maillist, master) above the
-- others; answers 1 (the test agent opens them this way).
function GameUiOpen(name)
    Show(name, 1)
    Win_BringToTop(page .. "." .. name)
    return 1
end

-- UI event 79: how many requests wait in the queue.
UI.children.gameui.OnChatQueue = function(count)
    Keep("OnChatQueue", count)
    local n = tonumber(count) or 0
    Win_SetText(page .. ".requests.pop", "请求 " .. n)
    Show("requests", n > 0 and 1 or 0)
end

-- UI event 80: mail came while the mail list is closed; its button says so
-- until the player opens the list.
UI.children.gameui.OnNewMail = function(flag)
    Keep("OnNewMail", flag)
    Win_SetText(page .. ".socialbar.maillist", "新邮件")
end

-- UI event 294: the wheel rests on the prize; there is nothing left to stop
-- until it turns again.
UI.children.gameui.OnLotteryStopped = function(...)
    Keep("OnLotteryStopped", ...)
    Win_ShowWidget(page .. ".lottery.stop", false)
end

-- Every other event of the list only keeps its arguments for now.
for _, e in ipairs(UIEVENTS) do
    local name = e[2]
    if UI.children.gameui[name] == nil then
        UI.children.gameui[name] = function(...) Keep(name, ...) end
    end
end

-- The buddy box, the mail list, the master box, the row lists and the task
-- window open from a row of their own above the page buttons (the task
-- window also opens by itself with the server's first task list).
local SocialOpener = UiOpenerBar(children, "socialbar", { 0, 670, 285, 28 }, page, UiFlatButton)
SocialOpener(0, "好友", "buddy")
SocialOpener(57, "邮件", "maillist")
SocialOpener(114, "师徒", "master")
SocialOpener(171, "列表", "rowlists")
SocialOpener(228, "任务", "tasks", function() RefreshTasks() end)

-- The recording mark: while the way into the world is being recorded, a red
-- 录像中 at the top left, under the target's panel, with 保存录像 (the replay file is written, the game says
-- where) and 放弃录像 (the recording ends unsaved). Either ends the recording.
local recording = page .. ".recording"
local function ShowRecording() Win_ShowWidget(recording, IsRecording() == 1) end
local function EndRecording(save)
    StopRecord(save)
    ShowRecording()
end
children.recording = {
    type = "WIDGET", rect = { 4, 70, 300, 28 }, drawflag = 3, visible = 0,
    bkcolor = { 24, 32, 48, 220 }, edgecolor = { 200, 40, 40, 255 },
    children = {
        dot = { type = "WIDGET", rect = { 8, 9, 10, 10 }, drawflag = 2, bkcolor = { 230, 30, 30, 255 } },
        text = Label(22, 5, 76, 18, 12, { 255, 90, 90, 255 }),
        save = UiSmallButton(104, 2, 94, "保存录像", function() EndRecording(1) end),
        drop = UiSmallButton(202, 2, 94, "放弃录像", function() EndRecording(0) end),
    },
}
children.recording.children.text.caption = "录像中"
UiAfterEvent(UI.children.gameui, "OnPlayerPanels", function() ShowRecording() end)
