#pragma once
// The test server's scripted voice peers: players that live inside the
// relay (no game log-in) and answer calls as a script says, so one voicepeer
// or test can meet every answer of the voice handshake.
//
// Control commands (the reply is "ok" or "error <why>"; "count" replies a number):
//   voice peer <uin> answer 1|2|3|0|silent [tone <hz>] [echo]
//       uin goes online and answers each call request with that answer
//       (silent: never); on answer 1 it also takes the talker's call, then
//       sends a tone (Opus, 16 kHz) or echoes what it hears, if asked
//   voice expect <uin> <MSG_USER_...> [answer=<n>] [within <ms>]
//       waits (10 s by default) until uin has received such a user message
//   voice count <uin> <MSG_USER_...>   how many uin has received
//   voice close <uin>                  uin closes its channels (CHANNEL_CLOSE at the other end)
//   voice gone <uin>                   uin leaves the relay
// Each user message a peer receives and answers is logged.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "voice/relay/relay_server.h"

class VoicePeers {
public:
    explicit VoicePeers(relay::RelayServer* relay) : relay_(relay) {}
    ~VoicePeers();
    // A "voice ..." control line (words after "voice"); the reply line.
    std::string Control(const std::vector<std::string>& words);

private:
    class Peer;
    relay::RelayServer* relay_;
    std::mutex lock_;
    std::map<uint32_t, std::shared_ptr<Peer>> peers_;
    // Peers that left stay until the end: the relay may be delivering to one.
    std::vector<std::shared_ptr<Peer>> gone_;
};
