#pragma once
// The typed arguments of a game event. Events that carry a text or an actor
// take this form only: a text is never smuggled through an integer, and an
// actor travels by id and is looked up when the event is dispatched, so an
// actor that vanished in between is simply no target.
#include <cstdint>
#include <memory>

#include "world/msg_queue.h"

// The private lines one sender's queued message gathered (up to 16).
using ChatLineBlock = PrivateChatPayload;

// How a private message (1276) reaches the dispatcher: one text, or the
// block of lines the chat queue gathered while the message waited. The
// caller states it; the dispatcher never guesses.
enum class ChatForm : uint8_t { kText = 0, kBlock = 1 };

struct GameEventArgs {
    int32_t a = 0;
    int32_t b = 0;
    // Raw texts (null: absent); the dispatcher hands them to scripts as
    // values, never as script text.
    const char* text1 = nullptr;
    const char* text2 = nullptr;
    // The actor the event names, by id (only when hasActor).
    uint32_t actorId = 0;
    bool hasActor = false;
    ChatForm form = ChatForm::kText;
    std::unique_ptr<ChatLineBlock> lines;

    static GameEventArgs Ints(int32_t a, int32_t b = 0) {
        GameEventArgs g;
        g.a = a;
        g.b = b;
        return g;
    }
    // An int and one text (1229 trade partner, 1230 item name, 1232/1279 names).
    static GameEventArgs IntText(int32_t a, const char* text, int32_t b = 0) {
        GameEventArgs g = Ints(a, b);
        g.text1 = text;
        return g;
    }
    // Two texts (1275/1276/1282: the partner or sender and the said text;
    // 1287: the name and the text of a mail).
    static GameEventArgs Texts(const char* first, const char* second, int32_t a = 0) {
        GameEventArgs g = Ints(a);
        g.text1 = first;
        g.text2 = second;
        return g;
    }
    // A received private message as a block of queued lines.
    static GameEventArgs Block(const char* sender, std::unique_ptr<ChatLineBlock> block) {
        GameEventArgs g;
        g.text1 = sender;
        g.form = ChatForm::kBlock;
        g.lines = std::move(block);
        return g;
    }
    // An actor by id (1314: the selected target); without one, no target.
    static GameEventArgs Actor(uint32_t id) {
        GameEventArgs g;
        g.actorId = id;
        g.hasActor = true;
        return g;
    }
    static GameEventArgs NoActor() { return GameEventArgs(); }
};

// Ids whose arguments carry texts or actors: the integer form of
// DispatchGameEvent refuses them (logged once, nothing fired).
bool IsTypedGameEvent(uint32_t id);
