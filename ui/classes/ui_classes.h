#pragma once
// Registers every widget class of this folder with the keyword factory; the
// program calls it once before the UI is loaded (later calls do nothing).
void RegisterUiClasses();
