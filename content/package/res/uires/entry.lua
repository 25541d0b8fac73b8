-- The log-in page: account and password. The password box keeps its text
-- enciphered and shows asterisks; the log-in takes its digest and empties it.
local account = "UI.entry.btnpanel.accedit"
local password = "UI.entry.btnpanel.pwdedit"

local function DoLogin()
    Login(UiText(account), password)
end

local function EditBox(y, method, tab)
    return {
        type = "EDIT", rect = { 120, y, 176, 22 }, captionrect = { 4, 0, 168, 22 }, textsize = 12, textstyle = 4,
        editmethod = method,
        maxchar = 31, tabstop = tab, drawflag = 3, bkcolor = { 8, 16, 28, 255 },
        edgecolor = { 143, 166, 208, 255 }, drawcolor = { 255, 255, 255, 255 },
    }
end

local accedit = EditBox(52, 15, 1)
accedit.OnEnter = function() Win_SetFocus(password) end
local pwdedit = EditBox(88, 0x2F, 2)
pwdedit.OnEnter = function() DoLogin() end

UI.children.entry = {
    type = "SCREEN", rect = { 0, 0, 1024, 768 }, drawflag = 2, bkcolor = { 10, 30, 60, 255 },
    -- Ctrl+V, Ctrl+C and Ctrl+X in the edit holding the keyboard.
    accel = UiClipboardKeys(),
    children = {
        btnpanel = UiPanel(352, 264, 320, 180, "登录", {
            acclabel = {
                type = "LABEL", rect = { 24, 52, 88, 22 }, caption = "帐号", textsize = 12, textstyle = 6,
                drawcolor = { 225, 200, 155, 255 },
            },
            pwdlabel = {
                type = "LABEL", rect = { 24, 88, 88, 22 }, caption = "密码", textsize = 12, textstyle = 6,
                drawcolor = { 225, 200, 155, 255 },
            },
            accedit = accedit,
            pwdedit = pwdedit,
            login = UiButton(48, 132, "登录", DoLogin),
            quit = UiButton(176, 132, "退出", function() QueryQuit() end),
        }),
    },
    OnInit = function()
        Win_SetText(account, GetLastUserName())
        Win_SetFocus(account)
    end,
    -- The sign-on verifier wants the code of its picture.
    OnVerifyImage = function() UiVerifyImage() end,
}
