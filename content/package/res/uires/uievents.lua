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
    -- The NPC dialogue panel opened (1) or closed (0).
    { 46, "OnNpcDialog", "open" },
    -- A chat line for the chat windows: its channel, the window it goes to,
    -- the line, its sender label and the whole line as shown.
    { 47, "OnChatLine", "channel, window, line, label, full" },
    -- Kept for its game event; nothing raises it.
    { 48, "OnEvent48Row", "" },
    -- The game asks the page a question (id 15: is a chat window open for
    -- this name?); a non-zero answer means yes.
    { 49, "OnGlobalQuery", "id, text" },
    -- The NPC shop: open, mode (0 sells, 1 buys, -1 closed), filled slots of the shop list, its title, bit 5 of the NPC parameter.
    { 50, "OnNpcShop", "open, mode, count, title, flag" },
    -- Ask how many of an item: the largest usable count, 1, the item's name.
    { 51, "OnCountPrompt", "max, flag, name" },
    -- The menu for another player's name.
    { 52, "OnPlayerMenu", "name" },
    -- The storage panel: open, kind (0 own, 1 other, 9 family), its value.
    { 53, "OnStorage", "open, kind, value" },
    -- Trade with a player opened (1, the partner's name) or closed (0).
    { 55, "OnTrade", "open, partner" },
    -- Trade progress: 1, 2, 4 and 8 for the steps taken, else 0.
    { 56, "OnTradeProgress", "mylock, hislock, myok, hisok" },
    -- The team changed (5 when the list came with members).
    { 57, "OnTeamChanged", "flag" },
    -- Kept for its game event; nothing raises it.
    { 58, "OnEvent58Row", "open" },
    -- The skill lists changed.
    { 59, "OnSkillListsA", "" },
    -- The item panel: open and its mode.
    { 60, "OnItemPanel", "open, mode" },
    -- The repair panel opened or closed.
    { 61, "OnRepairPanel", "open" },
    -- A quest list changed: which list, the task's index (-1 none), a flag.
    { 62, "OnQuestList", "list, index, flag" },
    -- The compose panel: open, its kind, the number of recipes.
    { 63, "OnComposePanel", "open, kind, count" },
    -- A recipe was chosen: compose kind, materials, cost.
    { 64, "OnRecipeChosen", "kind, materials, cost" },
    -- The messenger queue holds count messages (0 when emptied).
    { 66, "OnMessengerQueue", "count" },
    -- A private chat line with partner: its label and text.
    { 67, "OnPrivateLine", "partner, label, text" },
    -- The buddy or block list changed: the number of game buddies.
    { 68, "OnBuddyList", "count" },
    -- Start a private chat with a name.
    { 69, "OnTalkTo", "name" },
    -- The transport panel: the number of destinations (-1 closed).
    { 70, "OnTransport", "count" },
    -- The mail list changed.
    { 71, "OnMailList", "" },
    -- A mail was opened.
    { 72, "OnMailOpened", "index" },
    -- Mail sending: the code, the receiver's name, the text.
    { 73, "OnMailSent", "code, name, text" },
    -- The jade consignment panel (-1 closed).
    { 74, "OnJadeConsign", "open, value" },
    -- A player's stall: open and the view.
    { 75, "OnStall", "open, view" },
    -- The stall goods changed: the parameter and the filled slots.
    { 77, "OnStallGoods", "param, count" },
    -- The hint queue holds count messages.
    { 78, "OnHintQueue", "count" },
    -- The other chat messages waiting: count.
    { 79, "OnChatQueue", "count" },
    -- A new mail arrived.
    { 80, "OnNewMail", "flag" },
    -- The selected target: other (0 the own player), name, name link, life, level, actor kind, name colour, mine, last.
    { 81, "OnTarget", "other, name, link, hp, level, kind, colour, mine, last" },
    -- A hair change is offered: 1 style, 0 colour; the number of choices.
    { 82, "OnHairChange", "mode, count" },
    -- The skill learning panel for a skill line.
    { 83, "OnSkillLearn", "line" },
    -- The skill lists changed.
    { 84, "OnSkillListsB", "" },
    -- A family panel changed.
    { 85, "OnFamilyA", "value" },
    -- A family panel changed.
    { 86, "OnFamilyB", "value" },
    -- A family panel changed.
    { 87, "OnFamilyC", "value" },
    -- The master and apprentice panel changed.
    { 88, "OnMasterPanel", "value" },
    -- A family request's result.
    { 89, "OnFamilyResult", "code, value" },
    -- A healer quiz question arrived (1) or ran out (0).
    { 90, "OnHealerQuiz", "open" },
    -- A family list arrived.
    { 92, "OnFamilyD", "" },
    -- Another player's panel changed.
    { 93, "OnOtherPlayer", "value" },
    -- The titles changed.
    { 94, "OnTitles", "" },
    -- A gathering spot: (1, 1) fishing, (1, 2) mining, (0, 0) left.
    { 95, "OnGatherSpot", "flag, kind" },
    -- The world was entered.
    { 96, "OnWorldEntered", "value" },
    -- NPC interaction state 9 began.
    { 99, "OnNpcState9", "open" },
    -- The gift-code list arrived.
    { 101, "OnGiftCodes", "" },
    -- A map-sign panel changes: n names the panel (1 and 2 the two signs'
    -- marks, 3 and 4 their entries), shown is 1 to show it and 0 to hide it.
    { 103, "OnMapSignChange", "n, shown" },
    -- Where the system lines stand: 1..4.
    { 104, "OnSysMsgPos", "" },
    -- A character was deleted on the server: its name.
    { 114, "OnRoleDeleted", "name" },
    -- An arena chat line: the line, its label, the whole line, 1 for system lines.
    { 132, "OnArenaChatLine", "line, label, full, system" },
    -- The team covenant is shown (1) or gone (0).
    { 149, "OnTeamCovenant", "shown" },
    -- The team covenant's flag is cleared (0).
    { 150, "OnTeamCovenantFlag", "flag" },
    -- The team covenant's members changed.
    { 152, "OnTeamCovenantMembers", "" },
    -- The player went away from the keyboard or came back.
    { 182, "OnAwayStatus", "" },
    -- The pet butler's service time started (1) or ran out (0).
    { 200, "OnPetButlerTimer", "running" },
    -- The main player's countdown ran out (0, 0).
    { 208, "OnPlayerCountdown", "a, b" },
    -- The account's old characters arrived (or one was renamed): how many.
    { 210, "OnOldCharList", "count" },
    -- A notice of the old-character service.
    { 211, "OnOldCharNotice", "text" },
    -- The old-character service's question box (123) was answered.
    { 212, "OnOldCharRenameAsk", "" },
    -- A rename of an old character was answered.
    { 213, "OnOldCharRenamed", "" },
    -- The outfit change's service time started (1) or ran out (0).
    { 214, "OnOutfitTimer", "running" },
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
    -- A marriage message.
    { 231, "OnMarriage", "" },
    -- The wedding date was set.
    { 235, "OnWeddingDate", "" },
    -- The first wing look was put on (1).
    { 243, "OnFirstWingLook", "first" },
    -- An item link Ctrl-clicked in a rich text ("/[container,slot]"): the
    -- chat input takes it.
    { 244, "OnChatItemLink", "link" },
    -- An item link right-clicked: the item's tooltip at the pointer
    -- (container, slot, host type, host index, pointer x and y).
    { 245, "OnItemLinkTip", "container, slot, hosttype, hostindex, x, y" },
    -- Jade consignment sub-panel 1.
    { 253, "OnJadeSub1", "count" },
    -- Jade consignment sub-panel 2.
    { 254, "OnJadeSub2", "count" },
    -- Jade consignment sub-panel 3.
    { 255, "OnJadeSub3", "count" },
    -- Jade consignment list 37 arrived.
    { 256, "OnJadeSub37", "count" },
    -- The server asks the player to register with their real name; the page
    -- opens with GotoRealNameAuth.
    { 259, "OnRealNameNotice", "" },
    -- The main player's big-avatar costume look is shown (1) or not (0).
    { 264, "OnBigAvatar", "shown" },
    -- Raised by the world's server messages.
    -- The storage's second page: open, kind, next kind and the page flag.
    { 54, "OnStoragePages", "open, kind, next, flag" },
    -- The server's answer to the second password: right, wrong.
    { 115, "OnPwd2ndAccepted", "" },
    { 116, "OnPwd2ndRefused", "" },
    -- The player's team was created or refilled.
    { 148, "OnTeamFormed", "" },
    -- A battlefield map was entered.
    { 162, "OnBattleMapEnter", "" },
    -- The revive choices of the dead player: the bits of the revive items
    -- (1 a substitute doll, 2 item 3398), in an alliance PK area with the
    -- doll of item 3400, with the family house; 99 takes them down (the
    -- level-99 celebration resets them).
    { 102, "OnReviveChoice", "bits" },
    { 163, "OnReviveChoicePk", "bits, doll" },
    { 164, "OnReviveChoiceHouse", "bits, house" },
    { 193, "OnTeamDismissed", "flag" },
    { 216, "OnLevelCelebration", "" },
    -- Death in an instance: the instance's revive panel (shown, enough jade
    -- for a revive on the spot, flag); 0 takes it down.
    { 250, "OnInstanceRevive", "show, jade, flag" },
    -- The main player rides with another (the passenger, the driver) and
    -- the shared ride.
    { 257, "OnRidePassenger", "flag" },
    { 258, "OnRideDriver", "flag" },
    { 262, "OnSharedRide", "flag" },
    -- A timed item lock's countdown started (its start tick).
    { 268, "OnItemLockCountdown", "tick" },
    -- The match overlay opened.
    { 293, "OnMatchOverlay", "value" },
    -- The feature modules' events (several kept for their modules to come).
    -- A stall purchase asks how many: the unit price, the largest count, the item's name.
    { 76, "OnStallBuyPrompt", "price, max, name" },
    -- A repair is affordable: its mode, the item count or id, the cost and the title.
    { 91, "OnRepairCost", "mode, count, cost, title" },
    -- The arousal offers: 0 with the count when filled, 1 with the filled slots after one left.
    { 100, "OnArousalOffers", "changed, count" },
    -- A character state icon came (1) or went (0) at its entry.
    { 105, "OnStateIcon", "entry, shown" },
    -- The equipment refine dialog opened (1) or closed (0).
    { 109, "OnRefineDialog", "open" },
    -- The refine slots: item placed, can refine, the price and the soil text.
    { 110, "OnRefineSlots", "hasitem, canrefine, price, soil" },
    -- The refine result panel: the item's name, 1 once the last line is shown.
    { 111, "OnRefineResult", "name, done" },
    -- The equipment upgrade dialog opened (1) or closed (0).
    { 112, "OnUpgradeDialog", "open" },
    -- The upgrade slots: item placed, can upgrade, names, price and rate text.
    { 113, "OnUpgradeSlots", "hasitem, canupgrade, name, preview, price, rate" },
    -- The gem replenish dialog opened.
    { 117, "OnReplenishDialog", "open" },
    -- The replenish slots and what can be done with them.
    { 118, "OnReplenishSlots", "hasequip, canreplenish, canbeat, name, fee, holes" },
    -- A gem was beaten away from this hole: the effect plays.
    { 119, "OnBeatAwayGem", "hole" },
    -- The flying-equipment dialog opened (1) or closed (0).
    { 120, "OnFlyEquipDialog", "open" },
    -- The flying-equipment slots: their flags and names.
    { 121, "OnFlyEquipSlots", "flaga, flagb, namea, nameb" },
    -- The quiz window with a question.
    { 122, "OnQuizWindow", "title, text, options, closed, first, second" },
    -- A line of the quiz history (found 1), or an empty start (0).
    { 123, "OnQuizHistory", "text, found" },
    -- The quiz's first list arrived: its count and the value.
    { 124, "OnQuizList1", "count, value" },
    -- The quiz's clock text, every second.
    { 126, "OnQuizClock", "time" },
    -- A quiz contest started (1) or ended (0).
    { 127, "OnQuizContest", "active" },
    -- The scored quiz window with a question.
    { 128, "OnQuizWindowScored", "title, text, options, closed, first, second, third, mark, score" },
    -- The arena list: open and its size.
    { 129, "OnArenaList", "open, count" },
    -- The arena room opened (1) or closed (0).
    { 130, "OnArenaRoom", "open" },
    -- The arena room's slots changed.
    { 131, "OnArenaRoomRefresh", "home, away, watchers, count, side, team, host, chat" },
    -- An arena creation was answered.
    { 133, "OnArenaCreated", "value" },
    -- An arena fight stopped (1) or the room was left (0).
    { 134, "OnArenaFight", "over" },
    -- The arena's damage report.
    { 136, "OnArenaDamage", "shown, home, away" },
    -- An arena fight starts.
    { 137, "OnArenaStart", "" },
    -- A timed fight runs (1) or stopped (0).
    { 138, "OnFightRunning", "running" },
    -- The radio's state text.
    { 139, "OnRadioText", "text, length" },
    -- The radio plays (1) or not (0).
    { 140, "OnRadioPlaying", "playing" },
    -- The special book (item 26001) opens.
    { 141, "OnSpecialBook", "open" },
    -- A book is read: its four texts.
    { 142, "OnBookOpen", "title, author, caption, body" },
    -- The family war vote dialog.
    { 143, "OnWarVote", "title, text, count" },
    -- The quiz's second list arrived.
    { 144, "OnQuizList2", "count" },
    -- The quiz window closed.
    { 145, "OnQuizWindowClosed", "" },
    -- The live-video window could not open.
    { 146, "OnLiveVideoFailed", "ok" },
    -- A team made from the remembered names, or dismissed.
    { 153, "OnTeamListDone", "value" },
    -- A firework asks for its pattern.
    { 154, "OnFireworkPattern", "open" },
    -- The mall's catalogue is ready.
    { 155, "OnMallCatalogue", "value" },
    -- The family vote ranking arrived.
    { 156, "OnFamilyVoteRanking", "" },
    -- The family bonus ranking arrived.
    { 157, "OnFamilyBonusRanking", "" },
    -- The family activity's member list arrived.
    { 158, "OnFamilyActivityMembers", "" },
    -- The family activity's registered names arrived.
    { 159, "OnFamilyActivityRegistered", "" },
    -- The family points exchange (dialog kind 1).
    { 160, "OnFamilyPointsExchange", "open, flag" },
    -- The family points exchange (dialog kind 0).
    { 165, "OnFamilyPointsExchangeB", "open, flag" },
    -- The coin balances.
    { 166, "OnCoinBalance", "kind, ok, a, b, c, d" },
    -- A family PK entry.
    { 168, "OnFamilyPkEntry", "name, value, second, first" },
    -- The family PK vote list.
    { 169, "OnFamilyPkVotes", "open, count" },
    -- The family PK bonus list.
    { 170, "OnFamilyPkBonus", "open" },
    -- The family PK registration.
    { 171, "OnFamilyPkRegistered", "open" },
    -- The family PK registration limits.
    { 172, "OnFamilyPkLimits", "" },
    -- The family PK vote goods.
    { 173, "OnFamilyPkGoods", "open" },
    -- The state icons' more-below (0) or more-above (1) arrow.
    { 174, "OnStateIconMore", "below, on" },
    -- Someone asks to be a buddy.
    { 175, "OnBuddyRequest", "name, value, level, profession, text" },
    -- Someone asks to join the team.
    { 178, "OnTeamJoinRequest", "name, value, level, profession" },
    -- An invitation into a team, with its first four members.
    { 179, "OnTeamInviteRequest", "sender, team, ..." },
    -- Someone asks to join the family.
    { 180, "OnFamilyJoinRequest", "name, value, level, profession, text" },
    -- An invitation into a family.
    { 181, "OnFamilyInviteRequest", "sender, family, text, a, b, c, note" },
    -- The family field ranking.
    { 186, "OnFamilyFieldRanking", "open" },
    -- The family PK list to edit.
    { 187, "OnFamilyPkEditList", "" },
    -- The battlefield information list.
    { 190, "OnBattleFieldInfo", "open, count" },
    -- The honour exchange goods.
    { 191, "OnHonourExchange", "count, title, text, points" },
    -- An honour exchange offer was chosen.
    { 192, "OnHonourOfferChosen", "slot" },
    -- The battlefield can be entered.
    { 194, "OnBattleFieldReady", "flag" },
    -- Someone asks to be the player's apprentice.
    { 195, "OnMasterRequest", "name, value, level, profession, text" },
    -- Someone asks the player to be an apprentice.
    { 196, "OnApprenticeRequest", "name, value, level, profession, text" },
    -- A letter: written with an item (0) or received (1), its kind and text.
    { 197, "OnLetterUse", "incoming, kind, text" },
    -- A transport item asks for its destination.
    { 198, "OnTransportUse", "kind, count" },
    -- A call-NPC item asks which NPC.
    { 199, "OnCallNpcUse", "count" },
    -- The battlefield map was entered.
    { 201, "OnBattleFieldEntered", "" },
    -- A soul refining dialog (first).
    { 202, "OnSoulDialogA", "open, a, b, c, d, value" },
    -- A soul refining dialog (second).
    { 203, "OnSoulDialogB", "open, a, b, c, d, value" },
    -- A soul refining dialog (third).
    { 204, "OnSoulDialogC", "open, a, b, c, d, value" },
    -- The land vote list.
    { 209, "OnLandVoteList", "open" },
    -- The land list.
    { 217, "OnLandList", "" },
    -- The family revenue.
    { 221, "OnFamilyRevenue", "maps, a, b, c" },
    -- Open the mall at a tab and sub-menu.
    { 222, "OnMallOpen", "tab, menu, flag" },
    -- The land war's information.
    { 224, "OnLandWarInfo", "" },
    -- A land family's card.
    { 225, "OnLandFamilyCard", "" },
    -- A pending request of kind 1441.
    { 226, "OnPendingRequest1441", "name, text, a, b, c" },
    -- The family wage book.
    { 227, "OnWageBook", "open, members, gold, silver, copper, wage" },
    -- The land war history.
    { 228, "OnLandHistory", "count" },
    -- A land war history's details.
    { 229, "OnLandHistoryDetail", "" },
    -- A treasury transfer was answered.
    { 230, "OnTreasuryResult", "value" },
    -- A pending request of kind 1443.
    { 232, "OnPendingRequest1443", "name, a, b" },
    -- The chosen wedding hour is free.
    { 233, "OnWeddingHourFree", "value" },
    -- The chosen wedding hour is taken.
    { 234, "OnWeddingHourFull", "" },
    -- The wedding guest list.
    { 238, "OnWeddingGuests", "" },
    -- The wedding's settings.
    { 239, "OnWeddingSettings", "" },
    -- The wedding's invited list.
    { 240, "OnWeddingInvited", "" },
    -- The weddings the player is invited to.
    { 241, "OnWeddingInvitedTo", "" },
    -- The wedding panel must be refreshed.
    { 242, "OnWeddingRefresh", "" },
    -- A text notice on the world page.
    { 246, "OnTextNotice", "text" },
    -- An instance world event.
    { 247, "OnPWorldEvent", "value" },
    -- The instance ranking arrived.
    { 248, "OnPWorldRanking", "value" },
    -- The instance world was left (0).
    { 249, "OnPWorldInside", "inside" },
    -- The arousal or staging slots.
    { 251, "OnArousalSlots", "open, filled" },
    -- The arousal or staging result.
    { 252, "OnArousalResult", "a, b" },
    -- A coin service text.
    { 260, "OnCoinText", "ok, text" },
    -- The ring soul dialog (1..6).
    { 261, "OnRingSoul", "what" },
    -- The soul-part dialogs, four events a member: a result (the dialog's
    -- operation, 1 after a roll back or return, 1 for a good and 2 for a
    -- perfect processing before the last), and the dialog opened for unseal,
    -- for process or roll back, for return to origin.
    { 274, "OnShoeRingResult", "op, back, grade" },
    { 275, "OnShoeRingUnseal", "" },
    { 276, "OnShoeRingProcess", "" },
    { 277, "OnShoeRingOrigin", "" },
    { 281, "OnGloveSoulResult", "op, back, grade" },
    { 282, "OnGloveSoulUnseal", "" },
    { 283, "OnGloveSoulProcess", "" },
    { 284, "OnGloveSoulOrigin", "" },
    { 285, "OnWingSoulResult", "op, back, grade" },
    { 286, "OnWingSoulUnseal", "" },
    { 287, "OnWingSoulProcess", "" },
    { 288, "OnWingSoulOrigin", "" },
    { 289, "OnClothSoulResult", "op, back, grade" },
    { 290, "OnClothSoulUnseal", "" },
    { 291, "OnClothSoulProcess", "" },
    { 292, "OnClothSoulOrigin", "" },
    { 295, "OnNeckRingResult", "op, back, grade" },
    { 296, "OnNeckRingUnseal", "" },
    { 297, "OnNeckRingProcess", "" },
    { 298, "OnNeckRingOrigin", "" },
    { 310, "OnFaceSoulResult", "op, back, grade" },
    { 311, "OnFaceSoulUnseal", "" },
    { 312, "OnFaceSoulProcess", "" },
    { 313, "OnFaceSoulOrigin", "" },
    { 314, "OnCapSoulResult", "op, back, grade" },
    { 315, "OnCapSoulUnseal", "" },
    { 316, "OnCapSoulProcess", "" },
    { 317, "OnCapSoulOrigin", "" },
    -- An item opens a window by its number.
    { 263, "OnItemWindow", "window" },
    -- The fight team's state.
    { 265, "OnFightTeamState", "open, state" },
    -- A fight team line.
    { 266, "OnFightTeamChat", "state" },
    -- The PK tournament list.
    { 267, "OnFightTeamTournament", "open, state" },
    -- The store's mode.
    { 269, "OnStoreMode", "value" },
    -- The magic wardrobe: opened (2), bars (3) or a cell to draw (1).
    { 270, "OnWardrobeStore", "what, x, y" },
    -- The Taiji points arrived.
    { 278, "OnTaijiPoints", "" },
    -- The Taiji points were confirmed.
    { 279, "OnTaijiConfirmed", "" },
    -- The Taiji identify and wash slots.
    { 280, "OnTaijiWash", "a, b, c, d" },
    -- The lottery wheel stopped on its prize.
    { 294, "OnLotteryStopped", "" },
    -- Send flowers to this player.
    { 299, "OnSendFlowerDialog", "name" },
    -- Flowers were received.
    { 300, "OnRecvFlowerDialog", "name, a, b, kind" },
    -- The flower ranking: the player's own line (the best giver's text,
    -- the player's name when it has flowers, the giver's value, the count,
    -- the flag), the second list's first line, and any other list's.
    { 301, "OnFlowerRankOwn", "text, name, value, count, flag" },
    { 302, "OnFlowerRankSecond", "text, value, flag" },
    -- The flower data: its first kind and any other kind.
    { 303, "OnFlowerDataFirst", "text, value, flag" },
    { 304, "OnFlowerDataOther", "text, value, flag" },
    -- The flower board (operation 6).
    { 305, "OnFlowerBoard", "text, value, flag" },
    -- Flowers wait to be seen (1) or not (0).
    { 306, "OnFlowerNotice", "pending" },
    -- Screen effect 79.
    { 307, "OnScreenEffect79", "" },
    -- Another flower ranking list.
    { 308, "OnFlowerRankOther", "text, value, flag" },
    -- The time-limited items list.
    { 309, "OnTimedItems", "open" },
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
