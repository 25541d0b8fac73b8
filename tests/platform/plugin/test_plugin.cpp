// A library for the loader tests: one exported function.
extern "C" __attribute__((visibility("default"))) int TestPluginAnswer(int x) { return x * 2 + 1; }
