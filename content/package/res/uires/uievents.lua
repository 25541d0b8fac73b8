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
    -- A line for the chat output. channel: the line's channel (1 system);
    -- window: 1 or 0 by the sender's choice, -1 when the channel is masked;
    -- line: as a channel tab shows it; label: the channel label alone;
    -- full: as the combined window shows it.
    { 47, "OnChatLine", "channel, window, line, label, full" },
    -- The game asks the page a question: id 15 is "is a private-chat window
    -- open for this name" (text); the handler answers 1 or 0.
    { 49, "OnAskQuery", "id, text" },
    -- The messenger queue holds count messages (0 when emptied).
    { 66, "OnMessengerQueue", "count" },
    -- The hint queue holds count messages.
    { 78, "OnHintQueue", "count" },
    -- The other chat messages waiting: count.
    { 79, "OnChatQueue", "count" },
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
