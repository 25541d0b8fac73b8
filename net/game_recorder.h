#pragma once
// The session recorder and replay player. Recording and playback are not part
// of this build yet: the recorder stays off (mode 0) and the game loop's
// playback branch is never taken.

class CGameRecorder {
public:
    enum Mode { kOff = 0, kRecording = 1, kPlayback = 2 };
    int GetMode() const { return mode_; }
    // Prepares a loaded replay for playing; nothing is loaded while off.
    void StartPlayback();
    // While set, key strokes are kept out of a recording (a lock dialog is open).
    void SetInputMasked(bool on) { inputMasked_ = on; }
    bool InputMasked() const { return inputMasked_; }

private:
    int mode_ = kOff;
    bool inputMasked_ = false;
};

CGameRecorder& GameRecorder();
