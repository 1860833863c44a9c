#pragma once
// The fonts drawn from Debian's fonts at build time (tests/SdfTestFonts.cmake),
// read through the asset-bundle catalog as the game reads them.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/Application.h"
#include "engine/EngineFixture.h"
#include "engine/addressables/Addressables.h"
#include "engine/text/SdfFontAsset.h"
#include "engine/text/SdfSettings.h"

class BuiltFontsTest : public EngineTest {
protected:
    static constexpr const char* kLatin = "Fonts/DejaVuSans.sdffont";
    static constexpr const char* kCjk = "Fonts/DroidSansFallbackFull.sdffont";
    static constexpr const char* kSettings = "Fonts/TextSettings.sdfsettings";

    void SetUp() override {
        EngineTest::SetUp();
        data_ =
            std::filesystem::temp_directory_path() / ("sdf-fonts-" + std::to_string(::getpid()));
        std::filesystem::create_directories(data_);
        Orvel::Application::Configure(
            {std::string(HOST_SDF_FONTS_DIR) + "/package", data_.string()});
    }
    void TearDown() override {
        Orvel::AddressableAssets::AddressableUninitialize::Uninitialize();
        EngineTest::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(data_, ignored);
    }

    // Loads by address, running frames until done; null (and a test failure)
    // when the load fails.
    template <class T>
    T* Load(const std::string& address) {
        auto handle = Orvel::AddressableAssets::Addressables::LoadAssetAsync<T>(address);
        for (int i = 0; i < 30 && !handle.IsDone(); ++i) Frames(1);
        EXPECT_EQ(handle.Status(), Orvel::AddressableAssets::AsyncOperationStatus::Succeeded)
            << address << ": " << handle.OperationExceptionText();
        return handle.Result();
    }

    static std::string SourceFile(const std::string& name) {
        return std::string(HOST_SDF_FONTS_DIR) + "/src/text/Fonts/" + name;
    }

private:
    std::filesystem::path data_;
};
