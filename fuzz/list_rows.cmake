# Random rows through hook 17's list kinds, and random buffer kinds and bytes
# through the custom buffer and drawing hooks (22-25) and tree nodes (26, 27).
yx_fuzz(list_rows SOURCES ${YX_ROOT}/fuzz/list_rows.cpp LIBS gameapi)
