-- The zone page: the directory cluster, the network type, the worlds of that
-- type with their status, the zones of the chosen world with their load, the
-- line of the chosen world and zone with its measured network speed, the
-- suggestion and the connect. The lists come from the directory server; the
-- page is filled again whenever it is shown or a choice changes.
local page = "UI.zonesel.panel"
local kMaxClusters, kMaxWorlds, kMaxZones = 4, 8, 6
local kStatusWords = { "空闲", "正常", "繁忙", "爆满" }
local kNetTypes = { "电信", "网通" }

-- The world list the page shows: the chosen network type's.
local netType = 0

local function StatusWord(s)
    return kStatusWords[s] or ""
end

-- A row of a list: a flat button whose caption is filled in later.
local function Row(x, y, w, onClick)
    return {
        type = "BUTTON", rect = { x, y, w, 26 }, textsize = 12, textstyle = 4, captionrect = { 10, 0, w - 20, 26 },
        drawflag = 3, bkcolor = { 16, 26, 44, 255 }, edgecolor = { 82, 110, 150, 255 },
        drawcolor = { 247, 245, 245, 255 }, visible = 0, OnClick = onClick,
    }
end

-- The frame around the chosen row of a list: a frame, not a control, so a
-- click on the chosen row reaches the row beneath it.
local function Marker(w)
    return {
        type = "WIDGET", rect = { 0, 0, w + 4, 30 }, drawflag = 1, edgecolor = { 254, 217, 0, 255 }, visible = 0,
        enable = 0,
    }
end

local function Heading(x, y, text)
    return {
        type = "LABEL", rect = { x, y, 200, 20 }, caption = text, textsize = 12, textstyle = 4,
        drawcolor = { 225, 200, 155, 255 },
    }
end

local function MarkRow(marker, row)
    if row then
        local path = page .. "." .. row
        local x, y = Win_GetPos(path)
        Win_SetPos(page .. "." .. marker, x - 2, y - 2)
        Win_ShowWidget(page .. "." .. marker, true)
    else
        Win_ShowWidget(page .. "." .. marker, false)
    end
end

function ZoneselFill()
    -- Clusters.
    local clusters = GetNumCluster()
    for i = 1, kMaxClusters do
        local path = page .. ".cluster" .. i
        if i <= clusters then
            Win_SetText(path, GetClusterName(i - 1))
            Win_ShowWidget(path, true)
        else
            Win_ShowWidget(path, false)
        end
    end
    MarkRow("clustermark", clusters > 0 and ("cluster" .. (GetCurCluster() + 1)) or nil)
    -- Network type.
    MarkRow("netmark", "net" .. (netType + 1))
    -- Worlds of the network type, each with its status word.
    local worlds = GetNumServerByType(netType)
    local chosenName = GetWorldServer(GetCurWorldIndex())
    local chosenRow = nil
    for i = 1, kMaxWorlds do
        local path = page .. ".world" .. i
        if i <= worlds then
            local name, status = GetWorldServerByType(netType, i - 1)
            Win_SetText(path, name .. "    " .. StatusWord(status))
            Win_ShowWidget(path, true)
            if name == chosenName then chosenRow = "world" .. i end
        else
            Win_ShowWidget(path, false)
        end
    end
    MarkRow("worldmark", chosenRow)
    -- Zones of the chosen world, each with its load.
    local zones = chosenRow and GetNumZoneServer() or 0
    for i = 1, kMaxZones do
        local path = page .. ".zone" .. i
        if i <= zones then
            local busy = GetServerBusy(i)
            Win_SetText(path, GetZoneServer(i) .. "    " .. StatusWord(busy))
            Win_ShowWidget(path, true)
        else
            Win_ShowWidget(path, false)
        end
    end
    MarkRow("zonemark", zones > 0 and ("zone" .. GetCurZoneIndex()) or nil)
    -- The chosen world and zone: the game draws their line (names, PVP or
    -- PVE, the measured speed, the status) into the custom-drawn widget.
    Win_ShowWidget(page .. ".serverline", zones > 0)
    Win_ShowWidget(page .. ".chosen", zones == 0)
end

local function PickCluster(i)
    return function()
        SelectCluster(i - 1)
        ConnectDirServer()
        ZoneselFill()
    end
end

local function PickNet(t)
    return function()
        netType = t
        SelectIDCType(t)
        ZoneselFill()
    end
end

local function PickWorld(i)
    return function()
        SelectIDCType(netType)
        SelectWorldServer(i)
        SelectZoneServer(1)
        ZoneselFill()
    end
end

local function PickZone(i)
    return function()
        SelectZoneServer(i)
        ZoneselFill()
    end
end

local function Suggest()
    GetSuggestServer()
    ZoneselFill()
end

local function Connect()
    if GetNumZoneServer() > 0 then
        SetLoginConnIdx(GetSuggestZoneSvrConn())
        ConnectZoneServer()
    end
end

local children = {
    clusterhead = Heading(32, 46, "大区"),
    nethead = Heading(32, 110, "网络"),
    worldhead = Heading(32, 174, "服务器"),
    zonehead = Heading(424, 174, "线路"),
    clustermark = Marker(172),
    netmark = Marker(172),
    worldmark = Marker(344),
    zonemark = Marker(344),
    chosen = {
        type = "LABEL", rect = { 32, 452, 736, 22 }, caption = "请选择服务器", textsize = 12, textstyle = 4,
        drawcolor = { 254, 217, 0, 255 },
    },
    -- Custom-drawn (style bit 0x2000000) with buffer kind 20: the server line.
    serverline = { type = "WIDGET", rect = { 32, 452, 736, 22 }, style = 0x2000000, custombuffer = 20, visible = 0 },
    suggest = UiButton(184, 496, "推荐服务器", Suggest),
    refresh = UiButton(304, 496, "刷新列表", function() RefreshDirServers() end),
    connect = UiButton(424, 496, "连接", Connect),
    quit = UiButton(544, 496, "退出", function() QueryQuit() end),
}
for i = 1, kMaxClusters do
    children["cluster" .. i] = Row(32 + (i - 1) * 184, 70, 172, PickCluster(i))
end
for t = 0, 1 do
    local row = Row(32 + t * 184, 134, 172, PickNet(t))
    row.caption = kNetTypes[t + 1]
    row.visible = 1
    children["net" .. (t + 1)] = row
end
for i = 1, kMaxWorlds do
    children["world" .. i] = Row(32, 198 + (i - 1) * 30, 344, PickWorld(i))
end
for i = 1, kMaxZones do
    children["zone" .. i] = Row(424, 198 + (i - 1) * 30, 344, PickZone(i))
end

UI.children.zonesel = {
    type = "SCREEN", rect = { 0, 0, 1024, 768 }, drawflag = 2, bkcolor = { 10, 30, 60, 255 },
    children = {
        panel = UiPanel(112, 104, 800, 560, "选择服务器", children),
    },
    OnInit = function()
        -- Start on the network type of the world this account played last.
        netType = GetAccountIDCType()
        SelectIDCType(netType)
        ZoneselFill()
    end,
}
