-- The world bar's gates on the sketch maps: one list of map points per bar.
worldbar = {
    { {120, 96}, {412, 230} },
    { {260, 180} },
}
