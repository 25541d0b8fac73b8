#pragma once
// Window messages sent from another process on this machine (the GM tool's
// requests), in place of sending a message to another program's window. A
// window that accepts them is known by a number (usually its process id);
// a send waits until the window has dispatched the message, as a Windows
// SendMessage does. Local sockets only: nothing leaves the machine.
//
// Threads: SendRemoteMessage from any thread; RemoteInbox belongs to its
// window and is main-thread only.
#include <cstdint>
#include <deque>
#include <string>

namespace platform {

struct Msg;

// The receiving end, owned by a Window (see Window::AcceptRemoteMessages).
class RemoteInbox {
public:
    RemoteInbox() = default;
    ~RemoteInbox();
    RemoteInbox(const RemoteInbox&) = delete;
    RemoteInbox& operator=(const RemoteInbox&) = delete;

    bool Open(uint32_t windowId);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Error() const { return error_; }

    // Takes one waiting message; false when none. Malformed datagrams are
    // reported and dropped.
    bool Receive(Msg& out);
    // Tells the senders of the messages handed out so far that they have been
    // dispatched (called when the next message is asked for).
    void AcknowledgeDispatched();

private:
    int fd_ = -1;
    std::string error_;
    std::deque<std::string> pendingAcks_;  // sender addresses
};

// Sends a message to the window that accepts messages under windowId and
// waits up to timeoutMs for it to be dispatched. False when no such window
// exists or it did not dispatch in time.
bool SendRemoteMessage(uint32_t windowId, uint32_t message, uintptr_t wParam, intptr_t lParam,
                       uint32_t timeoutMs);

}  // namespace platform
