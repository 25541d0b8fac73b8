# The feature modules' share of a frame: Tick and every draw stage of all
# modules of the program's table while none of them is active.
if(TARGET appshell)
  yx_bench(bench_feature_frame SOURCES ${YX_ROOT}/bench/feature_frame.cpp LIBS appshell)
endif()
