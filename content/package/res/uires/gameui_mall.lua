-- The mall of the world page, loaded after gameui.lua: the eight tabs with
-- their sub-menus, a page of twelve goods (container 33), the hot goods (39),
-- the shopping cart (34) with its total, and the try-on box the game draws
-- (kind 41). The mall tells the game it is open through query 26. Beside it,
-- the time-limited fashion window: the player's own fashion slots (56) over
-- the list of another player's the server sends (57).
local page = "UI.gameui"
local screen = UI.children.gameui
local children = screen.children
local kCustomStyle = 33554432 -- 0x2000000: the game draws the picture
local kMallQuery = 26
local kTabs = { "首页", "实用", "材料", "娱乐", "活动", "技能", "打折", "其他" }

local Keep, Label, Slot, Button = UiKeep, UiLabel, UiItemSlot, UiFlatButton

local mall = { tab = 0, sub = 0, page = 0 }

local function Set(path, text) Win_SetText(page .. "." .. path, text or "") end

-- Shows a page of the chosen tab and sub-menu with the sub-menu names.
function MallShowPage(tab, sub, pg)
    if LoadShopPage == nil then return end -- no mall in this client
    mall.tab, mall.sub, mall.page = tab, sub, pg
    SetRackIndex(0, tab)
    ClearRack()
    LoadShopPage(tab, sub, pg)
    local names, n = GetSubMenu(tab)
    local line = ""
    for i = 1, n do
        line = line .. (i - 1 == sub and "[" .. names[i] .. "]" or names[i]) .. "  "
    end
    Set("mall.subs", line)
    Set("mall.pages", (pg + 1) .. "/" .. math.max(1, GetPageNum(tab, sub)))
    MallShowCart()
end

function MallShowCart()
    if GetShopCarItemNum == nil then return end
    Set("mall.total", "合计: " .. GetTotalJude() .. " 彩玉  (" .. GetShopCarItemNum() .. "/10)")
end

local kids = {
    subs = Label(10, 62, 400, 18, { 254, 217, 0, 255 }),
    pages = Label(10, 202, 60, 18),
    hotlabel = Label(10, 226, 80, 18),
    cartlabel = Label(10, 290, 80, 18),
    total = Label(10, 394, 300, 18, { 254, 217, 0, 255 }),
    preview = { type = "WIDGET", rect = { 420, 62, 180, 220 }, style = kCustomStyle, custombuffer = 41 },
}
kids.hotlabel.caption = "热卖商品"
kids.cartlabel.caption = "购物车"
for i, name in ipairs(kTabs) do
    kids["tab" .. i] = Button(10 + (i - 1) * 50, 34, 48, name, function()
        UpdateRackInfo()
        MallShowPage(i - 1, 0, 0)
    end)
end
-- A right click puts a good into the cart; a click while trying on shows
-- the good in the try-on box.
for i = 0, 11 do
    local g = Slot(10 + (i % 6) * 40, 84 + math.floor(i / 6) * 40, 33, i)
    g.OnRClick = function() AddGoodsToCar(1, i) end
    g.OnClick = function()
        if GetRackPreviewStatus() == 1 then RackPreviewItem(GetRackItemInfo(mall.tab, mall.sub, mall.page, i).ID) end
    end
    kids["g" .. i] = g
end
-- A click chooses a hot good (or tries it on); 立即购买 buys one of the
-- chosen good at once, past the cart.
for i = 0, 4 do
    kids["h" .. i] = Slot(10 + i * 40, 246, 39, i)
    kids["h" .. i].OnRClick = function() AddGoodsToCar(0, i) end
    kids["h" .. i].OnClick = function()
        mall.hot = i
        if GetRackPreviewStatus() == 1 then RackPreviewItem(GetRackItemInfo(-1, 0, 0, i).ID) end
    end
end
kids.buyhot = Button(214, 254, 70, "立即购买", function()
    if mall.hot then BuyOneHotGoods(mall.hot) end
end)
for i = 0, 9 do kids["c" .. i] = Slot(10 + (i % 5) * 40, 310 + math.floor(i / 5) * 40, 34, i) end
kids.prev = Button(80, 200, 40, "<", function() MallShowPage(mall.tab, mall.sub, math.max(0, mall.page - 1)) end)
kids.next = Button(124, 200, 40, ">", function()
    if mall.page + 1 < GetPageNum(mall.tab, mall.sub) then MallShowPage(mall.tab, mall.sub, mall.page + 1) end
end)
kids.tryon = Button(420, 290, 80, "试穿", function() RackPreview() end)
kids.buy = Button(320, 390, 60, "购买", function() RackBuy() end)
kids.clear = Button(384, 390, 60, "清空", function() RackBuyGoodsClear() end)
kids.close = Button(556, 446, 56, "关闭", function() Win_ShowWidget(page .. ".mall", false) end)

children.mall = UiPanel(200, 80, 620, 480, "商城", kids)
children.mall.bkcolor = { 24, 32, 48, 255 } -- opaque: the goods and the try-on show alone
children.mall.visible = 0
children.mall.OnSelfShow = function() SetGlobalQuery(kMallQuery, 1) end
children.mall.OnSelfHide = function()
    SetGlobalQuery(kMallQuery, 0)
    CancelRackPreviewStatus()
end

-- Opens the mall on its front page (the test agent and the menu use it).
function MallOpen()
    SetGlobalQuery(kMallQuery, 1)
    Win_ShowWidget(page .. ".mall", true)
    Win_BringToTop(page .. ".mall")
    UpdateRackInfo()
    return 1
end

screen.OnMallCatalogue = function(...)
    Keep("OnMallCatalogue", ...)
    MallShowPage(mall.tab, mall.sub, mall.page)
end

-- UI event 222: tab, sub-menu and a flag, three numbers.
screen.OnMallOpen = function(...)
    Keep("OnMallOpen", ...)
    local tab, menu = ...
    Win_ShowWidget(page .. ".mall", true)
    MallShowPage(tonumber(tab) or 0, math.max(0, tonumber(menu) or 0), 0)
end

UiAfterEvent(screen, "OnPlayerPanels", function(what)
    if tonumber(what) == 7 then MallShowCart() end
end)

-- ---- the time-limited fashion list ----
-- The switch is a check box: checked shows the normal clothes (flag 0); the
-- maps where fashion always shows clear it and disable it.
local function FashionSwitch()
    local b = Button(10, 128, 120, "显示普通时装", function()
        SetFashionShowFlag(Win_IsChecked(page .. ".timelimiteddlg.shownormal") and 0 or 1)
    end)
    b.type, b.checked = "CHECK", 1
    return b
end
local tl = {
    shownormal = FashionSwitch(),
    close = Button(226, 128, 56, "关闭", function() Win_ShowWidget(page .. ".timelimiteddlg", false) end),
}
-- The wear row: a time-limited fashion dropped from the bag on its slot
-- (普通时装, 耳环 ... 护符) asks before it is worn.
for i = 0, 6 do tl["w" .. i] = Slot(10 + i * 40, 36, 56, i) end
for i = 0, 6 do tl["s" .. i] = Slot(10 + i * 40, 80, 57, i) end
-- Another player's list, asked for by the name typed beside 查看.
tl.other = {
    type = "EDIT", rect = { 10, 160, 150, 20 }, textsize = 12, maxchar = 31, editmethod = 15, drawflag = 3,
    bkcolor = { 8, 12, 24, 255 }, edgecolor = { 110, 96, 70, 255 }, drawcolor = { 240, 240, 240, 255 },
}
tl.look = Button(166, 158, 56, "查看", function()
    local name = Win_GetText(page .. ".timelimiteddlg.other")
    if name ~= "" then ShowTimelimitedOther(name) end
end)
children.timelimiteddlg = UiPanel(300, 476, 292, 190, "限时时装", tl)
children.timelimiteddlg.visible = 0
-- The wear question (box 111) is asked on this window: yes wears the
-- fashion the player put on its slot.
children.timelimiteddlg.OnMsgBoxOk = function(id)
    if tonumber(id) == 111 then ConfirmWearTimelimited() end
end

screen.OnTimedItems = function(open, ...)
    Keep("OnTimedItems", open, ...)
    -- In front of what the player left open (the chat bar's fields lie
    -- across its lower rows).
    UiShowOnTop(page .. ".timelimiteddlg", tonumber(open) ~= 0)
end
