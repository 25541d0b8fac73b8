#pragma once
// The world's server-message handlers by message id: what the dispatcher
// calls for the messages of the world (chat, items, services, social,
// actors) that its own log-in table does not hold.
#include "net/world/world_message_features.h"

// Null when the world has no handler for the id.
ServerMessageHandler WorldMessageHandler(int id);
