-- The user agreement: the text of license.txt, to be agreed once.
UI.children.treaty = {
    type = "SCREEN", rect = { 0, 0, 1024, 768 }, drawflag = 2, bkcolor = { 10, 30, 60, 255 },
    children = {
        panel = UiPanel(192, 104, 640, 560, "用户协议", {
            frame = {
                type = "WIDGET", rect = { 24, 40, 592, 440 }, drawflag = 3,
                bkcolor = { 8, 16, 28, 255 }, edgecolor = { 82, 150, 252, 255 },
            },
            text = {
                type = "LABEL", rect = { 36, 50, 568, 420 }, textsize = 12, textstyle = 0, rowspace = 4,
                drawcolor = { 247, 245, 245, 255 },
            },
            agree = UiButton(200, 504, "同意", function() AgreeTreaty(true) end),
            decline = UiButton(344, 504, "不同意", function() AgreeTreaty(false) end),
        }),
    },
    OnInit = function()
        Win_SetText("UI.treaty.panel.text", GetTreatyInfo())
    end,
}
