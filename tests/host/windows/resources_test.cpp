// The resources compiled into velmora.exe, read back the way Windows reads them.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/windows/project_settings.h"

namespace {

// Two levels make a macro argument such as VELMORA_EXPECTED_VERSION expand to its string literal
// before L is pasted on. A single level would paste L onto the macro's name instead.
#define VELMORA_WIDEN_(text) L##text
#define VELMORA_WIDEN(text) VELMORA_WIDEN_(text)

std::wstring ExecutablePath() {
    return ProjectSettings::ExecutableFolder() + L"\\velmora.exe";
}

class VersionResourceTest : public testing::Test {
  protected:
    // Reads the whole version block once per test. A zero size means the file is missing or has no
    // version resource, and the ASSERT stops the test before data_ is used.
    void SetUp() override {
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(ExecutablePath().c_str(), &ignored);
        ASSERT_GT(size, 0u);
        data_.resize(size);
        ASSERT_TRUE(GetFileVersionInfoW(ExecutablePath().c_str(), 0, size, data_.data()));
    }

    // Looks up a string in one fixed language and code page block. A failed lookup returns a
    // placeholder, so EXPECT_EQ prints a readable mismatch instead of reading a null pointer.
    std::wstring Text(const std::wstring& name) {
        const std::wstring path = L"\\StringFileInfo\\040904e4\\" + name;
        wchar_t* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(data_.data(), path.c_str(), reinterpret_cast<void**>(&value),
                            &length) ||
            !value) {
            return L"<missing>";
        }
        // The reported length counts the terminating null, which is dropped here. A zero length
        // gives an empty string.
        return std::wstring(value, length > 0 ? length - 1 : 0);
    }

    std::vector<char> data_;
};

TEST_F(VersionResourceTest, VersionsAndNamesComeFromTheIdentity) {
    EXPECT_EQ(Text(L"ProductVersion"), VELMORA_WIDEN(VELMORA_EXPECTED_VERSION));
    EXPECT_EQ(Text(L"FileVersion"), VELMORA_WIDEN(VELMORA_EXPECTED_VERSION));
    EXPECT_EQ(Text(L"ProductVersion"), L"1.0.1+2");
    EXPECT_EQ(Text(L"CompanyName"), VELMORA_WIDEN(VELMORA_EXPECTED_COMPANY));
    EXPECT_EQ(Text(L"ProductName"), VELMORA_WIDEN(VELMORA_EXPECTED_PRODUCT));
    EXPECT_EQ(Text(L"OriginalFilename"), L"velmora.exe");
}

// MAKELONG(low, high) puts the first number in the high word. For 1.0.1+2, read as 1, 0, 1, 2, the
// MS half is 0x00010000 and the LS half is 0x00010002, which the last two checks fix independently
// of the macros.
TEST_F(VersionResourceTest, BinaryVersionHoldsTheFourNumbers) {
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(data_.data(), L"\\", reinterpret_cast<void**>(&info), &length));
    ASSERT_NE(info, nullptr);
    const unsigned expected[] = {VELMORA_EXPECTED_VERSION_BINARY};
    EXPECT_EQ(info->dwFileVersionMS, MAKELONG(expected[1], expected[0]));
    EXPECT_EQ(info->dwFileVersionLS, MAKELONG(expected[3], expected[2]));
    EXPECT_EQ(info->dwProductVersionMS, info->dwFileVersionMS);
    EXPECT_EQ(info->dwProductVersionLS, info->dwFileVersionLS);
    EXPECT_EQ(info->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(info->dwFileVersionLS, 0x00010002u);
}

class ModuleResourceTest : public testing::Test {
  protected:
    void SetUp() override {
        // Loads the file as a data file and image resource, so none of its code runs, yet
        // FindResourceW and LoadImageW can still use the module.
        module_ = LoadLibraryExW(ExecutablePath().c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override {
        if (module_) {
            FreeLibrary(module_);
        }
    }

    // Returns an empty string when the resource is absent, and callers treat that as failure. The
    // bytes are copied so they stay valid after TearDown frees the module.
    std::string Bytes(const wchar_t* name, const wchar_t* type) {
        HRSRC found = FindResourceW(module_, name, type);
        if (!found) {
            return {};
        }
        HGLOBAL loaded = LoadResource(module_, found);
        const char* bytes = static_cast<const char*>(LockResource(loaded));
        return bytes ? std::string(bytes, SizeofResource(module_, found)) : std::string();
    }

    HMODULE module_ = nullptr;
};

TEST_F(ModuleResourceTest, ManifestAsksNoElevationPerMonitorDpiAndWindows10) {
    // Searches the raw manifest text, so these checks depend on the exact attribute spelling and
    // quoting.
    const std::string manifest = Bytes(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_FALSE(manifest.empty());
    EXPECT_NE(manifest.find(R"(<requestedExecutionLevel level="asInvoker")"), std::string::npos);
    EXPECT_NE(manifest.find(">PerMonitorV2</dpiAwareness>"), std::string::npos);
    EXPECT_NE(manifest.find(R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)"),
              std::string::npos);
}

TEST_F(ModuleResourceTest, IconGroup101LoadsAtSmallAndLargeSizes) {
    EXPECT_FALSE(Bytes(MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14)).empty());  // RT_GROUP_ICON
    // Each size is loaded and destroyed at once, so a missing size fails only that size and no
    // icon handle outlives the loop.
    for (int size : {16, 32, 48}) {
        HANDLE icon = LoadImageW(module_, MAKEINTRESOURCEW(101), IMAGE_ICON, size, size, 0);
        EXPECT_NE(icon, nullptr) << size;
        if (icon) {
            DestroyIcon(static_cast<HICON>(icon));
        }
    }
}

}  // namespace
