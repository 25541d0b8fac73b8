/*
 * Plays one network stream at a time through a GStreamer playbin, driven by polling. Open builds
 * the pipeline, Play takes it to PAUSED so that the first data can arrive, and Poll pops the bus
 * messages with which Handle moves it on to PLAYING and makes events. A prerolling stream gets no
 * further unless Poll is called. Events raised in Play or Stop wait in pending and leave at the
 * next Poll, ahead of those from the bus. Video takes its own way: PullFrames copies the newest
 * sample of the appsink into a buffer the player owns.
 */
#include "platform/media_player.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "platform/diagnostics.h"

namespace platform {

namespace {

// playbin's flag bits: video, audio, subtitles.
constexpr guint kFlagVideo = 0x1, kFlagText = 0x4;

bool Headless() {
    const char* h = std::getenv("YX_HEADLESS");
    return h && *h && std::strcmp(h, "0") != 0;
}

// gst_init_check and the playbin look-up run once; the refusal is logged once.
bool MediaAvailable() {
    // The static's initialiser runs on the first call alone, so a failure is remembered too and is
    // not tried again in this process.
    static const bool available = [] {
        GError* error = nullptr;
        if (!gst_init_check(nullptr, nullptr, &error)) {
            ReportError("media player not available: %s", error ? error->message : "GStreamer did not start");
            if (error) g_error_free(error);
            return false;
        }
        GstElementFactory* playbin = gst_element_factory_find("playbin");
        if (!playbin) {
            ReportError("media player not available: no playbin element");
            return false;
        }
        gst_object_unref(playbin);
        return true;
    }();
    return available;
}

// The result is a floating element, or null when neither sink can be made; Open then leaves
// playbin to pick its own sink.
GstElement* MakeAudioSink() {
    // Headless runs have no sound device; the null sink keeps real time.
    GstElement* sink = Headless() ? nullptr : gst_element_factory_make("autoaudiosink", nullptr);
    if (!sink) {
        sink = gst_element_factory_make("fakesink", nullptr);
        // Without sync the null sink would swallow the sound as fast as it arrives, and the stream
        // would not run in real time.
        if (sink) g_object_set(sink, "sync", TRUE, nullptr);
    }
    return sink;
}

}  // namespace

// One pipeline with its bus and sink, and the flags that decide when it may go to PLAYING. Open
// fills the pointers and Close clears them; frames stays null for sound alone.
struct MediaPlayer::Impl {
    GstElement* pipeline = nullptr;
    GstBus* bus = nullptr;
    GstElement* frames = nullptr;  // the appsink, a reference of ours
    std::string url;
    MediaState state = MediaState::Stopped;
    bool wantPlaying = false;
    bool buffering = false;
    bool prerolled = false;  // the pipeline has stood in PAUSED with its first data
    int volume = 100;
    std::vector<MediaEvent> pending;
    std::vector<uint8_t> frame;
    int frameWidth = 0, frameHeight = 0;
    uint64_t frameCount = 0;

    // Repeating the current state gives no event, but an error text does, so a failure from
    // Stopped is still told.
    void Report(std::vector<MediaEvent>& out, MediaState s, std::string error = {}) {
        if (s == state && error.empty()) return;
        state = s;
        out.push_back({s, std::move(error)});
    }
    // Stops the data flow but keeps the pipeline, bus and url, so that Play can start the same
    // stream again.
    void Halt() {
        if (!pipeline) return;
        gst_element_set_state(pipeline, GST_STATE_NULL);
        // What the old stream still had to say is of no interest now.
        gst_bus_set_flushing(bus, TRUE);
        gst_bus_set_flushing(bus, FALSE);
        wantPlaying = false;
        buffering = false;
        prerolled = false;
    }
    void Handle(GstMessage* msg, std::vector<MediaEvent>& out);
    void PullFrames();
};

void MediaPlayer::Impl::Handle(GstMessage* msg, std::vector<MediaEvent>& out) {
    switch (GST_MESSAGE_TYPE(msg)) {
    case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gchar* debug = nullptr;
        gst_message_parse_error(msg, &error, &debug);
        const std::string text = error && error->message ? error->message : "unknown error";
        ReportError("media: %s: %s", url.c_str(), text.c_str());
        if (error) g_error_free(error);
        g_free(debug);
        Halt();
        Report(out, MediaState::Stopped, text);
        return;
    }
    case GST_MESSAGE_EOS:
        // EndOfStream goes out before Stopped, so a caller can tell a stream that ran out from one
        // that was stopped; both events come from the same message.
        Report(out, MediaState::EndOfStream);
        Halt();
        Report(out, MediaState::Stopped);
        return;
    case GST_MESSAGE_BUFFERING: {
        // Until the first preroll the pipeline stays in PAUSED by itself:
        // pausing and playing it while it prerolls can leave it waiting for
        // a preroll that never comes.
        gint percent = 100;
        gst_message_parse_buffering(msg, &percent);
        if (!wantPlaying) return;
        // Say 40, 70 and 100 arrive in a row after preroll: 40 pauses the pipeline and reports
        // Buffering, 70 changes nothing, and 100 sets it playing again. Playing is reported later,
        // when the pipeline's own state change comes through.
        if (percent < 100) {
            if (!buffering) {
                buffering = true;
                if (prerolled) gst_element_set_state(pipeline, GST_STATE_PAUSED);
            }
            Report(out, MediaState::Buffering);
        } else if (buffering) {
            buffering = false;
            if (prerolled) gst_element_set_state(pipeline, GST_STATE_PLAYING);
        }
        return;
    }
    case GST_MESSAGE_ASYNC_DONE:
        if (GST_MESSAGE_SRC(msg) != GST_OBJECT(pipeline) || prerolled) return;
        prerolled = true;
        // Preroll and full buffering are both needed, in either order: whichever comes last starts
        // playback, here or in the buffering case above.
        if (wantPlaying && !buffering) gst_element_set_state(pipeline, GST_STATE_PLAYING);
        return;
    case GST_MESSAGE_STATE_CHANGED: {
        // Elements inside the pipeline post state changes of their own; the pipeline's alone says
        // that the whole stream plays.
        if (GST_MESSAGE_SRC(msg) != GST_OBJECT(pipeline)) return;
        GstState oldState, newState, pendingState;
        gst_message_parse_state_changed(msg, &oldState, &newState, &pendingState);
        if (newState == GST_STATE_PLAYING && wantPlaying) Report(out, MediaState::Playing);
        return;
    }
    default: return;
    }
}

void MediaPlayer::Impl::PullFrames() {
    if (!frames) return;
    GstSample* last = nullptr;
    // Drains the sink and keeps the last sample only, so a slow caller sees the newest picture
    // instead of falling behind. The zero timeout means no waiting.
    while (GstSample* s = gst_app_sink_try_pull_sample(GST_APP_SINK(frames), 0)) {
        if (last) gst_sample_unref(last);
        last = s;
    }
    if (!last) return;
    GstVideoInfo info;
    GstBuffer* buffer = gst_sample_get_buffer(last);
    GstCaps* caps = gst_sample_get_caps(last);
    GstMapInfo map;
    if (buffer && caps && gst_video_info_from_caps(&info, caps) && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        const int w = GST_VIDEO_INFO_WIDTH(&info), h = GST_VIDEO_INFO_HEIGHT(&info);
        const int stride = GST_VIDEO_INFO_PLANE_STRIDE(&info, 0);
        const size_t row = static_cast<size_t>(w) * 4;
        // The last row may end without its padding, so it counts with row bytes, not stride. For w
        // 2, h 3 and stride 16 the map must hold 16 * 2 + 8 = 40 bytes.
        if (w > 0 && h > 0 && stride >= static_cast<int>(row) &&
            map.size >= static_cast<size_t>(stride) * static_cast<size_t>(h - 1) + row) {
            frame.resize(row * static_cast<size_t>(h));
            for (int y = 0; y < h; ++y)
                std::memcpy(frame.data() + row * static_cast<size_t>(y), map.data + static_cast<size_t>(stride) * y, row);
            frameWidth = w;
            frameHeight = h;
            ++frameCount;
        }
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(last);
}

MediaPlayer::MediaPlayer() : impl_(std::make_unique<Impl>()) {}
MediaPlayer::~MediaPlayer() { Close(); }

std::unique_ptr<MediaPlayer> MediaPlayer::Create() {
    if (!MediaAvailable()) return nullptr;
    return std::unique_ptr<MediaPlayer>(new MediaPlayer());
}

bool MediaPlayer::IsPlayableUrl(const std::string& url) {
    return strncasecmp(url.c_str(), "http://", 7) == 0 || strncasecmp(url.c_str(), "https://", 8) == 0;
}

bool MediaPlayer::Open(const std::string& url, int videoWidth, int videoHeight) {
    Close();
    if (!IsPlayableUrl(url)) {
        ReportError("media: refused %s: only http and https streams are played", url.c_str());
        return false;
    }
    Impl& m = *impl_;
    m.pipeline = gst_element_factory_make("playbin", nullptr);
    if (!m.pipeline) {
        ReportError("media: no playbin for %s", url.c_str());
        return false;
    }
    gst_object_ref_sink(m.pipeline);
    m.url = url;
    g_object_set(m.pipeline, "uri", url.c_str(), nullptr);
    if (GstElement* audio = MakeAudioSink()) g_object_set(m.pipeline, "audio-sink", audio, nullptr);
    // Scaling to the asked size happens inside the pipeline, and the sink drops old frames once
    // two are waiting, so a slow reader does not stall the stream.
    if (videoWidth > 0 && videoHeight > 0) {
        char description[256];
        std::snprintf(description, sizeof description,
                      "videoconvertscale ! appsink name=frames max-buffers=2 drop=true sync=true "
                      "caps=video/x-raw,format=BGRA,width=%d,height=%d,pixel-aspect-ratio=1/1",
                      videoWidth, videoHeight);
        GError* error = nullptr;
        GstElement* bin = gst_parse_bin_from_description(description, TRUE, &error);
        if (!bin) {
            ReportError("media: no video path for %s: %s", url.c_str(), error ? error->message : "?");
            if (error) g_error_free(error);
            Close();
            return false;
        }
        if (error) g_error_free(error);
        // This look-up adds a reference, which Close returns separately from the bin that playbin
        // owns.
        m.frames = gst_bin_get_by_name(GST_BIN(bin), "frames");
        g_object_set(m.pipeline, "video-sink", bin, nullptr);
    } else {
        guint flags = 0;
        g_object_get(m.pipeline, "flags", &flags, nullptr);
        // Without the video and text bits playbin builds no picture path at all, which leaves
        // sound alone.
        g_object_set(m.pipeline, "flags", flags & ~(kFlagVideo | kFlagText), nullptr);
    }
    g_object_set(m.pipeline, "volume", m.volume / 100.0, nullptr);
    m.bus = gst_element_get_bus(m.pipeline);
    m.state = MediaState::Stopped;
    m.frame.clear();
    m.frameWidth = m.frameHeight = 0;
    m.frameCount = 0;
    return true;
}

bool MediaPlayer::Play() {
    Impl& m = *impl_;
    if (!m.pipeline) return false;
    m.wantPlaying = true;
    m.buffering = false;
    m.prerolled = false;
    // The stream prerolls first; it plays once it has and has buffered.
    // A live source does not preroll: it plays at once, as does a stream
    // that prerolled within the call (no ASYNC_DONE follows either).
    GstStateChangeReturn r = gst_element_set_state(m.pipeline, GST_STATE_PAUSED);
    if (r == GST_STATE_CHANGE_NO_PREROLL || r == GST_STATE_CHANGE_SUCCESS) {
        m.prerolled = true;
        r = gst_element_set_state(m.pipeline, GST_STATE_PLAYING);
    }
    if (r == GST_STATE_CHANGE_FAILURE) {
        ReportError("media: %s would not start", m.url.c_str());
        m.Halt();
        m.Report(m.pending, MediaState::Stopped, "the stream would not start");
        return false;
    }
    m.Report(m.pending, MediaState::Connecting);
    return true;
}

void MediaPlayer::Stop() {
    Impl& m = *impl_;
    if (!m.pipeline) return;
    m.Halt();
    m.Report(m.pending, MediaState::Stopped);
}

void MediaPlayer::SetVolume(int volume) {
    // Stored even without a pipeline: Open applies it to the next one. playbin takes a factor, so
    // 40 becomes 0.4.
    impl_->volume = std::clamp(volume, 0, 100);
    if (impl_->pipeline) g_object_set(impl_->pipeline, "volume", impl_->volume / 100.0, nullptr);
}

void MediaPlayer::Close() {
    Impl& m = *impl_;
    // The pipeline has to reach NULL before its last reference goes; GStreamer does not allow
    // freeing a running element.
    if (m.pipeline) gst_element_set_state(m.pipeline, GST_STATE_NULL);
    if (m.frames) gst_object_unref(m.frames);
    if (m.bus) gst_object_unref(m.bus);
    if (m.pipeline) gst_object_unref(m.pipeline);
    m.frames = nullptr;
    m.bus = nullptr;
    m.pipeline = nullptr;
    m.wantPlaying = m.buffering = m.prerolled = false;
    m.state = MediaState::Stopped;
    m.pending.clear();
}

bool MediaPlayer::IsOpen() const { return impl_->pipeline != nullptr; }

void MediaPlayer::Poll(std::vector<MediaEvent>& events) {
    Impl& m = *impl_;
    for (MediaEvent& e : m.pending) events.push_back(std::move(e));
    m.pending.clear();
    if (!m.bus) return;
    while (GstMessage* msg = gst_bus_pop(m.bus)) {
        m.Handle(msg, events);
        gst_message_unref(msg);
        if (!m.bus) break;
    }
    m.PullFrames();
}

// The pointer leads into the player's own buffer: a later Poll may overwrite or move it and Open
// empties it, so use or copy the pixels before then.
bool MediaPlayer::LatestFrame(const uint8_t*& pixels, int& width, int& height) const {
    if (impl_->frame.empty()) return false;
    pixels = impl_->frame.data();
    width = impl_->frameWidth;
    height = impl_->frameHeight;
    return true;
}

uint64_t MediaPlayer::frameCount() const { return impl_->frameCount; }
MediaState MediaPlayer::state() const { return impl_->state; }
int MediaPlayer::volume() const { return impl_->volume; }

}  // namespace platform
