/*
 * Finds the source-choosing control of a recording mixer and switches its items on and off. After
 * Open, SelectMicrophone or SelectPlayback runs FindControl, which caches the control's type, item
 * count and items, and then remembers an item index. The Set and Get methods act on that index
 * through SwitchItem and ReadItem, so a successful Select call has to come first. Close, which the
 * destructor also runs, switches the item noted by SelectMicrophone back on.
 */
#include "core/recording_line_selector.h"

#include <string>

using platform::MixerItem;

RecordingLineSelector::RecordingLineSelector()
    : RecordingLineSelector([](int id) { return platform::OpenAlsaRecordMixer("hw:" + std::to_string(id)); }) {}

RecordingLineSelector::RecordingLineSelector(MixerOpener opener) : opener_(std::move(opener)) {}

RecordingLineSelector::~RecordingLineSelector() { Close(); }

bool RecordingLineSelector::Open(int mixerId) {
    // Closing first puts the old mixer's source back before that mixer is replaced. An empty
    // opener counts as a failed open.
    Close();
    mixer_ = opener_ ? opener_(mixerId) : nullptr;
    if (!mixer_) return false;
    opened_ = true;
    return true;
}

void RecordingLineSelector::Close() {
    if (opened_ && mixer_) {
        // Must run before the mixer is released, because SwitchItem works through it. The result
        // is ignored, so closing goes on even if the restore fails.
        if (restore_) SwitchItem(previousItem_, true);
        mixer_.reset();
    }
    opened_ = false;
    restore_ = false;
}

bool RecordingLineSelector::FindControl(uint32_t* controlId) {
    if (!mixer_ || !opened_) return false;
    uint32_t id = 0, count = 0;
    // The mixer type is tried before the multiplexer type; the type found decides later whether
    // SwitchItem clears the other items.
    if (mixer_->GetControl(platform::kMixerControlMixer, &id, &count)) {
        controlType_ = platform::kMixerControlMixer;
    } else if (mixer_->GetControl(platform::kMixerControlMux, &id, &count)) {
        controlType_ = platform::kMixerControlMux;
    } else {
        return false;
    }
    controlId_ = id;
    // Handed out before the item checks, so the caller may receive an id even when the method
    // returns false.
    if (controlId) *controlId = id;
    itemCount_ = count;
    if (count == 0) return false;
    items_.clear();
    if (!mixer_->GetItems(&items_)) return false;
    // Keeps each index into items_ below itemCount_, the bound that SwitchItem and ReadItem test.
    if (items_.size() > count) items_.resize(count);
    return true;
}

bool RecordingLineSelector::SelectMicrophone(uint32_t* controlId) {
    if (!FindControl(controlId)) return false;
    micItem_ = kNoMixerItem;
    for (uint32_t i = 0; i < items_.size() && micItem_ == kNoMixerItem; ++i) {
        uint32_t type = 0;
        if (mixer_->GetLineType(items_[i].lineId, &type) && type == platform::kMixerSrcMicrophone) micItem_ = i;
    }
    // The exact name is a fallback, searched only when no line reports the microphone type.
    for (uint32_t i = 0; i < items_.size() && micItem_ == kNoMixerItem; ++i) {
        if (items_[i].name == "Microphone") micItem_ = i;
    }
    if (micItem_ == kNoMixerItem) return false;
    std::vector<bool> values;
    // Notes the first item that is on, for Close to restore. If the values cannot be read, the
    // selection still succeeds and no new note is made.
    if (mixer_->GetValues(&values)) {
        for (uint32_t i = 0; i < values.size(); ++i) {
            if (values[i]) {
                previousItem_ = i;
                restore_ = true;
                break;
            }
        }
    }
    return true;
}

uint32_t RecordingLineSelector::FindSource(uint32_t type, const char* name) {
    uint32_t found = kNoMixerItem;
    uint32_t foundLine = 0;
    for (uint32_t i = 0; i < items_.size(); ++i) {
        uint32_t t = 0;
        if (!mixer_->GetLineType(items_[i].lineId, &t) || t != type) continue;
        // Among lines of the same type the lowest line id wins, not the first item: ids 7 and 3
        // give the item with id 3.
        if (found == kNoMixerItem || items_[i].lineId < foundLine) {
            found = i;
            foundLine = items_[i].lineId;
        }
    }
    if (found != kNoMixerItem) return found;
    for (uint32_t i = 0; i < items_.size(); ++i) {
        if (items_[i].name == name) return i;
    }
    return kNoMixerItem;
}

bool RecordingLineSelector::SelectPlayback(uint32_t* controlId) {
    if (!FindControl(controlId)) return false;
    otherItem_ = kNoMixerItem;
    struct Try {
        uint32_t type;
        const char* name;
    };
    // In order of preference: a later entry is tried only when the earlier ones match neither by
    // type nor by name.
    const Try tries[] = {{platform::kMixerSrcAnalog, "Stereo Mix"},
                         {platform::kMixerSrcWaveOut, "Wave"},
                         {platform::kMixerSrcAuxiliary, "Aux"}};
    playbackItem_ = kNoMixerItem;
    for (const Try& t : tries) {
        playbackItem_ = FindSource(t.type, t.name);
        if (playbackItem_ != kNoMixerItem) return true;
    }
    // Last resort: the first item whose type lies in the source range and is not the microphone.
    for (uint32_t i = 0; i < items_.size(); ++i) {
        uint32_t t = 0;
        if (mixer_->GetLineType(items_[i].lineId, &t) && t >= platform::kMixerSrcUndefined &&
            t <= platform::kMixerSrcAnalog && t != platform::kMixerSrcMicrophone) {
            playbackItem_ = i;
            return true;
        }
    }
    return false;
}

bool RecordingLineSelector::SwitchItem(uint32_t index, bool on) {
    // An item that was never found holds kNoMixerItem, the largest uint32_t, so this bound refuses
    // it too.
    if (!mixer_ || itemCount_ == 0 || index >= itemCount_) return false;
    std::vector<bool> values;
    if (!mixer_->GetValues(&values)) return false;
    // Sizes the list to the item count so that values[index] exists; added entries are off. The
    // whole list is written back, which keeps the other items of a mixer-type control as they
    // were.
    values.resize(itemCount_);
    // A multiplexer listens to one source at a time.
    if (on && controlType_ == platform::kMixerControlMux) values.assign(itemCount_, false);
    values[index] = on;
    return mixer_->SetValues(values);
}

bool RecordingLineSelector::ReadItem(uint32_t index, bool* value) {
    if (!mixer_ || itemCount_ == 0 || index >= itemCount_ || !value) return false;
    std::vector<bool> values;
    if (!mixer_->GetValues(&values) || index >= values.size()) return false;
    *value = values[index];
    return true;
}

// The control id is ignored; the item comes from the last SelectMicrophone.
bool RecordingLineSelector::SetMicrophoneOn(uint32_t, bool on) { return SwitchItem(micItem_, on); }
bool RecordingLineSelector::GetMicrophoneOn(bool* value) { return ReadItem(micItem_, value); }
bool RecordingLineSelector::SetPlaybackOn(bool on) { return SwitchItem(playbackItem_, on); }
bool RecordingLineSelector::GetPlaybackOn(bool* value) { return ReadItem(playbackItem_, value); }
