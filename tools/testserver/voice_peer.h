#pragma once
// The test server's scripted voice peers: players that live inside the
// relay (no game log-in) and answer calls as a script says, so one voicepeer
// or test can meet every answer of the voice handshake.
//
// Control commands (the reply is "ok" or "error <why>"; "count" replies a number):
//   voice peer <uin> answer 1|2|3|0|silent [tone <hz>] [echo] [noack]
//       uin goes online and answers each call request with that answer
//       (silent: never); on answer 1 it also takes the talker's call, then
//       sends a tone (Opus, 16 kHz) or echoes what it hears, if asked; it
//       acknowledges the state messages of a team it is in (noack: never)
//   voice expect <uin> <MSG_USER_...> [<field>=<n>]... [within <ms>]
//       waits (10 s by default) until uin has received such a user message
//       with those fields: answer (MSG_USER_ANSWER); caller, micnum,
//       micmode, gather (ms), remaining, team (MSG_USER_CALL_REQUEST);
//       micnum, micmode, gather, remaining (MSG_USER_UPDATE_TALKER_STATE)
//   voice call team <uin> <member uin>... [mics=<n>] [mode=<m>] [gather=<s>]
//       uin (a peer already, or a new one refusing calls) leads a team talk:
//       it opens a channel to each member and calls it (resent every 500 ms
//       until answered, three times at most); an accepting member's talker
//       is called and joined to the conference; members get the state
//       message (resent every 500 ms until acknowledged, three times at
//       most), may ask for and return microphones (micnum 2 by default, the
//       leader holds one) and lose them after gather seconds in mode 0; the
//       leader bridges: each member hears the leader's tone mixed with the
//       other members' voices, never its own
//   voice count <uin> <MSG_USER_...>   how many uin has received
//   voice channels <uin>               uin's channels: "<id>:<other uin> ..." or "none"
//   voice close <uin> [<id>]           uin closes its channels, or the one with that id
//                                      (CHANNEL_CLOSE at the other end)
//   voice gone <uin>                   uin leaves the relay
// Each user message a peer receives and answers is logged.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <stop_token>
#include <thread>
#include <vector>

#include "voice/relay/relay_server.h"

class VoicePeers {
public:
    explicit VoicePeers(relay::RelayServer* relay) : relay_(relay) {}
    ~VoicePeers();
    // A "voice ..." control line (words after "voice"); the reply line. A
    // stop request ends a "voice expect" wait early (as a miss).
    std::string Control(const std::vector<std::string>& words, std::stop_token stop = {});

private:
    class Peer;
    std::string Call(const std::vector<std::string>& words);
    relay::RelayServer* relay_;
    std::mutex lock_;
    std::map<uint32_t, std::shared_ptr<Peer>> peers_;
    // Peers that left stay until the end: the relay may be delivering to one.
    std::vector<std::shared_ptr<Peer>> gone_;
};
