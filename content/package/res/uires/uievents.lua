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
    -- A character was deleted on the server: its name.
    { 114, "OnRoleDeleted", "name" },
    -- The pet butler's service time started (1) or ran out (0).
    { 200, "OnPetButlerTimer", "running" },
    -- The outfit change's service time started (1) or ran out (0).
    { 214, "OnOutfitTimer", "running" },
    -- The property lock. A UI operation that waited for the password goes
    -- on (op 9).
    { 87, "OnSecuLockContinue", "op" },
    -- The lock's dialog: show 1; mode 0 set a lock, 1 the card, 2 enter the
    -- password, 3 the card's level; kind, and the dialog's title and text.
    { 98, "OnSecuLockDialog", "show, mode, kind, title, text" },
    -- The lock's level windows (which: 1 or 2).
    { 176, "OnSecuLevelWindow", "which" },
    { 177, "OnSecuLevelWindowAlt", "which" },
    -- The password was verified: the lock's dialogs close.
    { 183, "OnSecuLockVerified", "text" },
    { 184, "OnSecuLockVerifiedAlt", "text" },
    { 185, "OnSecuLockVerifiedValue", "value" },
    -- A security-card challenge or result: show, success, the number of
    -- coordinate characters and the coordinates.
    { 205, "OnSecuCard", "show, ok, count, coords" },
    { 206, "OnSecuCardLevel", "show, ok, count, coords" },
    -- Entering the world waits for the security card.
    { 207, "OnSecuEnterHeld", "flag" },
    -- The sign-on verifier's picture arrived: the code dialog opens.
    { 223, "OnVerifyImage", "" },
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
