// Recording bindings: the recording option and ending a recording.
#include <lua.h>

#include "gameapi/api_functions.h"
#include "gameapi/game_api.h"
#include "net/game_recorder.h"
#include "world/game_data.h"

int LuaIsRecording(lua_State* L) {
    ApiPushInt(L, GameRecorder().IsRecording() ? 1 : 0);
    return 1;
}

int LuaStopRecord(lua_State* L) {
    const int save = ApiArgInt(L, 1);
    GameRecorder().EndRecording();
    if (save != 0) {
        GameRecorder().WriteFile();
        // Under the test agent's mode 2 the input becomes a test script too.
        if (g_pGameData && g_pGameData->IsTestMode2()) GameRecorder().ExportInputMacro();
    }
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
