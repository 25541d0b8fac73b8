// Component objects from a library's own factory, class-id texts, UTF-16
// strings and system error texts.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/component.h"
#include "core/text_util.h"
#include "platform/process.h"
#include "tests/core/component/calc_interface.h"

namespace {

// The test libraries lie beside the test program, in the program's folder.
TEST(Component, LoadsALibraryAndCallsItsObject) {
    ComModule module;
    void* object = nullptr;
    // The library lies on disk as Yxcalc.so, so the .dll name asked for here has to be matched to
    // it; the second load asks in upper case.
    ASSERT_EQ(CreateComObjectFromDll(&module, "yxcalc.dll", nullptr, kClsidCalc, kIidICalc, &object, nullptr), kSOk);
    ASSERT_TRUE(module);
    ASSERT_NE(object, nullptr);
    auto* calc = static_cast<ICalc*>(object);
    EXPECT_EQ(calc->Add(2, 40), 42);
    EXPECT_EQ(calc->Objects(), 1);

    // A second object through the same library's folder (module given).
    ComModule second;
    void* other = nullptr;
    ASSERT_EQ(CreateComObjectFromDll(&second, "YXCALC.DLL", nullptr, kClsidCalc, kIidIUnknown, &other, module.get()),
              kSOk);
    void* asCalc = nullptr;
    // Returns the same object with one more reference, so Objects() reports 2, for calc and other,
    // not 3. Both references must go before its count is 0.
    ASSERT_EQ(static_cast<IUnknown*>(other)->QueryInterface(kIidICalc, &asCalc), kSOk);
    EXPECT_EQ(static_cast<ICalc*>(asCalc)->Objects(), 2);
    static_cast<ICalc*>(asCalc)->Release();
    EXPECT_EQ(static_cast<IUnknown*>(other)->Release(), 0u);
    EXPECT_EQ(calc->Release(), 0u);
    // Libraries go after the last Release, since the objects' code lies in them and a later call
    // could run into unmapped memory.
    FreeComDll(&second);
    FreeComDll(&module);
    EXPECT_FALSE(module);
    FreeComDll(&module);  // nothing held: nothing to do
}

// Each failure has its answer, and the object pointer is always cleared.
TEST(Component, FailuresAnswerWithTheirResult) {
    const Clsid unknown{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    // loaded tells whether module holds the library after the failure: one that lacks the factory
    // export, the class or the interface stays held, while a missing file leaves module empty.
    struct Case { const char* dll; Clsid clsid; Iid iid; HResult result; bool loaded; };
    const Case cases[] = {
        {"nosuchlibrary.dll", kClsidCalc, kIidICalc, kEFail, false},
        {"yxnofactory.dll", kClsidCalc, kIidICalc, kEFail, true},
        {"yxcalc.dll", unknown, kIidICalc, kClassENotAvailable, true},
        {"yxcalc.dll", kClsidCalc, unknown, kENoInterface, true},
    };
    for (const Case& c : cases) {
        ComModule module;
        // Starts non-null, so the check for null below proves that the call cleared it.
        void* object = reinterpret_cast<void*>(uintptr_t(1));
        EXPECT_EQ(CreateComObjectFromDll(&module, c.dll, nullptr, c.clsid, c.iid, &object, nullptr), c.result) << c.dll;
        EXPECT_EQ(object, nullptr) << c.dll;
        EXPECT_EQ(bool(module), c.loaded) << c.dll;
    }
    EXPECT_EQ(CreateComObjectFromDll(nullptr, "yxcalc.dll", nullptr, kClsidCalc, kIidICalc, nullptr, nullptr),
              kEPointer);
}

TEST(Component, FullPathAndAutomaticFreeing) {
    char dir[1024];
    ASSERT_TRUE(GetModuleDir(dir, sizeof dir));
    ComModule module;
    void* object = nullptr;
    const std::string path = std::string(dir) + "Yxcalc.so";
    ASSERT_EQ(CreateComObjectFromFullPath(&module, path.c_str(), nullptr, kClsidCalc, kIidICalc, &object), kSOk);
    char moduleDir[1024];
    ASSERT_TRUE(GetModuleDir(moduleDir, sizeof moduleDir, module.get()));
    EXPECT_STREQ(moduleDir, dir);
    char tiny[4];
    // Too small a buffer gives false but still receives a cut, terminated text: three characters
    // and the zero.
    EXPECT_FALSE(GetModuleDir(tiny, sizeof tiny, module.get()));
    EXPECT_EQ(std::strlen(tiny), 3u);
    // Released before the next part, because another live object of the library would make
    // DllCanUnloadNow refuse and keep the final count at 1.
    static_cast<ICalc*>(object)->Release();

    // Kept while an object lives, let go once none does.
    void* kept = nullptr;
    ASSERT_EQ(CreateComObjectAutoFree("yxcalc.dll", nullptr, kClsidCalc, kIidICalc, &kept, nullptr), kSOk);
    // The result is the number of libraries still held: 1 while kept lives, 0 after its Release.
    EXPECT_EQ(FreeUnusedComDlls(), 1);
    EXPECT_EQ(static_cast<ICalc*>(kept)->Add(1, 1), 2);
    static_cast<ICalc*>(kept)->Release();
    EXPECT_EQ(FreeUnusedComDlls(), 0);
}

TEST(Component, ClassIdTexts) {
    char text[64];
    ASSERT_EQ(ClsidToText(kClsidCalc, text, sizeof text), kSOk);
    EXPECT_STREQ(text, "{6B1E2C40-93A1-4D0F-8E11-2A57C39004BD}");
    Clsid back;
    EXPECT_EQ(TextToClsid(&back, text), kSOk);
    EXPECT_EQ(back, kClsidCalc);
    EXPECT_EQ(TextToClsid(&back, "{6b1e2c40-93a1-4d0f-8e11-2a57c39004bd}"), kSOk) << "either case";
    EXPECT_EQ(back, kClsidCalc);
    // The text has 36 characters and two braces, 39 bytes with the zero, so 38 is one short.
    char small[38];
    EXPECT_EQ(ClsidToText(kClsidCalc, small, sizeof small), kEInsufficientBuffer);
    EXPECT_STREQ(small, "");
    // In turn: empty, no braces, a digit short, a wrong separator, a letter beyond F, and a
    // missing dash made up for by an extra digit, so that the length of 38 is right and just the
    // layout is wrong.
    const char* bad[] = {"", "6B1E2C40-93A1-4D0F-8E11-2A57C39004BD", "{6B1E2C40-93A1-4D0F-8E11-2A57C39004B}",
                         "{6B1E2C40x93A1-4D0F-8E11-2A57C39004BD}", "{6B1E2C40-93A1-4D0F-8E11-2A57C39004BG}",
                         "{6B1E2C40-93A1-4D0F-8E112A57C39004BD0}"};
    // back still holds kClsidCalc here, so the first bad text shows that a refusal clears it.
    for (const char* t : bad) {
        EXPECT_EQ(TextToClsid(&back, t), kCoEClassString) << t;
        EXPECT_EQ(back, Clsid{}) << t;
    }
    EXPECT_EQ(TextToClsid(&back, nullptr), kCoEClassString);
}

// GBK to UTF-16 and back, Chinese and characters beyond the first plane.
TEST(Component, StringsBetweenGbkAndUtf16) {
    struct Case { const char* gbk; std::u16string wide; };
    const Case cases[] = {
        {"", u""}, {"abc", u"abc"}, {"中文 ok", u"中文 ok"}, {"\xA1\xA1", u"\u3000"},
    };
    for (const Case& c : cases) {
        Bstr b = AnsiToBstr(c.gbk);
        ASSERT_TRUE(b);
        // The length leaves out the closing zero, which is checked on its own below.
        EXPECT_EQ(BstrLength(b.get()), c.wide.size());
        EXPECT_EQ(std::u16string(b.get(), BstrLength(b.get())), c.wide);
        EXPECT_EQ(b.get()[c.wide.size()], u'\0');
        auto back = BstrToAnsi(b.get());
        ASSERT_TRUE(back);
        EXPECT_STREQ(back.get(), c.gbk);
    }
    EXPECT_FALSE(AnsiToBstr(nullptr));
    EXPECT_FALSE(BstrToAnsi(nullptr));
    // A lone surrogate is not text.
    Bstr b = AnsiToBstr("ab");
    // Replaces the b with the first half of a surrogate pair; the closing zero follows it instead
    // of a second half.
    b.get()[1] = char16_t(0xD800);
    EXPECT_FALSE(BstrToAnsi(b.get()));
}

TEST(Component, SystemErrorTexts) {
    struct Case { int code; int size; const char* text; };
    // The code is printed in hex: 13 gives d and 123456 gives 1e240. An unknown code leaves the
    // part after the colon empty, and a size of 8 leaves seven characters and the zero.
    const Case cases[] = {
        {ENOENT, 256, "2:No such file or directory"},
        {EACCES, 256, "d:Permission denied"},
        {123456, 256, "1e240:"},
        {ENOENT, 8, "2:No su"},
    };
    for (const Case& c : cases) {
        char out[256];
        FormatWin32Error(c.code, out, c.size);
        EXPECT_STREQ(out, c.text) << c.code;
    }
}

}  // namespace
