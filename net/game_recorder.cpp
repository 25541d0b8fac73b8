#include "net/game_recorder.h"

void CGameRecorder::StartPlayback() {}

CGameRecorder& GameRecorder() {
    static CGameRecorder recorder;
    return recorder;
}
