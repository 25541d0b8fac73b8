/*
 * Joins the arguments with blanks: "my" and "game.wqp" started in /home/u give /home/u/my
 * game.wqp, while absolute paths stay as they are.
 */
#include "app/wqplayer/replay_path.h"

std::string ReplayPathFromArgs(int argc, const char* const* argv, const std::string& startFolder) {
    std::string path;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) path += ' ';
        path += argv[i] ? argv[i] : "";
    }
    if (path.empty() || path[0] == '/' || startFolder.empty()) return path;
    return startFolder.back() == '/' ? startFolder + path : startFolder + "/" + path;
}
