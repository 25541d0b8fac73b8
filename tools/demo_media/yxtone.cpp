// Writes the demo game's sounds: short tunes of plain tones, as 16-bit PCM
// WAV effects or Ogg Vorbis music.
//   yxtone wav <out.wav> <notes>      e.g. "72:80 76:80 79:160" (MIDI note:ms)
//   yxtone ogg <out.ogg> <notes>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Sample rate shared by the synthesis and both writers, so length, pitch and file headers agree.
// main has Render turn the note list into mono float samples and passes them to WriteWav or
// WriteOgg, chosen by the first argument. The WAV path builds the file's bytes in memory with Le;
// the Ogg path feeds the samples to the Vorbis encoder in small chunks and writes pages as they
// fill.
constexpr int kRate = 22050;

// A soft-edged sine per note, so the tune does not click between notes.
std::vector<float> Render(const std::string& notes) {
    std::vector<float> out;
    std::istringstream in(notes);
    std::string item;
    while (in >> item) {
        int note = 0, ms = 0;
        // Items that do not parse, or last under 1 or over 10000 ms, are skipped without a
        // message.
        if (std::sscanf(item.c_str(), "%d:%d", &note, &ms) != 2 || ms <= 0 || ms > 10000) continue;
        // Note 69 is 440 Hz and twelve steps double it: 81 gives 880 Hz, 72 about 523 Hz.
        const double freq = 440.0 * std::pow(2.0, (note - 69) / 12.0);
        const int n = kRate * ms / 1000;
        // The fade is 220 samples, about 10 ms, but at most a quarter of the note. Even 1 ms has
        // 22 samples and an edge of 5, so the divisions below never see zero.
        const int edge = std::min(n / 4, kRate / 100);
        for (int i = 0; i < n; ++i) {
            double env = 1.0;
            if (i < edge) env = double(i) / edge;
            if (i > n - edge) env = double(n - i) / edge;
            // A note of 0 or less is a rest: it adds silent samples, so later notes keep their
            // time.
            const double v = note > 0 ? std::sin(2.0 * M_PI * freq * i / kRate) * 0.3 * env : 0.0;
            out.push_back(float(v));
        }
    }
    return out;
}

void Le(std::string& s, uint32_t v, int bytes) {
    // Lowest byte first: 0x1234 in two bytes is written as 34 12.
    for (int i = 0; i < bytes; ++i) s += char(v >> (8 * i));
}

bool WriteWav(const char* path, const std::vector<float>& pcm) {
    std::string data;
    // Render peaks at 0.3, so samples stay within about 9830 and the conversion cannot overflow.
    for (float f : pcm) Le(data, uint16_t(int16_t(f * 32767.0f)), 2);
    std::string w = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: a 44-byte header minus 8 is 36, plus the
    // samples.
    Le(w, uint32_t(36 + data.size()), 4);
    w += "WAVEfmt ";
    Le(w, 16, 4);
    Le(w, 1, 2);
    Le(w, 1, 2);
    Le(w, kRate, 4);
    Le(w, kRate * 2, 4);
    Le(w, 2, 2);
    Le(w, 16, 2);
    w += "data";
    Le(w, uint32_t(data.size()), 4);
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool ok = std::fwrite(w.data(), 1, w.size(), f) == w.size() &&
                    std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // fclose comes first in the condition so that the file is closed even after a failed write.
    return std::fclose(f) == 0 && ok;
}

bool WriteOgg(const char* path, const std::vector<float>& pcm) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, kRate, 0.1f) != 0) {
        std::fclose(f);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 20261212);
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page page;
    // Flushing pushes the three header packets out now, so that audio data starts on a fresh page,
    // as Vorbis in Ogg requires.
    while (ogg_stream_flush(&os, &page)) {
        std::fwrite(page.header, 1, size_t(page.header_len), f);
        std::fwrite(page.body, 1, size_t(page.body_len), f);
    }
    size_t at = 0;
    bool eos = false;
    while (!eos) {
        const size_t chunk = std::min<size_t>(1024, pcm.size() - at);
        if (chunk == 0) {
            // Zero samples tell the encoder the input is over. 7056 samples go in as six chunks of
            // 1024 and one of 912, and then this call leads to the last page, whose end mark stops
            // the outer loop.
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, int(chunk));
            for (size_t i = 0; i < chunk; ++i) buffer[0][i] = pcm[at + i];
            vorbis_analysis_wrote(&vd, int(chunk));
            at += chunk;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page)) {
                    std::fwrite(page.header, 1, size_t(page.header_len), f);
                    std::fwrite(page.body, 1, size_t(page.body_len), f);
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
    }
    // The info is cleared last because the encoder state was set up from it and refers to it.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: yxtone wav|ogg <out> \"<note:ms> ...\"\n");
        return 2;
    }
    const std::string kind = argv[1];
    const std::vector<float> pcm = Render(argv[3]);
    if (pcm.empty()) {
        std::fprintf(stderr, "yxtone: no notes\n");
        return 2;
    }
    const bool ok = kind == "wav" ? WriteWav(argv[2], pcm) : kind == "ogg" ? WriteOgg(argv[2], pcm) : false;
    if (!ok) {
        std::fprintf(stderr, "yxtone: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
