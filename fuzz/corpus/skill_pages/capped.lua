skillpage = { {pageid = 1, skillnum = 300, name = "x", skill = { {id = 1, flag = 2} }}, {pageid = 2} }
