-- Pages of the skill window. Each entry sits on line "ypos" at position
-- "xpos" of that line, or, with either of them -1, at its own "xabspos",
-- "yabspos"; "flag" holds the arrow bits drawn from the icon to the next.
skillpage = {
	{
		pageid = 1, skillnum = 4, name = "基础",
		skill = {
			{id = 10002, flag = 4, xpos = 0, ypos = 0, xabspos = -1, yabspos = -1},
			{id = 10003, flag = 2, xpos = 1, ypos = 0, xabspos = -1, yabspos = -1},
			{id = 10004, flag = 0, xpos = 0, ypos = 1, xabspos = -1, yabspos = -1},
			{id = 10005, flag = 0, xpos = -1, ypos = -1, xabspos = 149, yabspos = 61},
		},
	},
	{
		pageid = 2, skillnum = 2, name = "生活",
		skill = {
			{id = 14001, flag = 0, xpos = 0, ypos = 0, xabspos = -1, yabspos = -1},
			{id = 11005, flag = 0, xpos = 1, ypos = 0, xabspos = -1, yabspos = -1},
		},
	},
}
