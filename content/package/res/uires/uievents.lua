-- The numbered events the client fires on the current screen. Each row is
-- the event index, the name of the screen's handler function and the
-- arguments the handler receives, in order. The root's event-name list
-- (AllScript) is built from this table, and the client's code uses the
-- names generated from it, so an index missing here cannot be fired.
-- Indexes below 45 are the widgets' own events; the list runs to 317.
UIEVENTS_FIRST = 45
UIEVENTS_LAST = 317
UIEVENTS = {
    -- A player panel has to be refreshed. what: 0 attributes or state (also
    -- every 5 seconds), 1 the bags, 2 the exchange basket, 3 and 4 item
    -- updates, 5 the world was entered, 7 the shopping cart; value: a count
    -- where the kind has one.
    { 45, "OnPlayerPanels", "what, value" },
    -- A chat line for the chat windows: its channel, the window it goes to,
    -- the line, its sender label and the whole line as shown.
    { 47, "OnChatLine", "channel, window, line, label, full" },
    -- The game asks the page a question (id 15: is a chat window open for
    -- this name?); a non-zero answer means yes.
    { 49, "OnGlobalQuery", "id, text" },
    -- The messenger queue holds count messages (0 when emptied).
    { 66, "OnMessengerQueue", "count" },
    -- The hint queue holds count messages.
    { 78, "OnHintQueue", "count" },
    -- The other chat messages waiting: count.
    { 79, "OnChatQueue", "count" },
    -- A map-sign panel changes: n names the panel (1 and 2 the two signs'
    -- marks, 3 and 4 their entries), shown is 1 to show it and 0 to hide it.
    { 103, "OnMapSignChange", "n, shown" },
    -- A character was deleted on the server: its name.
    { 114, "OnRoleDeleted", "name" },
    -- The pet butler's service time started (1) or ran out (0).
    { 200, "OnPetButlerTimer", "running" },
    -- The account's old characters arrived (or one was renamed): how many.
    { 210, "OnOldCharList", "count" },
    -- A notice of the old-character service.
    { 211, "OnOldCharNotice", "text" },
    -- A rename of an old character was answered.
    { 213, "OnOldCharRenamed", "" },
    -- The outfit change's service time started (1) or ran out (0).
    { 214, "OnOutfitTimer", "running" },
    -- The server asks the player to register with their real name; the page
    -- opens with GotoRealNameAuth.
    { 259, "OnRealNameNotice", "" },
    -- The main player's big-avatar costume look is shown (1) or not (0).
    { 264, "OnBigAvatar", "shown" },
}

-- The handler name of every index from UIEVENTS_FIRST to UIEVENTS_LAST;
-- an index nobody fires gets a placeholder name.
function UiEventNames()
    local names, byIndex = {}, {}
    for _, e in ipairs(UIEVENTS) do byIndex[e[1]] = e[2] end
    for i = UIEVENTS_FIRST, UIEVENTS_LAST do
        names[#names + 1] = byIndex[i] or ("OnEvent" .. i)
    end
    return names
end
