-- The interface's entry script: where the configuration and the root table
-- live, the root's name, the mouse cursors and the pages that load on first
-- use. The event-name list (AllScript) comes from uievents.lua, the pages'
-- shared handlers from common.lua.
UI_CONFIG_FILE = "res/uires/uievents.lua"
UI_ROOT_FILE = "res/uires/common.lua"
UI_ROOT_NAME = "UI"

UI = {
    -- The first cursor is the one shown at start; buttons ask for "Click",
    -- edit boxes for "EditCursor", links for "LinkCursor", the edges that
    -- resize for "Horizon" (left, right) and "Vertical" (top, bottom); an
    -- item in hand shows "DragCursor". Over the world the game names the
    -- cursor by what lies under it: a target to attack by its level against
    -- the player's (the "Pre" arrows while a skill is held ready, their
    -- second frame while the button is down), a drop, someone to talk to,
    -- fishing water, a mine, a cell nobody may enter, the broom while
    -- cleaning. Each hot spot is the point of its picture.
    AllCursor = {
        { name = "Normal", path = "res/uires/cursor/normal.gsa", hotspot = { 1, 1 } },
        { name = "Click", path = "res/uires/cursor/click.gsa", hotspot = { 1, 1 } },
        { name = "EditCursor", path = "res/uires/cursor/edit.gsa", hotspot = { 8, 12 } },
        { name = "LinkCursor", path = "res/uires/cursor/LinkCursor.gsa", hotspot = { 7, 1 } },
        { name = "Horizon", path = "res/uires/cursor/Horizon.gsa", hotspot = { 12, 8 } },
        { name = "Vertical", path = "res/uires/cursor/Vertical.gsa", hotspot = { 8, 12 } },
        { name = "DragCursor", path = "res/uires/cursor/DragCursor.gsa", hotspot = { 1, 1 } },
        { name = "AttackH", path = "res/uires/cursor/AttackH.gsa", hotspot = { 1, 1 } },
        { name = "AttackM", path = "res/uires/cursor/AttackM.gsa", hotspot = { 1, 1 } },
        { name = "AttackL", path = "res/uires/cursor/AttackL.gsa", hotspot = { 1, 1 } },
        { name = "PreAttackH", path = "res/uires/cursor/PreAttackH.gsa", hotspot = { 2, 2 }, holdframe = 1 },
        { name = "PreAttackM", path = "res/uires/cursor/PreAttackM.gsa", hotspot = { 2, 2 }, holdframe = 1 },
        { name = "PreAttackL", path = "res/uires/cursor/PreAttackL.gsa", hotspot = { 2, 2 }, holdframe = 1 },
        { name = "Fetch", path = "res/uires/cursor/Fetch.gsa", hotspot = { 1, 1 } },
        { name = "Chat", path = "res/uires/cursor/Chat.gsa", hotspot = { 1, 1 } },
        { name = "Fish", path = "res/uires/cursor/Fish.gsa", hotspot = { 4, 11 } },
        { name = "Mine", path = "res/uires/cursor/Mine.gsa", hotspot = { 1, 7 } },
        { name = "Forbid", path = "res/uires/cursor/Forbid.gsa", hotspot = { 12, 12 } },
        { name = "Clean", path = "res/uires/cursor/Clean.gsa", hotspot = { 3, 28 } },
    },
    -- Each page is read from its own script when it is first shown.
    AllScreen = {
        { id = "titleui", path = { "res/uires/titleui.lua" } },
        { id = "treaty", path = { "res/uires/treaty.lua" } },
        { id = "entry", path = { "res/uires/entry.lua" } },
        { id = "zonesel", path = { "res/uires/zonesel.lua" } },
        { id = "actorsel", path = { "res/uires/actorsel.lua" } },
        { id = "gameui", path = { "res/uires/gameui.lua", "res/uires/gameui_team.lua", "res/uires/gameui_pages.lua",
                                     "res/uires/gameui_equip.lua", "res/uires/gameui_souls.lua", "res/uires/gameui_family.lua",
                                     "res/uires/gameui_console.lua", "res/uires/gameui_account.lua", "res/uires/gameui_rows.lua",
                                     "res/uires/gameui_tips.lua",
                                     "res/uires/gameui_marriage.lua", "res/uires/gameui_events.lua",
                                     "res/uires/gameui_looks.lua", "res/uires/gameui_famwar.lua", "res/uires/gameui_arena.lua",
                                     "res/uires/gameui_pets.lua", "res/uires/gameui_status.lua",
                                     "res/uires/gameui_mall.lua", "res/uires/gameui_media.lua",
                                     "res/uires/gameui_itemuse.lua", "res/uires/gameui_pk.lua",
                                     "res/uires/gameui_small.lua", "res/uires/gameui_exchange.lua" } },
    },
    -- The game's message boxes (quit question, log-in answers ...) open here,
    -- above whichever page is shown (a shown page sits 10000 layers up); the
    -- box centres itself on the screen.
    msgboxwidget = "UI.SysMsgbox",
    children = {
        SysMsgbox = {
            type = "MESSAGEBOX", rect = { 352, 309, 320, 150 }, visible = 0, initlayer = 30000,
            drawflag = 3, bkcolor = { 24, 32, 48, 255 }, edgecolor = { 225, 200, 155, 255 },
            caption = "Message", captionrect = { 0, 6, 320, 18 }, textsize = 12,
            drawcolor = { 254, 217, 0, 255 },
            children = {
                text = {
                    type = "LABEL", rect = { 16, 30, 288, 70 }, textsize = 12, textstyle = 5,
                    drawcolor = { 247, 245, 245, 255 },
                },
                affirmbtn = {
                    type = "BUTTON", rect = { 52, 110, 96, 28 }, defaultok = 1, caption = "确定", textsize = 12,
                    bkimage = "res/uires/common/button.gsa", drawcolor = { 255, 255, 255, 255 },
                },
                cancel = {
                    type = "BUTTON", rect = { 172, 110, 96, 28 }, defaultcancel = 1, caption = "取消", textsize = 12,
                    bkimage = "res/uires/common/button.gsa", drawcolor = { 255, 255, 255, 255 },
                },
            },
            -- A box asking for a restart has its confirm button hidden once
            -- shown; it is offered again after 10 seconds. Every box starts
            -- with the button. UiMessageBoxShows counts the boxes shown, so
            -- a box that comes up right after another is told apart.
            OnSelfShow = function()
                UiMessageBoxShows = (UiMessageBoxShows or 0) + 1
                UiShowMessageText()
                Win_ShowWidget("UI.SysMsgbox.affirmbtn", true)
                Win_SetValue("UI.SysMsgbox", 10, 46)
            end,
            OnTimer = function() Win_ShowWidget("UI.SysMsgbox.affirmbtn", true) end,
            OnOk = function() MsgBoxReturn(1) end,
            OnCancel = function() MsgBoxReturn(0) end,
        },
    },
}
