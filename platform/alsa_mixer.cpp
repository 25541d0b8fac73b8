/*
 * Presents an ALSA card's capture sources as one record control with numbered items, either a
 * multiplexer or a mixer. OpenAlsaRecordMixer opens and loads the card, by device name or from a
 * configuration text, and hands the handles to an AlsaRecordMixer. GetControl must then run first,
 * because it gathers the sources that the other methods index. Those sources are either a set of
 * capture switches or the entries of one enumerated list, and reading and writing follow whichever
 * was found.
 */
#include <alsa/asoundlib.h>

#include <cstring>

#include "platform/record_mixer.h"

namespace platform {

namespace {

// The match is case-sensitive: "Headphone" does not contain "Phone".
bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// Capture sources of the simple mixer: an exclusive group (the card's
// capture-source list: one source at a time) stands for a multiplexer;
// separate capture switches for a mixer.
class AlsaRecordMixer final : public RecordMixer {
public:
    // Takes over both handles. config is null when the card was opened by name alone.
    AlsaRecordMixer(snd_mixer_t* mixer, snd_config_t* config) : mixer_(mixer), config_(config) {}
    ~AlsaRecordMixer() override {
        snd_mixer_close(mixer_);
        if (config_) snd_config_delete(config_);
    }

    // Rebuilds the source lists for the asked type, so items and values from an earlier call no
    // longer apply. False means the card has no source of that kind.
    bool GetControl(uint32_t type, uint32_t* controlId, uint32_t* itemCount) override {
        Collect(type);
        if (elems_.empty() && enumElem_ == nullptr) return false;
        mode_ = type;
        *controlId = type == kMixerControlMux ? 2 : 1;
        *itemCount = static_cast<uint32_t>(names_.size());
        return true;
    }
    bool GetItems(std::vector<MixerItem>* items) override {
        items->clear();
        // Item ids start at 1, so names_[0] gets id 1; GetLineType counts back the same way. Names
        // are cut to 63 bytes.
        for (size_t i = 0; i < names_.size(); ++i) items->push_back({static_cast<uint32_t>(i + 1), names_[i].substr(0, 63)});
        return true;
    }
    bool GetLineType(uint32_t lineId, uint32_t* type) override {
        if (lineId == 0 || lineId > names_.size()) return false;
        *type = ComponentTypeForName(names_[lineId - 1]);
        return true;
    }
    bool GetValues(std::vector<bool>* values) override {
        // Takes in changes made by other programs since the last call; without it the cached
        // switch states could be old.
        snd_mixer_handle_events(mixer_);
        values->assign(names_.size(), false);
        if (enumElem_) {
            unsigned int item = 0;
            if (snd_mixer_selem_get_enum_item(enumElem_, SND_MIXER_SCHN_FRONT_LEFT, &item) < 0) return false;
            // A list has one current entry, so at most one flag is set.
            if (item < values->size()) (*values)[item] = true;
            return true;
        }
        for (size_t i = 0; i < elems_.size(); ++i) {
            int v = 0;
            if (snd_mixer_selem_get_capture_switch(elems_[i], SND_MIXER_SCHN_FRONT_LEFT, &v) < 0) return false;
            (*values)[i] = v != 0;
        }
        return true;
    }
    bool SetValues(const std::vector<bool>& values) override {
        if (enumElem_) {
            // A list selects one entry; "none" cannot be selected and keeps the current one.
            for (size_t i = 0; i < values.size() && i < names_.size(); ++i) {
                // The first true entry wins and later ones are ignored: {false, true, true}
                // selects entry 1.
                if (values[i]) return snd_mixer_selem_set_enum_item(enumElem_, SND_MIXER_SCHN_FRONT_LEFT,
                                                                    static_cast<unsigned>(i)) >= 0;
            }
            return true;
        }
        std::vector<bool> current;
        // The present state is needed to write only the switches that differ.
        if (!GetValues(&current)) return false;
        // Switch off first, so an exclusive group never sees two sources on.
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t i = 0; i < elems_.size() && i < values.size(); ++i) {
                // Pass 0 handles the sources to switch off, pass 1 those to switch on. Going from
                // {on, off} to {off, on}, pass 0 clears source 0 and pass 1 sets source 1.
                if (values[i] == current[i] || values[i] != (pass == 1)) continue;
                if (snd_mixer_selem_set_capture_switch_all(elems_[i], values[i] ? 1 : 0) < 0) return false;
            }
        }
        return true;
    }

private:
    // Fills names_ in step with elems_, or with the entries of enumElem_ when no fitting switch
    // exists. One index therefore serves names, values and elements alike.
    void Collect(uint32_t type) {
        elems_.clear();
        names_.clear();
        enumElem_ = nullptr;
        for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer_); e; e = snd_mixer_elem_next(e)) {
            if (!snd_mixer_selem_is_active(e)) continue;
            const std::string name = snd_mixer_selem_get_name(e);
            // Tested before the capture-switch check below, since a list element may have no such
            // switch and would be skipped. Only the first list is kept.
            if (type == kMixerControlMux && !enumElem_ && snd_mixer_selem_is_enum_capture(e)) enumElem_ = e;
            if (!snd_mixer_selem_has_capture_switch(e)) continue;
            const bool exclusive = snd_mixer_selem_has_capture_switch_exclusive(e);
            // A multiplexer takes only exclusive switches and a mixer only independent ones.
            if ((type == kMixerControlMux) != exclusive) continue;
            if (type == kMixerControlMixer && name == "Capture") continue;  // the master switch, not a source
            elems_.push_back(e);
            names_.push_back(name);
        }
        // Switches take precedence: the list is dropped when at least one was found, so the two
        // forms are never active together.
        if (!elems_.empty()) {
            enumElem_ = nullptr;
            return;
        }
        if (enumElem_) {
            int n = snd_mixer_selem_get_enum_items(enumElem_);
            for (int i = 0; i < n; ++i) {
                // Zero-filled and offered one byte short, so the text stays terminated. If the
                // name cannot be read, an empty one is still stored, which keeps later entries at
                // their right index.
                char buf[64] = {};
                snd_mixer_selem_get_enum_item_name(enumElem_, static_cast<unsigned>(i), sizeof buf - 1, buf);
                names_.emplace_back(buf);
            }
        }
    }

    snd_mixer_t* mixer_;
    // Null when no configuration text was given.
    snd_config_t* config_;
    uint32_t mode_ = 0;
    // The elements belong to mixer_ and end with it; they are not freed here.
    std::vector<snd_mixer_elem_t*> elems_;
    // Set only in list form, when elems_ is empty.
    snd_mixer_elem_t* enumElem_ = nullptr;
    std::vector<std::string> names_;
};

}  // namespace

// The first match decides, so the order of the tests matters: "Headphone Mic" is a microphone, and
// "PCM Mix" counts as analog because "Mix" is tested before "PCM".
uint32_t ComponentTypeForName(const std::string& name) {
    if (Contains(name, "Mic")) return kMixerSrcMicrophone;
    if (Contains(name, "Stereo Mix") || Contains(name, "Loopback") || Contains(name, "Mix")) return kMixerSrcAnalog;
    if (Contains(name, "PCM") || Contains(name, "Wave")) return kMixerSrcWaveOut;
    if (Contains(name, "Aux")) return kMixerSrcAuxiliary;
    if (Contains(name, "CD")) return kMixerSrcCompactDisc;
    if (Contains(name, "Line")) return kMixerSrcLine;
    if (Contains(name, "Phone")) return kMixerSrcTelephone;
    if (Contains(name, "Beep") || Contains(name, "Speaker")) return kMixerSrcPcSpeaker;
    if (Contains(name, "Digital") || Contains(name, "IEC958")) return kMixerSrcDigital;
    if (Contains(name, "Synth")) return kMixerSrcSynthesizer;
    return kMixerSrcUndefined;
}

std::unique_ptr<RecordMixer> OpenAlsaRecordMixer(const std::string& device, const std::string& configText,
                                                 std::string* error) {
    // Writes the reason only when the caller asked for one, and returns the null that each failure
    // path hands back.
    auto fail = [error](const char* what, int err) -> std::unique_ptr<RecordMixer> {
        if (error) *error = std::string(what) + ": " + snd_strerror(err);
        return nullptr;
    };
    snd_mixer_t* mixer = nullptr;
    int err = snd_mixer_open(&mixer, 0);
    if (err < 0) return fail("snd_mixer_open", err);
    snd_config_t* config = nullptr;
    // Without a text the device name is looked up in the system's ALSA configuration; with one,
    // the name is looked up in a private tree built from that text.
    if (configText.empty()) {
        err = snd_mixer_attach(mixer, device.c_str());
        if (err < 0) {
            snd_mixer_close(mixer);
            return fail("snd_mixer_attach", err);
        }
    } else {
        snd_input_t* in = nullptr;
        snd_ctl_t* ctl = nullptr;
        snd_hctl_t* hctl = nullptr;
        // The second call runs only if the first succeeded, so config may still be null in the
        // cleanup.
        if ((err = snd_config_top(&config)) < 0 ||
            (err = snd_input_buffer_open(&in, configText.data(), static_cast<ssize_t>(configText.size()))) < 0) {
            snd_mixer_close(mixer);
            if (config) snd_config_delete(config);
            return fail("config", err);
        }
        err = snd_config_load(config, in);
        // The text has been parsed into config by now, so the input can go whether or not loading
        // worked.
        snd_input_close(in);
        if (err >= 0) err = snd_ctl_open_lconf(&ctl, device.c_str(), 0, config);
        if (err >= 0) {
            err = snd_hctl_open_ctl(&hctl, ctl);
            // A control handle that no hctl took over has to be closed by hand.
            if (err < 0) snd_ctl_close(ctl);
        }
        if (err >= 0) {
            err = snd_mixer_attach_hctl(mixer, hctl);  // the mixer owns it from here
            if (err < 0) snd_hctl_close(hctl);
        }
        if (err < 0) {
            snd_mixer_close(mixer);
            snd_config_delete(config);
            return fail("snd_ctl_open_lconf", err);
        }
    }
    // Registering the simple element class must come before loading, otherwise the load yields no
    // simple elements for Collect to walk.
    if ((err = snd_mixer_selem_register(mixer, nullptr, nullptr)) < 0 || (err = snd_mixer_load(mixer)) < 0) {
        snd_mixer_close(mixer);
        if (config) snd_config_delete(config);
        return fail("snd_mixer_load", err);
    }
    // From here the object closes the mixer and deletes the config.
    return std::make_unique<AlsaRecordMixer>(mixer, config);
}

}  // namespace platform
