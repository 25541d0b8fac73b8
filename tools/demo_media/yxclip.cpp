// Writes the demo's live-video clip: GStreamer's test picture and a test
// tone encoded as Theora and Vorbis in Ogg.
//   yxclip <out.ogg> [width height seconds]
#include <gst/gst.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Builds one GStreamer pipeline from a text description, runs it to the end and reports the result
// as the exit code. A video and an audio branch meet in a single Ogg muxer that feeds the output
// file. Both sources have a fixed buffer count worked out from the length, which is what makes the
// pipeline finish by itself.
int main(int argc, char** argv) {
    if (argc != 2 && argc != 5) {
        std::fprintf(stderr, "usage: yxclip <out.ogg> [width height seconds]\n");
        return 2;
    }
    const int width = argc == 5 ? std::atoi(argv[2]) : 330;
    const int height = argc == 5 ? std::atoi(argv[3]) : 270;
    const int seconds = argc == 5 ? std::atoi(argv[4]) : 10;
    // atoi turns text that is not a number into 0, so this check rejects that as well.
    if (width <= 0 || height <= 0 || seconds <= 0 || seconds > 600) {
        std::fprintf(stderr, "yxclip: bad size or length\n");
        return 2;
    }
    GError* error = nullptr;
    if (!gst_init_check(&argc, &argv, &error)) {
        std::fprintf(stderr, "yxclip: GStreamer did not start: %s\n", error ? error->message : "?");
        return 1;
    }
    constexpr int kFps = 25, kRate = 22050, kSamples = 1024;
    // Ten seconds make 250 video frames and 10 * 22050 / 1024 = 215 audio buffers; the division
    // rounds down, so the tone ends about 15 ms before the picture. The closing "mux." links the
    // audio branch to the muxer named in the video branch.
    const std::string description =
        "videotestsrc num-buffers=" + std::to_string(seconds * kFps) + " pattern=smpte ! video/x-raw,width=" +
        std::to_string(width) + ",height=" + std::to_string(height) + ",framerate=" + std::to_string(kFps) +
        "/1 ! videoconvert ! theoraenc ! oggmux name=mux ! filesink location=\"" + argv[1] +
        "\" audiotestsrc num-buffers=" + std::to_string(seconds * kRate / kSamples) +
        " samplesperbuffer=" + std::to_string(kSamples) + " volume=0.2 freq=440 ! audio/x-raw,rate=" +
        std::to_string(kRate) + ",channels=1 ! audioconvert ! vorbisenc ! mux.";
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    if (!pipeline) {
        std::fprintf(stderr, "yxclip: %s\n", error ? error->message : "no pipeline");
        return 1;
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    // Test sources of a fixed length always end; the limit only stops a
    // stuck pipeline (two minutes failed builds on a loaded machine).
    GstMessage* msg = gst_bus_timed_pop_filtered(bus, 20 * 60 * GST_SECOND,
                                                 static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    int rc = 0;
    // A null message means the wait ran out; neither end of stream nor an error arrived.
    if (!msg) {
        std::fprintf(stderr, "yxclip: the encoder did not finish\n");
        rc = 1;
    } else if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR) {
        GError* e = nullptr;
        gst_message_parse_error(msg, &e, nullptr);
        std::fprintf(stderr, "yxclip: %s\n", e ? e->message : "error");
        if (e) g_error_free(e);
        rc = 1;
    }
    if (msg) gst_message_unref(msg);
    gst_object_unref(bus);
    // Elements must be back in the NULL state before the last reference goes, so this comes before
    // the pipeline's unref, on failure too.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return rc;
}
