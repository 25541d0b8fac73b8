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
}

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
