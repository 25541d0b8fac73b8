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

local kSubButtons = 7 -- sub-menu buttons in the row under the tabs

-- A good's price as the player pays it: the cut price, marked, where the
-- good is on discount.
local function PriceText(info)
    if info == nil or info.ID == 0 then return "" end
    if info.IsCut ~= 0 then return "折" .. info.CutPrice end
    return tostring(info.Price)
end

-- Shows a page of the chosen tab and sub-menu with the sub-menu names.
function MallShowPage(tab, sub, pg)
    if LoadShopPage == nil then return end -- no mall in this client
    mall.tab, mall.sub, mall.page = tab, sub, pg
    SetRackIndex(0, tab)
    ClearRack()
    LoadShopPage(tab, sub, pg)
    local names, n = GetSubMenu(tab)
    for i = 1, kSubButtons do
        local path = page .. ".mall.sub" .. i
        Win_ShowWidget(path, i <= n)
        if i <= n then
            Win_SetText(path, names[i])
            Win_SetCheck(path, i - 1 == sub)
        end
    end
    for i = 0, 11 do Set("mall.p" .. i, PriceText(GetRackItemInfo(tab, sub, pg, i))) end
    Set("mall.pages", (pg + 1) .. "/" .. math.max(1, GetPageNum(tab, sub)))
    MallShowHot()
    MallShowCart()
end

-- The hot good the player chose: its name and price.
function MallShowHot()
    local text = mall.hot and GetHotGoodsInfo(mall.hot) or ""
    local name, price = string.match(text, "^(.-)\n(.*)$")
    Set("mall.hotname", name or text)
    Set("mall.hotprice", price or "")
end

-- The cart's total and count, the player's own jade, and the entry the
-- player chose with its name and price.
function MallShowCart()
    if GetShopCarItemNum == nil then return end
    local n = GetShopCarItemNum()
    Set("mall.total", "合计: " .. GetTotalJude() .. " 彩玉  (" .. n .. "/10)")
    Set("mall.jude", "我的彩玉: " .. GetMyJude())
    if mall.cart and mall.cart >= n then mall.cart = nil end
    local info = mall.cart and GetShopBuyItemInfo(mall.cart)
    if info and info.ID ~= 0 then
        Set("mall.cartname", "第" .. (mall.cart + 1) .. "件: " .. info.Name)
        Set("mall.cartprice", "价格 " .. PriceText(info) .. " 彩玉")
    else
        Set("mall.cartname", "")
        Set("mall.cartprice", "")
    end
end

local kids = {
    pages = Label(10, 202, 60, 18),
    hotlabel = Label(10, 226, 80, 18),
    hotname = Label(290, 230, 126, 18),
    hotprice = Label(290, 250, 126, 18, { 254, 217, 0, 255 }),
    cartlabel = Label(10, 290, 80, 18),
    cartname = Label(214, 310, 200, 18),
    cartprice = Label(214, 330, 200, 18, { 254, 217, 0, 255 }),
    total = Label(10, 394, 300, 18, { 254, 217, 0, 255 }),
    jude = Label(10, 420, 150, 18),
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
-- Each sub-menu of the tab a button, the chosen one marked.
for i = 1, kSubButtons do
    kids["sub" .. i] = UiSwitch(page .. ".mall.sub" .. i, 10 + (i - 1) * 58, 60, 56, 20, "", function()
        MallShowPage(mall.tab, i - 1, 0)
    end)
    kids["sub" .. i].visible = 0
end
-- A right click puts a good into the cart; a click while trying on shows
-- the good in the try-on box. Its price is under it.
for i = 0, 11 do
    local x, y = 10 + (i % 6) * 40, 84 + math.floor(i / 6) * 56
    local g = Slot(x, y, 33, i)
    kids["p" .. i] = Label(x - 2, y + 37, 40, 16, { 254, 217, 0, 255 })
    kids["p" .. i].textstyle = 5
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
        MallShowHot()
        if GetRackPreviewStatus() == 1 then RackPreviewItem(GetRackItemInfo(-1, 0, 0, i).ID) end
    end
end
kids.buyhot = Button(214, 254, 70, "立即购买", function()
    if mall.hot then BuyOneHotGoods(mall.hot) end
end)
-- The cart's entries (a click on one takes it up, as any item): < and >
-- step through them, the chosen one's name and price show, and 移除 takes
-- that one entry out.
for i = 0, 9 do kids["c" .. i] = Slot(10 + (i % 5) * 40, 310 + math.floor(i / 5) * 40, 34, i) end
local function StepCart(step)
    local n = GetShopCarItemNum()
    if n == 0 then return end
    mall.cart = ((mall.cart or (step > 0 and -1 or n)) + step) % n
    MallShowCart()
end
kids.cartprev = Button(214, 352, 24, "<", function() StepCart(-1) end)
kids.cartnext = Button(242, 352, 24, ">", function() StepCart(1) end)
kids.remove = Button(270, 352, 60, "移除", function()
    local chosen = mall.cart
    mall.cart = nil -- the entry goes: nothing is chosen after it
    if chosen then CancelShopCarItem(chosen) end
end)
kids.charge = Button(164, 417, 50, "充值", function() ChargeZelPoint(0) end)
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
    UiShowOnTop(page .. ".mall", true)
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
    UiShowOnTop(page .. ".mall", true)
    MallShowPage(tonumber(tab) or 0, math.max(0, tonumber(menu) or 0), 0)
end

-- The cart (7) and the items (1, which carry the player's jade).
UiAfterEvent(screen, "OnPlayerPanels", function(what)
    local which = tonumber(what)
    if which == 7 or which == 1 then MallShowCart() end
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
-- The switch starts from the player's fashion flag each time the window
-- shows (1: the fashion shows, so the normal clothes are off).
children.timelimiteddlg.OnSelfShow = function()
    if GetFashionShowFlag then Win_SetCheck(page .. ".timelimiteddlg.shownormal", GetFashionShowFlag() ~= 1) end
end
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
