#pragma once
// Custom-drawn widgets (style bit 0x2000000): the toolkit hands the hook the
// widget's buffer, whose first number (the layout's "custombuffer") is the
// kind of picture to draw. Kinds whose features are not built draw nothing.
#include "ui/widget/widget.h"

class IDisplay;

inline constexpr int kCustomDrawServerLine = 20;

// Draws buffer's kind for widget (may be null: a rectangle of zeros) on display.
void HookCustomDraw(CustomBuffer* buffer, WIDGET* widget, IDisplay* display);
