-- The title page: the game's emblem, what is new in this version, and the
-- way on to the agreement or the log-in page. The story and the credits are
-- drawn by the game over the whole page: the story scrolls up once a run and
-- its background fades; the credits end on the log-in page.

-- Shows the story or the credits (or, with nil, the page again).
local function TitleShow(which)
    for _, name in ipairs({ "story", "credits" }) do Win_ShowWidget("UI.titleui." .. name, name == which) end
    Win_ShowWidget("UI.titleui.showcase", which == "credits")
    Win_ShowWidget("UI.titleui.back", which ~= nil)
end

-- The story has no ground of its own: once its background has faded the
-- page shows through. The credits roll on black.
local function FullPage(kind, black)
    return {
        type = "WIDGET", rect = { 0, 0, 1024, 768 }, style = 0x2000000, custombuffer = kind, drawflag = black and 2 or 0,
        bkcolor = { 0, 0, 0, 255 }, visible = 0, initlayer = 10000,
    }
end

-- Beside the rolling credits the game shows its dressed figures in turn,
-- a new one every ten seconds from the credits' start.
local showcase = {
    type = "WIDGET", rect = { 792, 180, 200, 400 }, style = 0x2000000, custombuffer = 31, visible = 0, initlayer = 10001,
}

local back = UiButton(904, 720, "返回", function() TitleShow(nil) end)
back.visible = 0
back.initlayer = 20000

UI.children.titleui = {
    type = "SCREEN", rect = { 0, 0, 1024, 768 }, drawflag = 2, bkcolor = { 10, 30, 60, 255 },
    children = {
        emblem = { type = "WIDGET", rect = { 272, 120, 480, 200 }, bkimage = "res/uires/title/emblem.gsa" },
        name = {
            type = "LABEL", rect = { 312, 330, 400, 32 }, caption = "YxStarwick", textsize = 24, textstyle = 5,
            drawcolor = { 254, 217, 0, 255 },
        },
        welcome = {
            type = "LABEL", rect = { 312, 366, 400, 24 }, caption = "欢迎来到YxStarwick", textsize = 16,
            textstyle = 5, drawcolor = { 247, 245, 245, 255 },
        },
        news = {
            type = "LABEL", rect = { 262, 560, 500, 120 }, textsize = 12, textstyle = 1,
            drawcolor = { 160, 235, 145, 255 },
        },
        start = UiButton(464, 440, "进入游戏", function() EndGameTitle() end),
        quit = UiButton(464, 480, "退出游戏", function() QueryQuit() end),
        storybutton = UiButton(344, 480, "故事", function() TitleShow("story") end),
        creditsbutton = UiButton(584, 480, "制作名单", function()
            CreditTextInit()
            TitleShow("credits")
        end),
        story = FullPage(11, false),
        credits = FullPage(32, true),
        showcase = showcase,
        back = back,
    },
    -- The page is shown while the game is still being built; what is new is
    -- asked for a moment later, once the account settings are there.
    OnInit = function()
        Win_SetValue("UI.titleui", 0.05, 46)
    end,
    OnTimer = function()
        Win_SetText("UI.titleui.news", GetAdvertiseInfo())
    end,
}
