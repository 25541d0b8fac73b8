# One talker's whole 20 ms voice frame: pitch, encode, framing, jitter buffer, decode, mix.
yx_bench(bench_voice_path SOURCES ${YX_ROOT}/bench/voice_path.cpp LIBS voice voicerelay vidmoracore)
