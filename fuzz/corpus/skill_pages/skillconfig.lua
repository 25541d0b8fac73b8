-- Pages of the skill window: each page lists its skills with their places.
skillpage = {
	{
		pageid = 1, skillnum = 4, name = "战士",
		skill = {
			{id = 10002, flag = 1, xpos = 20, ypos = 40, xabspos = 60, yabspos = 90},
			{id = 10003, flag = 1, xpos = 80, ypos = 40, xabspos = 120, yabspos = 90},
			{id = 10004, xpos = 20, ypos = 100, xabspos = 60, yabspos = 150},
			{id = 10005, flag = 2, xpos = 80, ypos = 100, xabspos = 120, yabspos = 150},
		},
	},
	{
		pageid = 2, skillnum = 2, name = "生活",
		skill = {
			{id = 14001, flag = 1, xpos = 20, ypos = 40, xabspos = 60, yabspos = 90},
			{id = 11005, flag = 1, xpos = 80, ypos = 40, xabspos = 120, yabspos = 90},
		},
	},
}
