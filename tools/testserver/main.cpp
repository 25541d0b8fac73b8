// testserver [--config F] [--tables F] [--ports 0] [--ready F] [--write-client DIR]
//            [--scenario NAME] [--http DIR] [--svaddr plain|refusing]
// Fixed ports by default (those of the demo folder's svaddr.txt and
// update.cfg); "--ports 0" takes free ones and writes them to the ready file.
// "--scenario" plays scenarios/NAME.scn from the start instead of ok.scn.
// "--http" serves the files under DIR (the demo's radio and video streams)
// on a free loopback port, named "http=" in the ports line; the client's
// media.cfg then points there. "--svaddr refusing" writes an svaddr.txt
// whose cluster tries a refusing address before the directory, and a second
// cluster with the refusing address only.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "net/proto/codec.h"
#include "platform/clock.h"
#include "tools/testserver/http_files.h"
#include "tools/testserver/test_server.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
    std::string config = "testserver.cfg", tables = "resbin/ov_cs.bin", ready, clientDir, scenario, httpRoot;
    bool freePorts = false;
    TestServer::DirAddresses dirAddresses = TestServer::DirAddresses::kPlain;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i], v = argv[i + 1];
        if (k == "--config") config = v;
        else if (k == "--tables") tables = v;
        else if (k == "--ports") freePorts = v == "0";
        else if (k == "--ready") ready = v;
        else if (k == "--write-client") clientDir = v;
        else if (k == "--scenario") scenario = v;
        else if (k == "--http") httpRoot = v;
        else if (k == "--svaddr" && (v == "plain" || v == "refusing"))
            dirAddresses = v == "plain" ? TestServer::DirAddresses::kPlain : TestServer::DirAddresses::kRefusing;
        else {
            std::fprintf(stderr, "testserver: unknown option %s\n", k.c_str());
            return 2;
        }
    }
    TestServerConfig cfg;
    std::string why;
    if (!LoadTestServerConfig(config, &cfg, &why)) {
        std::fprintf(stderr, "testserver: %s\n", why.c_str());
        return 1;
    }
    if (CodecLoad(tables) != 0) {
        std::fprintf(stderr, "testserver: cannot load %s\n", tables.c_str());
        return 1;
    }
    TestServer server(cfg);
    server.set_log_sends(true);
    if (!scenario.empty() && !server.SetScenario(scenario, &why)) {
        std::fprintf(stderr, "testserver: scenario %s: %s\n", scenario.c_str(), why.c_str());
        return 1;
    }
    // The lock's key images are drawn into the game folder by the build.
    if (!server.LoadKeyImages("secukeys")) std::fprintf(stderr, "testserver: no key images in secukeys/\n");
    TestServer::Ports ports;
    if (!freePorts) ports = TestServer::Ports{8610, 8600, 8611, 8612, 8619, 8601, 8620, 8602};
    if (!server.Start(ports, &why)) {
        std::fprintf(stderr, "testserver: %s\n", why.c_str());
        return 1;
    }
    HttpFileServer files;
    if (!httpRoot.empty() && !files.Start(httpRoot, 0, &why)) {
        std::fprintf(stderr, "testserver: %s\n", why.c_str());
        return 1;
    }
    if (!clientDir.empty()) server.WriteClientFiles(clientDir, dirAddresses);
    // The streams' port is free each run: the client beside us learns it.
    if (files.port()) {
        std::ofstream media((clientDir.empty() ? std::string(".") : clientDir) + "/media.cfg", std::ios::binary);
        media << MediaConfigText(files.port());
    }
    std::string portsLine = server.PortsLine();
    if (files.port()) portsLine += " http=" + std::to_string(files.port());
    if (!ready.empty()) {
        std::ofstream f(ready + ".tmp");
        f << portsLine << "\n";
        f.close();
        std::rename((ready + ".tmp").c_str(), ready.c_str());
    }
    std::printf("%s\n", portsLine.c_str());
    std::fflush(stdout);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    while (!g_stop) platform::SleepMs(100);
    files.Stop();
    server.Stop();
    return 0;
}
