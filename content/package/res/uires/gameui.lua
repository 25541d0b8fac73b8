-- The world page: bare for now, so the map and its actors show through. The
-- in-game panels (chat, player panels, bars) are added to it as they come.
UI.children.gameui = {
    type = "SCREEN", rect = { 0, 0, 1024, 768 }, drawflag = 0,
    children = {},
    -- The property lock asks for its password before protected requests.
    OnSecuLockDialog = function(show, mode, kind, title, text) UiSecuLockDialog(show, mode, kind, title, text) end,
    OnSecuLockVerified = function() UiSecuLockVerified() end,
}
