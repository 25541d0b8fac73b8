/*
 * Gives one voice channel its audio by loading a talker component and standing between it and the
 * session. Init loads the component and hands it a parameter block, Start connects it with
 * settings cut from that block, and UnInit takes it down and closes the network channel. The
 * component reports through OnEvent, which posts messages tagged with the channel to the session
 * and leaves the talk's records alone. Start needs a successful Init before it; an owner lets go
 * through ReleaseTalker.
 */
#include "voice/talker.h"

#include "platform/dynlib.h"
#include "voice/voice_blocks.h"
#include "voice/voice_log.h"
#include "voice/voice_session.h"

namespace {

// Loads a component library from the module's folder; a component that
// takes a trace writer writes its lines into the voice log.
HResult CreateComponent(ComModule* module, const char* dllName, const Clsid& clsid, const Iid& iid, void** object) {
    const std::string& folder = CNewVoiceTalk::ComponentFolder();
    // With no folder set the bare library name is passed on; otherwise the platform's file name is
    // built inside the folder and loaded by full path.
    const HResult r = folder.empty()
                          ? CreateComObjectFromDll(module, dllName, nullptr, clsid, iid, object, nullptr)
                          : CreateComObjectFromFullPath(module, platform::MapLibraryName(dllName, folder).c_str(), nullptr,
                                                        clsid, iid, object);
    if (r == kSOk && object && *object) {
        void* trace = nullptr;
        auto* made = static_cast<IUnknown*>(*object);
        // The trace interface is optional: a component without it is still returned as created.
        // The reference gained here is given back once the writer is set.
        if (made->QueryInterface(kIidVoiceComponentTrace, &trace) == kSOk && trace) {
            static_cast<VoiceComponentTrace*>(trace)->SetTraceWriter(VoiceComponentLine);
            static_cast<VoiceComponentTrace*>(trace)->Release();
        }
    }
    return r;
}

}  // namespace

HResult CreateVoiceComponent(ComModule* module, const char* dllName, const Clsid& clsid, const Iid& iid, void** object) {
    return CreateComponent(module, dllName, clsid, iid, object);
}

CTalker* CTalker::Create(CNewVoiceTalk* session, int32_t channel) {
    // refs_ starts at 0, so the AddRef below makes it 1, the caller's reference.
    CTalker* t = new CTalker(session, channel);
    t->AddRef();
    return t;
}

CTalker::CTalker(CNewVoiceTalk* session, int32_t channel)
    : session_(session),
      params_(kTalkerParamsSize, 0),
      channel_(channel),
      audioMode_(session->AudioModeFlag() ? 4 : 3) {}

CTalker::~CTalker() {
    // After ReleaseTalker component_ is already null, so this catches a talker dropped by a bare
    // Release.
    if (component_) UnInit();
}

HResult CTalker::QueryInterface(const Iid& iid, void** object) {
    if (!object) return kEPointer;
    if (iid == kIidIUnknown) {
        *object = static_cast<IUnknown*>(this);
        AddRef();
        return kSOk;
    }
    *object = nullptr;
    return kENoInterface;
}

uint32_t CTalker::AddRef() { return ++refs_; }

uint32_t CTalker::Release() {
    // The result of the decrement is tested, not refs_ read again: component threads release too,
    // and just the one that reaches 0 may delete.
    const uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
}

int CTalker::Init(bool testMode) {
    // A test talker may have channel 0, but the session's network component must exist in both
    // modes.
    if (!session_->Net() || (!testMode && channel_ == 0)) return kTalkerInitFailed;
    void* object = nullptr;
    const HResult r = CreateComponent(&module_, kTalkerLibrary, kClsidTalker, kIidTalkerComponent, &object);
    if (r != kSOk || !object) {
        // The library may have loaded although creation failed. It is let go here because UnInit
        // skips it while component_ is null.
        FreeComDll(&module_);
        return kTalkerNoComponent;
    }
    component_ = static_cast<TalkerComponent*>(object);
    TalkerParamValues v;
    v.localIp = session_->LocalIpText();
    v.uin = session_->Uin();
    v.audioMode = audioMode_;
    v.audioFlag = session_->AudioFlag();
    v.appValue = session_->AppValue();
    v.testMode = testMode;
    v.channel = channel_;
    params_ = BuildTalkerParams(v);
    // On failure component_ stays set, so the caller must still go through UnInit, as MakeTalker
    // does with ReleaseTalker.
    if (component_->Init(params_.data(), kTalkerParamsSize, testMode ? nullptr : session_->Net()) < 0)
        return kTalkerInitFailed;
    component_->SetEventSink(this);
    return 0;
}

HResult CTalker::Start() {
    if (!component_) return kEFail;
    // Slices of the block Init built: bytes 4 to 123 go to option 404, bytes 124 to 219 to both
    // 401 and 400. The offsets must stay in step with BuildTalkerParams.
    component_->SetTalkerOption(404, params_.data() + 4, 120);
    component_->SetTalkerOption(401, params_.data() + 124, 96);
    component_->SetTalkerOption(400, params_.data() + 124, 96);
    return component_->Connect(session_->TalkerServer().c_str(), kTalkerPortText, kTalkerLocalPort, 0);
}

// The result is a pair of bits: 1 for a component taken down, 2 for a channel closed. A talker
// whose component never loaded thus returns 2, a working one 3.
int CTalker::UnInit() {
    VLOG("CTalker::UnInit()");
    int result = 0;
    if (component_) {
        if (component_->LeaveConference() >= 0) session_->PostTalkerMessage(MSG_TALKER_LEFT, channel_);
        component_->Hangup(0);
        component_->Uninit();  // joins its threads, drops this sink and the pitch sink
        TalkerComponent* c = component_;
        // The member is emptied before the component is released, and the library is freed last,
        // because the component's code lives in it.
        component_ = nullptr;
        c->Release();
        FreeComDll(&module_);
        result |= 1;
    }
    if (VoiceNetComponent* net = session_->Net()) {
        VLOG("Close channel %d", channel_);
        net->CloseNetChannel(channel_);
        result |= 2;
    }
    return result;
}

int32_t CTalker::OnEvent(int32_t event, intptr_t p1, intptr_t) {
    switch (event) {
    case kTalkerEventError: {
        VLOG("TALKER::EVENT_VYx_ERROR");
        const int32_t code = static_cast<int32_t>(p1);
        if (code < 0) {
            // The facility is the 13 bits above the low 16: 0x80070005 gives 7. Codes of zero or
            // more are logged and nothing else.
            const int32_t facility = (code >> 16) & 0x1FFF;
            session_->PostTalkerMessage(facility == kFacilityAudioOut  ? MSG_TALKER_AUDIOOUT_FAIL
                                        : facility == kFacilityAudioIn ? MSG_TALKER_AUDIOIN_FAIL
                                                                       : MSG_TALKER_OTHER_ERROR,
                                        channel_);
        }
        break;
    }
    case kTalkerEventCallMake: VLOG("TALKER::EVENT_CALL_CALLMAKE"); break;
    case kTalkerEventNewCall:
        VLOG("TALKER::EVENT_CALL_NEWCALL");
        // An incoming call clears the flag, so on a team channel just the calling side joins the
        // conference when connected.
        outgoing_ = 0;
        break;
    case kTalkerEventConnected: {
        VLOG("TALKER::EVENT_CALL_CONNECTED");
        const int32_t kind = session_->GetChannelKind(channel_);
        if (kind == kChannelKindWhisper) {
            session_->PostTalkerMessage(MSG_TALKER_JOINCONF_OK, channel_);
        } else if (outgoing_ && component_ && kind == kChannelKindTeam) {
            session_->PostTalkerMessage(component_->JoinConference() < 0 ? MSG_TALKER_JOINCONF_FAIL : MSG_TALKER_JOINCONF_OK,
                                        channel_);
        }
        break;
    }
    case kTalkerEventNull:
        session_->PostTalkerMessage(MSG_TALKER_NOT_EXIST_OR_NOT_INIT, channel_);
        VLOG("TALKER::EVENT_CALL_NULL");
        break;
    case kTalkerEventSockClose:
        session_->PostTalkerMessage(MSG_TALKER_CHANNEL_CLOSE, channel_);
        VLOG("TALKER::EVENT_SOCK_CLOSE");
        break;
    case kTalkerEventAlerting: VLOG("TALKER::EVENT_CALL_ALERTING"); break;
    case kTalkerEventSetMediaProcess: {
        TalkerMediaObject* media = nullptr;
        if (component_ && component_->GetMediaObject(&media) == kSOk && media) {
            media->SetAudioProcess(1, 2, p1, &sink_);
            media->Release();
        }
        VLOG("TALKER::EVENT_CALL_SETMEDIAPROCESS");
        break;
    }
    default: break;
    }
    return 0;
}

void ReleaseTalker(CTalker*& talker) {
    if (!talker) return;
    CTalker* t = talker;
    // The owner's pointer is emptied first, so code reached from UnInit finds no talker through
    // it; the local copy carries the reference to Release.
    talker = nullptr;
    t->UnInit();
    t->Release();
}
