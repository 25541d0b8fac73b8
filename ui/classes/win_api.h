#pragma once
// The Win_ script functions and the six colour, bit and number helpers the UI
// scripts drive the widgets with. Registered into the UI host whenever the
// root is given one (InstallWinApi installs the registrar).
class ScriptHost;

constexpr int kWinApiCount = 122;
// The registered name number index (table order); null outside the table.
const char* WinApiName(int index);

void RegisterWinApi(ScriptHost& host);
// Makes the UI root register the functions whenever it gets a host.
void InstallWinApi();
