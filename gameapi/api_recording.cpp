// Recording bindings: the recording option and ending a recording.
#include <lua.h>

#include "gameapi/api_functions.h"
#include "gameapi/game_api.h"
#include "net/game_recorder.h"

int LuaIsRecording(lua_State* L) {
    ApiPushInt(L, GameRecorder().IsRecording() ? 1 : 0);
    return 1;
}

int LuaStopRecord(lua_State* L) {
    const int save = ApiArgInt(L, 1);
    GameRecorder().EndRecording();
    if (save != 0) GameRecorder().WriteFile();
    return 0;
}

int LuaSetRecordCheck(lua_State* L) {
    SetRecordingOption(ApiArgInt(L, 1) != 0);
    return 0;
}

int LuaGetRecordCheck(lua_State* L) {
    ApiPushInt(L, RecordingOptionOn() ? 1 : 0);
    return 1;
}
