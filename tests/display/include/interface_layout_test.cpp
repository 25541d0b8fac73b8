// The operation table of IDisplay is the binary contract with display
// libraries built apart from the program: each operation must keep its slot.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "display/include/display.h"

namespace {

// Slot of a virtual member function under the Itanium C++ ABI (GCC, clang):
// the pointer holds 1 + the byte offset of the slot in the table.
template <typename F>
long Slot(F member) {
    // Mirrors the two words of a member function pointer, so that its bytes can be read as plain
    // integers.
    struct Raw {
        uintptr_t ptr;
        // Adjustment to the object pointer. The slot does not depend on it; it is here to give Raw
        // the full size.
        ptrdiff_t adj;
    } raw;
    // Stops the build where member pointers have another size, since the copy below would then
    // read or leave out the wrong bytes.
    static_assert(sizeof(F) == sizeof(Raw));
    // A member pointer cannot be cast to an integer, so its bytes are copied instead.
    std::memcpy(&raw, &member, sizeof raw);
    // An even value is taken as a plain function address. The -1 matches no expected slot, so an
    // operation that stops being virtual fails the test.
    if (!(raw.ptr & 1)) return -1;  // not virtual
    // With 8-byte pointers, slot 8 lies at byte 64 and is held as 65: (65 - 1) / 8 = 8.
    return long((raw.ptr - 1) / sizeof(void*));
}

// Compares the slot the compiler assigned with a number written by hand. Inserting, removing or
// moving an operation in IDisplay shifts those after it, and so would a virtual destructor
// declared ahead of them.
TEST(IDisplayLayout, EveryOperationKeepsItsSlot) {
    // The expected numbers are literals on purpose: deriving them from the row's position would
    // let a reordered table agree with a reordered interface. Slot deduces its type from the
    // argument, so an operation that gains an overload no longer compiles here.
    struct Case { long slot; long expect; const char* name; } cases[] = {
        {Slot(&IDisplay::IsWindowed), 0, "IsWindowed"},
        {Slot(&IDisplay::GetWidth), 1, "GetWidth"},
        {Slot(&IDisplay::GetHeight), 2, "GetHeight"},
        {Slot(&IDisplay::InitFullscreen), 3, "InitFullscreen"},
        {Slot(&IDisplay::InitWindowed), 4, "InitWindowed"},
        {Slot(&IDisplay::UpdateBounds), 5, "UpdateBounds"},
        {Slot(&IDisplay::ReleaseResources), 6, "ReleaseResources"},
        {Slot(&IDisplay::RestoreResources), 7, "RestoreResources"},
        {Slot(&IDisplay::Clear), 8, "Clear"},
        {Slot(&IDisplay::Present), 9, "Present"},
        {Slot(&IDisplay::CreateSurfaceFromImage), 10, "CreateSurfaceFromImage"},
        {Slot(&IDisplay::CreateDeferredSurface), 11, "CreateDeferredSurface"},
        {Slot(&IDisplay::CreateSurface), 12, "CreateSurface"},
        {Slot(&IDisplay::UpdateSurface), 13, "UpdateSurface"},
        {Slot(&IDisplay::ReleaseSurface), 14, "ReleaseSurface"},
        {Slot(&IDisplay::GetSurfaceWidth), 15, "GetSurfaceWidth"},
        {Slot(&IDisplay::GetSurfaceHeight), 16, "GetSurfaceHeight"},
        {Slot(&IDisplay::DrawSurface), 17, "DrawSurface"},
        {Slot(&IDisplay::SetPivot), 18, "SetPivot"},
        {Slot(&IDisplay::SetScale), 19, "SetScale"},
        {Slot(&IDisplay::SetRotation), 20, "SetRotation"},
        {Slot(&IDisplay::GrabScreenSurface), 21, "GrabScreenSurface"},
        {Slot(&IDisplay::GrabScreenImage), 22, "GrabScreenImage"},
        {Slot(&IDisplay::ReservedOp), 23, "ReservedOp"},
        {Slot(&IDisplay::SetTextureFilter), 24, "SetTextureFilter"},
        {Slot(&IDisplay::SetClipRect), 25, "SetClipRect"},
        {Slot(&IDisplay::GetClipRect), 26, "GetClipRect"},
        {Slot(&IDisplay::EnableClip), 27, "EnableClip"},
        {Slot(&IDisplay::IsClipEnabled), 28, "IsClipEnabled"},
        {Slot(&IDisplay::PushClipState), 29, "PushClipState"},
        {Slot(&IDisplay::PopClipState), 30, "PopClipState"},
        {Slot(&IDisplay::PushClipRect), 31, "PushClipRect"},
        {Slot(&IDisplay::SetTextureTileSize), 32, "SetTextureTileSize"},
        {Slot(&IDisplay::DrawPixel), 33, "DrawPixel"},
        {Slot(&IDisplay::DrawLine), 34, "DrawLine"},
        {Slot(&IDisplay::DrawPolygonShaded), 35, "DrawPolygonShaded"},
        {Slot(&IDisplay::DrawPolygon), 36, "DrawPolygon"},
        {Slot(&IDisplay::FillRect), 37, "FillRect"},
        {Slot(&IDisplay::FillRectGradient), 38, "FillRectGradient"},
        {Slot(&IDisplay::DrawRect), 39, "DrawRect"},
        {Slot(&IDisplay::DrawText), 40, "DrawText"},
        {Slot(&IDisplay::DrawTextBox), 41, "DrawTextBox"},
        {Slot(&IDisplay::DrawCodedTextBox), 42, "DrawCodedTextBox"},
        {Slot(&IDisplay::SetPaletteColor), 43, "SetPaletteColor"},
        {Slot(&IDisplay::SetFont), 44, "SetFont"},
        {Slot(&IDisplay::ParseTextCodes), 45, "ParseTextCodes"},
        {Slot(&IDisplay::GetTextExtent), 46, "GetTextExtent"},
        {Slot(&IDisplay::WrapText), 47, "WrapText"},
        {Slot(&IDisplay::GetPaletteColor), 48, "GetPaletteColor"},
        {Slot(&IDisplay::DrawImage), 49, "DrawImage"},
        {Slot(&IDisplay::CreateRotatedSurface), 50, "CreateRotatedSurface"},
        {Slot(&IDisplay::CreateScaledSurface), 51, "CreateScaledSurface"},
        {Slot(&IDisplay::SaveSurface), 52, "SaveSurface"},
        {Slot(&IDisplay::DrawTextFormat), 53, "DrawTextFormat"},
    };
    // Rows 0 to 53 make 54, so a change to the constant does not build until this table has a row
    // for each operation.
    static_assert(sizeof cases / sizeof cases[0] == kDisplayOperationCount);
    // EXPECT carries on after a mismatch, so one inserted operation lists by name everything it
    // displaced; the first name shows where the shift begins.
    for (const auto& c : cases) EXPECT_EQ(c.slot, c.expect) << c.name;
}

// The object must be just the pointer to its operation table. A data member would enlarge it and
// move the fields of classes derived from it, which separately built libraries would not know
// about.
TEST(IDisplayLayout, HoldsNoData) {
    EXPECT_EQ(sizeof(IDisplay), sizeof(void*));
}

}  // namespace
