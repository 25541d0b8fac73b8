#pragma once
// What a display library exports besides the image functions: one create and
// one destroy function, looked up by name after the library is loaded.
#include "display/include/display.h"

extern "C" {
// Allocates the library's display object; null on failure. The object draws
// only after InitWindowed or InitFullscreen.
typedef IDisplay* (*CreateDisplayFunc)();
// Destroys an object made by the same library's create function; null is ignored.
typedef void (*DestroyDisplayFunc)(IDisplay* display);

// The library's own log lines (why a font sheet, a font list or a window
// set-up failed): one finished line of GBK text without a line end. The
// program installs its log here right after loading the library, before the
// create function, so every failure reaches the program's log; null restores
// the library's default (stderr). Lines come from the thread that calls the
// library.
typedef void (*DisplayLogSink)(const char* line);
typedef void (*SetDisplayLogSinkFunc)(DisplayLogSink sink);
}

// Every library exports its sink setter under this name.
constexpr const char* kSetDisplayLogSinkName = "SetDisplayLogSink";

// Library files (in the program folder) and export names by driver type:
// 0 the 2D library, 1 OpenGL, any other value the Direct3D-8-shaped one.
struct DisplayLibraryNames {
    const char* file;
    const char* create;
    const char* destroy;
};
constexpr DisplayLibraryNames kKestrixLibrary{"Kestrix.so", "CreateKestrix", "DestroyKestrix"};
constexpr DisplayLibraryNames kOsprixLibrary{"Osprix.so", "CreateOsprix", "DestroyOsprix"};
constexpr DisplayLibraryNames kMerlixLibrary{"Merlix.so", "CreateMerlix", "DestroyMerlix"};

inline const DisplayLibraryNames& DisplayLibraryForType(int type) {
    return type == 0 ? kKestrixLibrary : type == 1 ? kOsprixLibrary : kMerlixLibrary;
}
