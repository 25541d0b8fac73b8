#pragma once
// The pop-up of queued requests: when the player's role settings ask for it,
// a request posted into the general queue (trade, team, buddy, master ...)
// is shown at once instead of waiting behind its blinking icon. The unit
// that shows queue-2 requests (buddies, mail and masters) installs the real
// display; until then the default says once that it is not available and
// the request waits in its queue as usual.
class QueuePopup {
public:
    virtual ~QueuePopup() = default;
    // Shows the next waiting request of queue 2 now.
    virtual void ShowNextRequest();
};

// Null restores the default.
void SetQueuePopup(QueuePopup* popup);
QueuePopup& GetQueuePopup();
