-- Handlers the pages share.

UI.AllScript = UiEventNames()

-- The message box shows the game's text (property 76) in its label, as
-- plain text: the colour marks are left out.
function UiShowMessageText()
    Win_SetText("UI.SysMsgbox.text", (string.gsub(Win_GetText("UI.SysMsgbox", 76), "/C%d%d", "")))
end

-- Looks a widget's text up, "" when the widget does not exist.
function UiText(path)
    if Win_IsExist(path) then return Win_GetText(path) end
    return ""
end

-- The button frame in nine pieces (corners, edges, inside), so a button of
-- any size draws its frame within its own rectangle.
local kButtonPieces = {}
for i, piece in ipairs({ "ul", "ur", "dl", "dr", "um", "dm", "lm", "rm", "mm" }) do
    kButtonPieces[i] = "res/uires/common/button_" .. piece .. ".gsa"
end

-- A page of a tabbed window (its tabs stand in a row above the pages, 84
-- apart); a click on the tab shows the page. `parent` is the window's path.
local kTabEdge, kTabFill, kTabPicked = { 143, 166, 208, 255 }, { 32, 42, 64, 255 }, { 58, 76, 112, 255 }
function UiTabPage(parent, name, index, caption, w, h, kids)
    local tabX = 4 + index * 84
    return {
        type = "TABWIN", rect = { 12, 60, w, h }, tabrect = { tabX, 0, 80, 24 }, tabwintype = 2,
        groupid = 1, groupstop = index, checked = index == 0 and 1 or 0, caption = caption,
        captionrect = { tabX, -24, 80, 24 }, textsize = 12, textstyle = 5, drawflag = 3, bkcolor = kTabFill,
        focuscolor = kTabPicked, edgecolor = kTabEdge, drawcolor = { 255, 255, 255, 255 }, children = kids,
        OnClick = function() Win_SelectSelf(parent .. "." .. name) end,
    }
end

-- A page button in the common look: a frame with four states (pressed, hot,
-- normal, disabled), 96 x 28 unless its rectangle is changed.
function UiButton(x, y, caption, onClick)
    return {
        type = "BUTTON", rect = { x, y, 96, 28 }, caption = caption, textsize = 12,
        patchpic = kButtonPieces, drawcolor = { 255, 255, 255, 255 },
        OnClick = onClick,
    }
end

-- A one-line text of the pages (12-pixel text, light grey unless coloured).
function UiLabel(x, y, w, h, colour)
    return {
        type = "LABEL", rect = { x, y, w, h }, textsize = 12, textstyle = 4,
        drawcolor = colour or { 247, 245, 245, 255 },
    }
end

-- A text box that draws the game's colour and font codes ("/C20", "/F01")
-- instead of showing them: a rich-text list of light text.
function UiRichText(x, y, w, h)
    return {
        type = "TEXTLIST", rect = { x, y, w, h }, textsize = 12, textstyle = 4, maxline = 80, rowspace = 2,
        richmode = 31, drawcolor = { 240, 240, 240, 255 },
    }
end

-- A vertical scroll bar w wide and h high: an arrow at each end (the upper
-- one steps toward the start), the thumb between them, each step pagesize
-- pixels (20 unless given). It shows only while there is more to see than
-- its list holds. A list, tree or text list takes it as a child; a
-- container names it as its primaryscroll.
function UiScrollBar(x, y, w, h, pagesize)
    local function Arrow(ay, caption, up)
        return { type = "SPIN", rect = { 0, ay, w, w }, style = up and 0x4 or 0, caption = caption, textsize = 12,
                 drawflag = 3, bkcolor = { 40, 52, 80, 255 }, edgecolor = { 143, 166, 208, 255 },
                 drawcolor = { 255, 255, 255, 255 } }
    end
    return {
        type = "SCROLLBAR", rect = { x, y, w, h }, clientrect = { 0, w, w, h - 2 * w }, style = 0x2,
        extendstyle = 0x31, pagesize = pagesize or 20, drawflag = 3, bkcolor = { 8, 12, 24, 255 },
        children = {
            up = Arrow(0, "▲", true),
            down = Arrow(h - w, "▼", false),
            thumb = { type = "BUTTON", rect = { 0, w, w, 24 }, style = 0x400, drawflag = 3,
                      bkcolor = { 82, 110, 150, 255 } },
        },
    }
end

-- Shows one text in a rich-text box: emptied, then the text as its one
-- entry, from the first line.
function UiSetRichText(path, text)
    Win_SetValue(path, 0, 32)
    Win_SetText(path, text or "", 405, 4293980400) -- 0xFFF0F0F0
    Win_SetValue(path, 0, 19)
end

-- Keeps a world-page handler's arguments in GameUiLast under its name.
function UiKeep(name, ...)
    GameUiLast[name] = { n = select("#", ...), ... }
end

-- An item slot of a dialog: the game draws the item of (container, index)
-- and takes what is dropped on it. Its hover tip and right-click info panel
-- are the world page's (gameui_tips.lua), whichever file makes the slot and
-- whenever it loads.
UiItemTip, UiItemInfo = "UI.gameui.tooltip", "UI.gameui.infotip"
function UiItemSlot(x, y, container, index)
    return {
        type = "WIDGET", rect = { x, y, 36, 36 }, drawflag = 3,
        bkcolor = { 16, 20, 32, 255 }, edgecolor = { 110, 96, 70, 255 },
        dragtype = container, dragindex = index, style = 67108864, itemdropflag = 1,
        tipwidget = UiItemTip, infowidget = UiItemInfo,
    }
end

-- A flat button of its own width, 24 high, for cells narrower than the
-- framed picture of UiButton.
function UiFlatButton(x, y, w, caption, onClick)
    return {
        type = "BUTTON", rect = { x, y, w, 24 }, caption = caption, textsize = 12, drawflag = 3,
        bkcolor = { 40, 52, 80, 255 }, edgecolor = { 110, 96, 70, 255 }, drawcolor = { 255, 255, 255, 255 },
        OnClick = onClick,
    }
end

-- The same button with its own width and a height of 24.
function UiSmallButton(x, y, w, caption, onClick)
    local b = UiButton(x, y, caption, onClick)
    b.rect = { x, y, w, 24 }
    return b
end

-- A switch (its path given): a check that draws a mark under its caption
-- while it is on. onClick runs after the click turned it.
function UiSwitch(path, x, y, w, h, caption, onClick)
    return {
        type = "CHECK", rect = { x, y, w, h }, caption = caption, textsize = 12, drawflag = 3,
        bkcolor = { 32, 42, 64, 255 }, edgecolor = { 70, 80, 110, 255 }, drawcolor = { 255, 255, 255, 255 },
        OnClick = onClick,
        OnCheck = function(on) Win_ShowWidget(path .. ".mark", on == 1) end,
        children = { mark = { type = "WIDGET", rect = { 2, h - 3, w - 4, 2 }, drawflag = 2, visible = 0,
                              bkcolor = { 254, 217, 0, 255 }, style = 0x2000 } },
    }
end

-- A button's press that turns a list (path) a page on (step 1) or back (-1),
-- never past its first or last page.
function UiListPager(path, step)
    return function()
        local p = (Win_GetValue(path, 15) or 0) + step
        if p >= 0 and p < math.max(Win_GetValue(path, 17) or 1, 1) then Win_SetValue(path, p, 15) end
    end
end

-- A page panel hidden until it is shown, closed by its button at the bottom right.
function UiHiddenPanel(page, name, x, y, w, h, title, kids)
    kids.close = UiSmallButton(w - 64, h - 30, 56, "关闭", function() Win_ShowWidget(page .. "." .. name, false) end)
    local p = UiPanel(x, y, w, h, title, kids)
    p.visible = 0
    return p
end

-- Runs fn with an event's arguments after the handler a page already has for
-- it (which keeps them), so several page files can follow one event.
function UiAfterEvent(screen, event, fn)
    local before = screen[event]
    screen[event] = function(...)
        if before then before(...) end
        fn(...)
    end
end

-- A row of buttons on the main screen, each showing or hiding one of the
-- page's panels; refresh fills a panel before it shows. A panel opened comes
-- in front of the boxes already open (the player pressed for it). Returns the
-- function that adds a button: opener(x, caption, panel name, refresh).
function UiOpenerBar(children, barName, rect, page, button)
    local bar = { type = "WIDGET", rect = rect, drawflag = 0, children = {} }
    children[barName] = bar
    return function(x, caption, name, refresh)
        bar.children[name] = button(x, 2, 54, caption, function()
            local path = page .. "." .. name
            local open = not Win_IsVisible(path)
            if open and refresh then refresh() end
            UiShowOnTop(path, open)
        end)
    end
end

-- Ctrl+V, Ctrl+C and Ctrl+X (on the first press) paste, copy and cut in the
-- edit holding the keyboard (a password box copies its asterisks); with no
-- edit there the keys go on. UiClipboardKeys adds the three to a page's
-- accelerators.
function UiClipboardKey(key)
    if not Win_IsAcceptInput() then return 0 end
    if key == 86 then
        Win_OnPaste()
    elseif key == 67 then
        Win_OnCopy()
    else
        Win_OnCut()
    end
    return 1
end
function UiClipboardKeys(accel)
    accel = accel or {}
    for _, key in ipairs({ 86, 67, 88 }) do accel[#accel + 1] = { "UiClipboardKey", key, 0, 1, 0, 2 } end
    return accel
end

-- A framed panel with its title along the top.
function UiPanel(x, y, w, h, title, children)
    children.title = {
        type = "LABEL", rect = { 0, 10, w, 20 }, caption = title, textsize = 16, textstyle = 5,
        drawcolor = { 254, 217, 0, 255 },
    }
    return {
        type = "WIDGET", rect = { x, y, w, h }, drawflag = 3,
        bkcolor = { 24, 32, 48, 240 }, edgecolor = { 225, 200, 155, 255 },
        children = children,
    }
end

-- The same panel drawn solid: dialogs whose pictures are checked show none
-- of what lies behind them.
function UiSolidPanel(x, y, w, h, title, children)
    local p = UiPanel(x, y, w, h, title, children)
    p.bkcolor = { 24, 32, 48, 255 }
    return p
end

-- A solid dialog among a page's children (page the page's path), hidden
-- until shown; its close button at the bottom right is its cancel button:
-- the dialog hides itself and then runs onClose (if any). Returns the
-- dialog's children.
function UiDialog(page, children, name, x, y, w, h, title, kids, onClose)
    kids.close = UiSmallButton(w - 64, h - 30, 56, "关闭")
    kids.close.defaultcancel = 1
    local p = UiSolidPanel(x, y, w, h, title, kids)
    p.type = "DIALOG"
    p.visible = 0
    p.OnCancel = onClose
    children[name] = p
    return p.children
end

-- An entry of a menu brought up at the pointer: a row (h high, the
-- menu's width w) under the menu's name, which is 28 high, with its button
-- at the top. Its order (from 1) places it among the entries; the menu
-- stacks the rows it shows.
function UiMenuRow(order, w, h, caption, onClick)
    return { type = "WIDGET", rect = { 0, 28 + (order - 1) * 26, w, h }, drawflag = 0, groupstop = order,
             children = { button = UiSmallButton(4, 0, w - 8, caption, onClick) } }
end

-- Shows a page's menu (w by h) at the pointer, kept on the screen, in
-- front of the windows already open.
function UiShowAtPointer(page, path, w, h)
    local screenRect = Win_GetRect(page) or { w = 1024, h = 768 }
    local cursor = Win_GetCursorInfo()
    Win_SetPos(path, math.max(0, math.min(cursor.x + 4, screenRect.w - w)), math.max(0, math.min(cursor.y, screenRect.h - h)))
    UiShowOnTop(path, true)
end

-- Shows a page's window in front of the windows already open, or hides it.
-- Which of the game data's five head values a page owns: each picks the
-- picture its head draws each frame (-1 none).
HeadVar = { target = 0, leader = 1, whisper = 2, master = 3, proposal = 4 }

-- A part inside a window (below UI.<page>.<window>) is only shown: it keeps
-- the place its page gave it among its siblings (a chosen tab page stays
-- the one raised).
function UiShowOnTop(path, on)
    Win_ShowWidget(path, on)
    if on and select(2, path:gsub("%.", "")) <= 2 then Win_BringToTop(path) end
end

-- A setter of plain texts under a page: setter("box.label", value).
function UiTextSetter(page)
    return function(path, text) Win_SetText(page .. "." .. path, tostring(text or "")) end
end

-- The property lock's password dialog, above any page, opened by the
-- game's UI event 98 with a mode and a kind. Mode 0 sets up a lock: the
-- password and its confirmation go to SetSecuLock. The other modes ask for
-- the password, which 确定 sends with the event's kind (0: the password a
-- held request waits for; 1: the answer to the server's own question, such
-- as the lock's forced clearing being called off). The soft keyboard has
-- 36 keys, the digits then the letters; the server's key pictures are their
-- faces (the game writes a key's character where no picture came), and
-- Shift switches the letters between lower and upper case. A key types into
-- the box last clicked. The pages that may hold a request open it from
-- their OnSecuLockDialog.
local SECU_EDIT = "UI.seculock.pwd"
local SECU_CONF = "UI.seculock.conf"
local secuKind, secuMode = 0, 2
local secuTarget = SECU_EDIT

-- The character of soft key v (0-9 the digits, 10-35 the letters).
local function SecuKeyChar(v)
    if v < 10 then return string.char(48 + v) end
    if GetIsOnShift() == 1 then return string.char(65 + v - 10) end
    return string.char(97 + v - 10)
end

local function SecuKey(v)
    local row, col = 0, v
    if v >= 10 then row, col = 1 + math.floor((v - 10) / 13), math.fmod(v - 10, 13) end
    return {
        type = "BUTTON", rect = { 16 + col * 30, 132 + row * 30, 26, 26 }, style = 0x2000000, custombuffer = 53,
        dragindex = v, drawflag = 3, bkcolor = { 40, 52, 76, 255 }, edgecolor = { 143, 166, 208, 255 },
        drawcolor = { 255, 255, 255, 255 },
        -- Inserted where the box's caret stands: a password box keeps its
        -- text enciphered and shows the script only stars.
        OnClick = function() Win_OnInsert(secuTarget, SecuKeyChar(v)) end,
    }
end

local function SecuClose()
    Win_SetText(SECU_EDIT, "")
    Win_SetText(SECU_CONF, "")
    Win_ShowWidget("UI.seculock", false)
end

-- Makes an edit a password box: its text shows as stars and lives
-- enciphered, and a recording keeps none of the keys typed into it.
function UiPassword(edit)
    edit.editmethod = 0x2F
    return edit
end

-- Makes an edit a number box: only digits may be typed, and the number is
-- kept between 0 and the most the request carries (an int32 unless given).
function UiNumber(edit, most)
    edit.editmethod = 0x12
    edit.maxvalue = most or 2147483647
    return edit
end

-- The number in a number box; nil while the box is empty, so that nothing
-- is sent or set for a number not typed.
function UiTypedNumber(path)
    local text = UiText(path)
    if text == "" then return nil end
    return tonumber(text)
end

-- A dark text box that shows its text as stars (passwords, card numbers).
local function UiSecretEdit(x, y, w, maxchar, onEnter)
    return {
        type = "EDIT", rect = { x, y, w, 24 }, captionrect = { 4, 0, w - 8, 24 }, textsize = 12, textstyle = 4,
        editmethod = 0x2F, maxchar = maxchar, drawflag = 3, bkcolor = { 8, 16, 28, 255 },
        edgecolor = { 143, 166, 208, 255 }, drawcolor = { 255, 255, 255, 255 },
        OnEnter = onEnter,
    }
end

local function SecuBox(y, path)
    local box = UiSecretEdit(16, y, 240, 16, function() UiSecuLockOk() end)
    box.OnGainFocus = function() secuTarget = path end
    return box
end

local secuChildren = {
    text = {
        type = "LABEL", rect = { 16, 36, 388, 20 }, textsize = 12, textstyle = 4, drawcolor = { 247, 245, 245, 255 },
    },
    pwd = SecuBox(64, SECU_EDIT),
    confcap = {
        type = "LABEL", rect = { 264, 98, 140, 20 }, caption = "再输入一次", textsize = 12, textstyle = 4,
        drawcolor = { 247, 245, 245, 255 }, visible = 0,
    },
    conf = SecuBox(96, SECU_CONF),
    shift = {
        type = "BUTTON", rect = { 268, 64, 64, 24 }, caption = "Shift", textsize = 12, drawflag = 3,
        bkcolor = { 40, 52, 76, 255 }, edgecolor = { 143, 166, 208, 255 }, drawcolor = { 254, 217, 0, 255 },
        OnClick = function()
            if GetIsOnShift() == 1 then OnShift(0) else OnShift(1) end
        end,
    },
    back = {
        -- Empties the box: the script cannot read a password box's text to
        -- take its last character away.
        type = "BUTTON", rect = { 340, 64, 64, 24 }, caption = "清除", textsize = 12, drawflag = 3,
        bkcolor = { 40, 52, 76, 255 }, edgecolor = { 143, 166, 208, 255 }, drawcolor = { 254, 217, 0, 255 },
        OnClick = function() Win_SetText(secuTarget, "") end,
    },
    ok = UiButton(100, 248, "确定", function() UiSecuLockOk() end),
    cancel = UiButton(224, 248, "取消", function()
        -- Setting up asks nothing of a held request; a password not given
        -- leaves the request held.
        if secuMode ~= 0 then VerifySecuLock(secuKind, 0, SECU_EDIT) end
        SecuClose()
    end),
}
secuChildren.conf.visible = 0
for v = 0, 35 do secuChildren["key" .. v] = SecuKey(v) end

local secuDialog = UiPanel(302, 220, 420, 288, "财产安全锁", secuChildren)
secuDialog.visible = 0
secuDialog.initlayer = 20000
UI.children.seculock = secuDialog

-- Sends what was typed (the game reads and empties the boxes).
function UiSecuLockOk()
    if secuMode == 0 then
        SetSecuLock(0, SECU_EDIT, SECU_CONF)
        SecuClose()
    else
        VerifySecuLock(secuKind, 1, SECU_EDIT)
    end
end

-- UI event 98: opens the dialog in its mode, with its title and text.
function UiSecuLockDialog(show, mode, kind, title, text)
    -- A page's lock request waiting for the session (UiSecuSessionWaiter,
    -- set by 个人设置) leaves now, instead of the set-up form opening.
    if show ~= 0 and tonumber(mode) == 0 and UiSecuSessionWaiter then
        local send = UiSecuSessionWaiter
        UiSecuSessionWaiter = nil
        send()
        return
    end
    secuMode = tonumber(mode) or 2
    secuKind = tonumber(kind) or 0
    local setup = secuMode == 0
    if setup then
        title = "设置财产安全密码"
        text = "请输入新的财产安全密码，并再输入一次确认："
    end
    -- The labels show plain text: the colour marks are left out.
    if not title or title == "" then title = "财产安全锁" end
    Win_SetText("UI.seculock.title", (string.gsub(title, "/C%d%d", "")))
    Win_SetText("UI.seculock.text", (string.gsub(text or "", "/C%d%d", "")))
    Win_SetText(SECU_EDIT, "")
    Win_SetText(SECU_CONF, "")
    Win_ShowWidget(SECU_CONF, setup)
    Win_ShowWidget("UI.seculock.confcap", setup)
    secuTarget = SECU_EDIT
    OnShift(0)
    if show ~= 0 then Win_ShowWidget("UI.seculock", true) else Win_ShowWidget("UI.seculock", false) end
    if show ~= 0 then Win_SetFocus(SECU_EDIT) end
end

-- UI events 183 to 185: the password was right.
function UiSecuLockVerified()
    SecuClose()
end

-- The security card's dialog (UI events 205 and 206): the server names cells
-- of the player's card by their coordinates and the player types what the
-- card shows there. 205 proves the card for a held request, 206 for a change
-- of the lock's level (to the level the lock has). A second argument of 0
-- closes it. Cancel gives up as the password dialog's does, so the held
-- request waits again and the recording takes input again.
local SECU_CARD_EDIT = "UI.secucard.answer"
local secuCardEvent = 205

local function SecuCardClose()
    Win_SetText(SECU_CARD_EDIT, "")
    Win_ShowWidget("UI.secucard", false)
end

function UiSecuCardOk()
    local answer = UiText(SECU_CARD_EDIT)
    if secuCardEvent == 206 then
        -- The level the player asked to change to (the lock's own when none was).
        ResetSecuCardData(SecuCardLevelWanted or GetSecuInfo().level, answer)
        SecuCardLevelWanted = nil
    else
        SendSecuCardData(answer)
    end
    SecuCardClose()
end

local secuCard = UiPanel(352, 280, 320, 170, "密保卡", {
    text = {
        type = "LABEL", rect = { 16, 36, 288, 20 }, caption = "请输入密保卡上以下坐标的数字：", textsize = 12,
        textstyle = 4, drawcolor = { 247, 245, 245, 255 },
    },
    coords = {
        type = "LABEL", rect = { 16, 58, 288, 20 }, textsize = 16, textstyle = 4, drawcolor = { 254, 217, 0, 255 },
    },
    answer = UiSecretEdit(16, 86, 288, 63, function() UiSecuCardOk() end),
    ok = UiButton(48, 126, "确定", function() UiSecuCardOk() end),
    cancel = UiButton(176, 126, "取消", function()
        VerifySecuLock(0, 0, SECU_CARD_EDIT)
        SecuCardClose()
    end),
})
secuCard.visible = 0
secuCard.initlayer = 20000
UI.children.secucard = secuCard

function UiSecuCard(event, kind, ok, count, coords)
    if ok == 0 then
        SecuCardClose()
        return
    end
    secuCardEvent = event
    Win_SetText("UI.secucard.coords", coords or "")
    Win_SetText(SECU_CARD_EDIT, "")
    UiShowOnTop("UI.secucard", true)
    Win_SetFocus(SECU_CARD_EDIT)
end

-- The code box of a verification dialog at y, taking maxchar characters;
-- Enter sends it.
local function CodeEdit(y, maxchar, onEnter)
    return {
        type = "EDIT", rect = { 16, y, 288, 24 }, captionrect = { 4, 0, 280, 24 }, textsize = 12, textstyle = 4,
        editmethod = 15, maxchar = maxchar, drawflag = 3, bkcolor = { 8, 16, 28, 255 },
        edgecolor = { 143, 166, 208, 255 }, drawcolor = { 255, 255, 255, 255 },
        OnEnter = onEnter,
    }
end

-- The sign-on verifier's code dialog (UI event 223 on the log-in page): the
-- verifier's picture (custom kind 52, drawn centred) above the box for
-- what it shows. Solid: the log-in page does not show through the picture.
UI.children.verifycode = UiSolidPanel(352, 240, 320, 210, "验证码", {
    text = {
        type = "LABEL", rect = { 16, 36, 288, 20 }, caption = "请输入图片中的验证码：", textsize = 12, textstyle = 4,
        drawcolor = { 247, 245, 245, 255 },
    },
    picture = {
        type = "WIDGET", rect = { 16, 60, 288, 56 }, style = 0x2000000, custombuffer = 52, drawflag = 3,
        bkcolor = { 8, 16, 28, 255 }, edgecolor = { 70, 80, 110, 255 },
    },
    code = CodeEdit(124, 63, function() UiVerifyCodeOk() end),
    ok = UiButton(112, 164, "确定", function() UiVerifyCodeOk() end),
})
UI.children.verifycode.visible = 0
UI.children.verifycode.initlayer = 20000

function UiVerifyCodeOk()
    local code = UiText("UI.verifycode.code")
    Win_SetText("UI.verifycode.code", "")
    Win_ShowWidget("UI.verifycode", false)
    YxAuthReturn(code)
end

-- The zone's verification picture during the zone log-in (query type 0: the
-- game shows the box while the picture is there, custom kind 21 draws it);
-- the typed code goes back to the zone.
UI.children.zonecode = UiPanel(352, 100, 320, 190, "验证码", {
    picture = { type = "WIDGET", rect = { 16, 36, 288, 56 }, style = 0x2000000, custombuffer = 21 },
    code = CodeEdit(106, 127, function() UiZoneCodeOk() end),
    ok = UiButton(112, 146, "确定", function() UiZoneCodeOk() end),
})
UI.children.zonecode.visible = 0
UI.children.zonecode.initlayer = 20000
UI.children.zonecode.querytype = 0
UI.children.zonecode.OnSelfShow = function() Win_SetFocus("UI.zonecode.code") end

function UiZoneCodeOk()
    local code = UiText("UI.zonecode.code")
    Win_SetText("UI.zonecode.code", "")
    LoginAuthZone(code)
end

function UiVerifyImage()
    UiShowOnTop("UI.verifycode", true)
    Win_SetFocus("UI.verifycode.code")
end
