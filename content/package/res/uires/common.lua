-- Handlers the pages share.

UI.AllScript = UiEventNames()

-- The message box shows the game's text (property 76) in its label.
function UiShowMessageText()
    Win_SetText("UI.msgbox.text", Win_GetText("UI.msgbox", 76))
end

-- Looks a widget's text up, "" when the widget does not exist.
function UiText(path)
    if Win_IsExist(path) then return Win_GetText(path) end
    return ""
end

-- A page button in the common look: a frame picture with four states.
function UiButton(x, y, caption, onClick)
    return {
        type = "BUTTON", rect = { x, y, 96, 28 }, caption = caption, textsize = 12,
        bkimage = "res/uires/common/button.gsa", drawcolor = { 255, 255, 255, 255 },
        OnClick = onClick,
    }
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
