#pragma once
// MsgBody lives in core/ so that every layer reads field texts the same way.
#include "core/msg_body.h"
