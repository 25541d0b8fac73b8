#pragma once
// Stand-in for the network client until the log-in flow is built: starting it
// leaves the client idle on the log-in page, stopping it releases the state.
bool NetClientInit();
void NetClientRelease();
