-- The item-use panels of the world page, loaded after gameui.lua: the
-- auto-supply settings (two HP and two SP potions with their thresholds,
-- kept in the role's settings) and the NPC-call list that an NPC-calling
-- item opens (UI event 199), whose rows the game draws (list kind 169).
local page = "UI.gameui"
local screen = UI.children.gameui
local children = screen.children

local Keep = UiKeep
local Label = UiLabel
local Button = UiSmallButton

local function Path(name) return page .. "." .. name end
local function Plain(text) return (string.gsub(text or "", "/C%d%d", "")) end

-- ---- auto-supply ----
-- Each choice: its game variable, the candidate list kind, the threshold
-- variable and its list kind.
local choices = {
    { "hp1", "hpitem1", 1, "hppercent1", 3, "生命药 1" },
    { "hp2", "hpitem2", 2, "hppercent2", 4, "生命药 2" },
    { "sp1", "spitem1", 5, "sppercent1", 7, "法力药 1" },
    { "sp2", "spitem2", 6, "sppercent2", 8, "法力药 2" },
}

-- The texts of a GetAutoItemListItem list, colour codes left out.
local function ListTexts(kind, current)
    local rows, n = GetAutoItemListItem(kind, current)
    local out = {}
    for i = 1, n or 0 do out[i] = Plain(rows[i]) end
    return out
end

local supplyKids = {
    state = Label(16, 40, 200, 18),
    toggle = Button(220, 38, 72, "开关", function()
        SetGameVar("autosupplyvalue", GetGameVar("autosupplyvalue") ~= 0 and 0 or 1)
        AutoSupplyRefresh()
    end),
}
for i, c in ipairs(choices) do
    local y = 40 + i * 30
    supplyKids[c[1] .. "_t"] = Label(16, y + 2, 64, 18)
    supplyKids[c[1] .. "_t"].caption = c[6]
    supplyKids[c[1]] = Label(84, y + 2, 90, 18)
    supplyKids[c[1] .. "_p"] = Label(178, y + 2, 40, 18)
    -- The next candidate after the chosen one (the first when none is).
    supplyKids[c[1] .. "_item"] = Button(222, y, 34, "换", function()
        local names = ListTexts(c[3])
        local now, pick = GetGameVar(c[2]), names[1]
        for k = 1, #names do
            if names[k] == now then pick = names[k + 1] or names[1] end
        end
        if pick then SetGameVar(c[2], pick) end
        LoadAutoItemAccount()
        AutoSupplyRefresh()
    end)
    -- The first threshold other than the chosen one.
    supplyKids[c[1] .. "_pct"] = Button(260, y, 34, "%", function()
        local others = ListTexts(c[5], tostring(GetGameVar(c[4])))
        if others[1] then SetGameVar(c[4], others[1]) end
        LoadAutoItemAccount()
        AutoSupplyRefresh()
    end)
end
children.autosupply = UiHiddenPanel(page, "autosupply", 360, 160, 310, 230, "自动补给", supplyKids)

-- The panel's texts from the stored choices.
function AutoSupplyRefresh()
    Win_SetText(Path("autosupply.state"), GetGameVar("autosupplyvalue") ~= 0 and "自动补给：开" or "自动补给：关")
    for _, c in ipairs(choices) do
        local item = GetGameVar(c[2])
        Win_SetText(Path("autosupply." .. c[1]), (item == nil or item == "" or item == 0) and "无" or tostring(item))
        Win_SetText(Path("autosupply." .. c[1] .. "_p"), tostring(GetGameVar(c[4])) .. "%")
    end
end
children.autosupply.OnSelfShow = function() AutoSupplyRefresh() end

-- ---- transport list and NPC call ----
-- A box of rows the game draws (list kind `kind`), each row with a button
-- (`prefix` and the row) that hands the row to `act`. Returns the function
-- that shows the box with that many rows (none hides it).
local kPickRows = 6
local function RowPicker(name, title, kind, prefix, caption, act)
    local kids = {
        rows = {
            type = "LISTBOX", rect = { 12, 36, 170, kPickRows * 20 }, extendstyle = 0x12, itemheight = 20,
            itemnum = 0, textsize = 12, dragtype = kind, drawflag = 3, bkcolor = { 16, 20, 32, 255 },
            edgecolor = { 70, 80, 110, 255 },
        },
    }
    for i = 0, kPickRows - 1 do
        local press = function() act(i) end
        local b = Button(188, 36 + i * 20, 48, caption, press)
        b.rect[4] = 20
        kids[prefix .. i] = b
    end
    children[name] = UiHiddenPanel(page, name, 380, 200, 250, 200, title, kids)
    return function(count)
        Win_SetValue(Path(name .. ".rows"), count, 32)
        for i = 0, kPickRows - 1 do Win_ShowWidget(Path(name .. "." .. prefix .. i), i < count) end
        UiShowOnTop(Path(name), count > 0)
    end
end

-- A transport scroll's destinations (list kind 170): a destination closed
-- to the scroll sends nothing, so the list stays until the player closes it.
local ShowPlaces = RowPicker("tranlist", "传送", 170, "go", "前往", function(i) SendTranPkg(i) end)
screen.OnTransportUse = function(...)
    Keep("OnTransportUse", ...)
    local _, count = ...
    ShowPlaces(tonumber(count) or 0)
end

-- The NPCs a calling order may call (list kind 169); a call closes the box.
local ShowCalls = RowPicker("callnpc", "召唤", 169, "call", "召唤", function(i)
    SendCallNpcPkg(i)
    Win_ShowWidget(Path("callnpc"), false)
end)
screen.OnCallNpcUse = function(...)
    Keep("OnCallNpcUse", ...)
    ShowCalls(tonumber((...)) or 0)
end

-- ---- the letter (UI event 197) ----
-- A letter item used (incoming 0) asks for the text it carries: 发送 hands
-- it to the item's use. A letter received (incoming 1) shows its text.
local letterKids = {
    body = {
        type = "MULTIEDIT", rect = { 12, 36, 276, 110 }, captionrect = { 4, 4, 268, 102 }, textsize = 12, textstyle = 4,
        maxchar = 255, returnflag = 1, rowspace = 2, drawflag = 3, bkcolor = { 8, 16, 28, 255 },
        edgecolor = { 143, 166, 208, 255 }, drawcolor = { 255, 255, 255, 255 },
    },
    read = UiRichText(12, 36, 276, 110),
}
letterKids.send = Button(12, 156, 64, "发送", function()
    local text = UiText(Path("letter.body"))
    if text == "" then return end
    SendTranInfoPkg(text)
    Win_ShowWidget(Path("letter"), false)
end)
children.letter = UiHiddenPanel(page, "letter", 362, 220, 300, 190, "飞鸽传书", letterKids)
children.letter.bkcolor = { 24, 32, 48, 255 }
screen.OnLetterUse = function(...)
    Keep("OnLetterUse", ...)
    local incoming, kind, text = ...
    local reading = tonumber(incoming) == 1
    Win_ShowWidget(Path("letter.body"), not reading)
    Win_ShowWidget(Path("letter.send"), not reading)
    Win_ShowWidget(Path("letter.read"), reading)
    if reading then
        UiSetRichText(Path("letter.read"), text)
    else
        Win_SetText(Path("letter.body"), "")
    end
    UiShowOnTop(Path("letter"), true)
    if not reading then Win_SetFocus(Path("letter.body")) end
end
