/*
 * Keeps a pointer to the current popup, which starts at a built-in default and is never null.
 */
#include "world/queue_popup.h"

#include "core/log.h"

namespace {
QueuePopup g_defaultPopup;
QueuePopup* g_popup = &g_defaultPopup;
}  // namespace

void QueuePopup::ShowNextRequest() { LogError("QueuePopup not available"); }

// The popup is not owned, so it must outlive its installation.
void SetQueuePopup(QueuePopup* popup) { g_popup = popup ? popup : &g_defaultPopup; }

QueuePopup& GetQueuePopup() { return *g_popup; }
