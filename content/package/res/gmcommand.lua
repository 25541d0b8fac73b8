-- The game master's help ("//help" and "//help <class>"): the classes with
-- how many of their commands the help lists, and each class's commands. A
-- class named in Chinese is no Lua name, so its list is set through _G.
gmcommand = {
    { classname = "物品", num = 60 },
    { classname = "move", num = 1 },
}

_G["物品"] = {
    { cmd = "//itemnum <id>", desc = "背包中该物品的数量" },
    { cmd = "//arm <slot>", desc = "装备栏中该格装备的耐久与重量" },
}

move = {
    { cmd = "//walk <x> <y>", desc = "走到地图格子 (x, y)" },
    { cmd = "//walk", desc = "自动行走开关" },
}
