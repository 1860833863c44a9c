/*
 * Checks how a bundle load asks an installed address convertor where its bundle is and what it
 * does with the answer. Tests set the fake's answer, start a load, run frames and compare the
 * recorded calls, the stored bundle options and the result or failure text. With the types Local
 * and Inner the load goes straight on to opening the address. With AssetPack and Web it asks for a
 * download and stands still until the test runs the stored callback; after a success it asks for
 * the local path and opens that. The last test replaces the convertor with an id transform.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/CatalogFixture.h"
#include "engine/TextAsset.h"

using namespace Orvel;
using namespace Orvel::AddressableAssets;

namespace {

// Answers as told and records every call in order.
class FakeConvertor final : public IAddressConvertor {
public:
    // These defaults amount to having no convertor: type Inner, the location's internal id as
    // address and an empty base path.
    AddressType type = AddressType::Inner;
    std::string address;  // empty: the location's internal id
    std::string basePath;
    // Without a value the load fails after its download; with one, that path is opened.
    std::optional<std::string> localPath;
    bool throwInGetAddress = false;
    bool throwInDownload = false;

    std::vector<std::string> calls;
    // Stays set after it has been called, so a test that starts a second download must clear it
    // first, or UntilDownload returns at once.
    std::function<void(bool)> download;  // the pending download's callback

    void GetAddress(const ResourceLocation& location, AddressType& outType, std::string& outAddress,
                    std::string& outBasePath) override {
        // Recorded before the throw, so a call that fails still shows up in the list.
        calls.push_back("GetAddress " + location.PrimaryKey());
        if (throwInGetAddress) throw std::runtime_error("web folder not set");
        outType = type;
        outAddress = address.empty() ? location.InternalId() : address;
        outBasePath = basePath;
    }
    void Download(AddressType t, const std::string& base, const std::string& addr,
                  std::function<void(bool)> callback) override {
        calls.push_back("Download " + std::to_string(static_cast<int>(t)) + " " + base + " " +
                        addr);
        // Kept before the throw, so a test can still answer a download whose request failed.
        download = std::move(callback);
        if (throwInDownload) throw std::runtime_error("the download could not be queued");
    }
    std::optional<std::string> GetLocalPath(AddressType t, const std::string& base,
                                            const std::string& addr) override {
        calls.push_back("GetLocalPath " + std::to_string(static_cast<int>(t)) + " " + base + " " +
                        addr);
        return localPath;
    }
};

class AddressablesHookTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        // Only the address of the fixture's member is handed over, so the tests can change the
        // answers after this call.
        Addressables::SetAddressConvertor(&convertor);
    }

    AsyncOperationHandle<TextAsset> LoadExtra() {
        return Addressables::LoadAssetAsync<TextAsset>("Assets/Text/extra.txt");
    }
    // The bundle's record as the catalog keeps it.
    static AssetBundleRequestOptions& ExtraOptions() {
        // The reference returned outlives both the init handle and the local list, so it is usable
        // only while the catalog itself keeps the record.
        auto init = Addressables::InitializeAsync();
        init.WaitForCompletion();
        std::vector<std::shared_ptr<ResourceLocation>> found;
        init.Result()->Locate("extra.bundle", ResourceTypes::AssetBundle, found);
        Addressables::Release(init);
        // at(0) throws if the bundle is not found, which fails the test instead of reading past an
        // empty list.
        return *found.at(0)->Data();
    }
    // Frames until the convertor was asked to download (or nothing more happens).
    void UntilDownload() {
        // Gives up silently after 30 frames. A test that goes on to call the callback relies on
        // the download having been requested, since calling an empty std::function throws.
        for (int i = 0; i < 30 && !convertor.download; ++i) Frames(1);
    }
    // A copy of the bundle somewhere only the convertor knows about.
    std::string MovedBundle() {
        const std::string moved = (root() / "data/pack/aa/extra.bundle").string();
        std::filesystem::create_directories(root() / "data/pack/aa");
        // A rename, not a copy: nothing is left at the internal id, so a load that succeeds must
        // have used the convertor's path. A second call in one test would throw because the source
        // is gone.
        std::filesystem::rename(BundlePath("extra.bundle"), moved);
        return moved;
    }

    FakeConvertor convertor;
};

TEST_F(AddressablesHookTest, WithoutAConvertorTheInternalIdIsOpened) {
    // Takes out the fake that SetUp installed.
    Addressables::SetAddressConvertor(nullptr);
    auto handle = LoadExtra();
    Pump(handle);
    ASSERT_NE(handle.Result(), nullptr) << handle.OperationExceptionText();
    const auto& options = ExtraOptions();
    EXPECT_EQ(options.m_AddressType, AddressType::Inner);
    EXPECT_EQ(options.m_Address, BundlePath("extra.bundle"));
    EXPECT_EQ(options.m_BasePath, "");
    Addressables::Release(handle);
    ExpectAllReleased();
}

// One answer of the convertor and the outcome of the load that follows it.
struct AnswerCase {
    const char* name;
    AddressType type;
    std::string address;  // "{moved}": the moved bundle; "": the internal id
    std::string failure;  // empty: the load succeeds
};

class AddressablesAnswerTest : public AddressablesHookTest,
                               public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AddressablesAnswerTest, TheLoaderFollowsTheConvertorsAnswer) {
    const AnswerCase& c = GetParam();
    // The file is moved only for the case that asks for it; the other cases leave the bundle at
    // its internal id.
    const std::string moved = c.address == "{moved}" ? MovedBundle() : "";
    convertor.type = c.type;
    convertor.address = moved.empty() ? c.address : moved;
    // These address types do not use the base path to find the file, yet it must still be stored
    // in the options, as checked below.
    convertor.basePath = "ignored";
    auto handle = LoadExtra();
    Pump(handle);
    if (c.failure.empty()) {
        ASSERT_NE(handle.Result(), nullptr) << handle.OperationExceptionText();
        EXPECT_EQ(handle.Result()->text(), "extra text");
    } else {
        EXPECT_NE(handle.OperationExceptionText().find(c.failure), std::string::npos)
            << handle.OperationExceptionText();
    }
    // Exactly one call: none of these types leads to a download or a local path query, even when
    // opening fails.
    EXPECT_EQ(convertor.calls, std::vector<std::string>{"GetAddress extra.bundle"});
    const auto& options = ExtraOptions();
    EXPECT_EQ(options.m_AddressType, c.type);
    EXPECT_EQ(options.m_BasePath, "ignored");
    Addressables::Release(handle);
    ExpectAllReleased();
}

// For NotExsit and the out-of-range 9 the fake answers with the internal id, but the failure
// quotes an empty path: the type alone decides that the address is not used. LocalUrl shows that a
// web address is refused even when its type says Local.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddressablesAnswerTest,
    ::testing::Values(AnswerCase{"LocalCopy", AddressType::Local, "{moved}", ""},
                      AnswerCase{"Inner", AddressType::Inner, "", ""},
                      AnswerCase{"LocalMissingFile", AddressType::Local, "/nowhere/extra.bundle",
                                 "cannot be opened from '/nowhere/extra.bundle'"},
                      AnswerCase{"LocalUrl", AddressType::Local, "https://cdn.example/extra.bundle",
                                 "web bundle loads are not supported by this engine"},
                      AnswerCase{"NotExsit", AddressType::NotExsit, "",
                                 "invalid bundle path '' for bundle 'extra.bundle'"},
                      AnswerCase{"OutOfRange", static_cast<AddressType>(9), "",
                                 "invalid bundle path ''"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AddressablesHookTest, ACustomLoadDownloadsThenAsksForTheLocalPathThenOpens) {
    // Moved once, before the loop; the second pass opens the same file again.
    convertor.localPath = MovedBundle();
    for (AddressType type : {AddressType::AssetPack, AddressType::Web}) {
        convertor.calls.clear();
        convertor.type = type;
        convertor.address = "aa/extra.bundle";
        convertor.basePath = "pack1";
        const std::string kind = std::to_string(static_cast<int>(type));
        // Drops the callback of the previous pass, so that UntilDownload waits for the new
        // request.
        convertor.download = nullptr;
        auto handle = LoadExtra();
        UntilDownload();
        // Extra frames give the load a chance to go on by itself, which it must not do before the
        // answer.
        Frames(3);
        EXPECT_EQ(convertor.calls,
                  (std::vector<std::string>{"GetAddress extra.bundle",
                                            "Download " + kind + " pack1 aa/extra.bundle"}));
        EXPECT_FALSE(handle.IsDone());  // no time-out: it waits for the download

        convertor.download(true);
        // No frame runs in between, so the local path is asked for inside the callback.
        EXPECT_EQ(convertor.calls.back(), "GetLocalPath " + kind + " pack1 aa/extra.bundle");
        Pump(handle);
        ASSERT_NE(handle.Result(), nullptr) << handle.OperationExceptionText();
        Addressables::Release(handle);
        ExpectAllReleased();
    }
}

TEST_F(AddressablesHookTest, AFailedDownloadFailsTheLoadWithTheCustomLoaderText) {
    convertor.type = AddressType::AssetPack;
    convertor.address = "aa/extra.bundle";
    auto handle = LoadExtra();
    UntilDownload();
    convertor.download(false);
    convertor.download(true);  // a second answer is ignored
    Pump(handle);
    EXPECT_EQ(handle.Status(), AsyncOperationStatus::Failed);
    // Compared as a whole, letter for letter. It names the convertor's address, not the bundle's
    // key.
    EXPECT_EQ(handle.OperationExceptionText(),
              "failed to load assetbundle 'aa/extra.bundle' frum custom loader.");
    // The stored exception shows its type only when thrown again; an exception of another type
    // would leave the test and fail it.
    try {
        std::rethrow_exception(handle.OperationException());
    } catch (const RemoteProviderException& e) {
        ASSERT_NE(e.Location(), nullptr);
        EXPECT_EQ(e.Location()->PrimaryKey(), "extra.bundle");
    }
    EXPECT_EQ(convertor.calls.size(), 2u);  // no GetLocalPath
    Addressables::Release(handle);
    ExpectAllReleased();
}

// Says where the custom path breaks: in GetAddress, in Download, or at the local path. An empty
// string there is still an answer, unlike std::nullopt.
struct CustomFailureCase {
    const char* name;
    bool throwInGetAddress;
    bool throwInDownload;
    std::optional<std::string> localPath;
    std::string failure;
};

class AddressablesCustomFailureTest : public AddressablesHookTest,
                                      public ::testing::WithParamInterface<CustomFailureCase> {};

TEST_P(AddressablesCustomFailureTest, FailsTheBundleLoad) {
    const CustomFailureCase& c = GetParam();
    convertor.type = AddressType::Web;
    convertor.throwInGetAddress = c.throwInGetAddress;
    convertor.throwInDownload = c.throwInDownload;
    convertor.localPath = c.localPath;
    auto handle = LoadExtra();
    UntilDownload();
    // When GetAddress throws, Download is never reached and there is no callback to call.
    if (convertor.download) convertor.download(true);
    Pump(handle);
    // Position 0 means the text must begin with the expected words, not merely contain them.
    EXPECT_EQ(handle.OperationExceptionText().find(c.failure), 0u)
        << handle.OperationExceptionText();
    Addressables::Release(handle);
    ExpectAllReleased();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddressablesCustomFailureTest,
    ::testing::Values(
        CustomFailureCase{"GetAddressThrows", true, false, "", "web folder not set"},
        // A late answer of a download that threw opens nothing.
        CustomFailureCase{"DownloadThrows", false, true, "", "the download could not be queued"},
        CustomFailureCase{"NoLocalPath", false, false, std::nullopt,
                          "bundle 'extra.bundle' has no local path after its download"},
        CustomFailureCase{"LocalPathMissing", false, false, "/nowhere.bundle",
                          "bundle 'extra.bundle' cannot be opened from '/nowhere.bundle'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AddressablesHookTest, ABundleIsResolvedOncePerLoadAndAgainAfterItClosed) {
    auto text = Addressables::LoadAssetAsync<TextAsset>("Assets/Text/hello.txt");
    // Both assets are in ui.bundle, so the two loads share one open bundle and one question to the
    // convertor.
    auto sprite = Addressables::LoadAssetAsync<Object>("Assets/UI/icon.png");
    Pump(text);
    Pump(sprite);
    EXPECT_EQ(convertor.calls, std::vector<std::string>{"GetAddress ui.bundle"});
    Addressables::Release(text);
    Addressables::Release(sprite);
    auto again = Addressables::LoadAssetAsync<TextAsset>("Assets/Text/hello.txt");
    Pump(again);
    // Releasing both loads closed the bundle, so opening it again asks again: 1 + 1 = 2 calls.
    EXPECT_EQ(convertor.calls.size(), 2u);
    Addressables::Release(again);
}

TEST_F(AddressablesHookTest, WaitingForALoadThatNeedsADownloadReturnsAtOnceStillRunning) {
    convertor.type = AddressType::AssetPack;
    auto handle = LoadExtra();
    // Waiting cannot bring a download to its end, so the call gives null and leaves the operation
    // running instead of failing it.
    EXPECT_EQ(handle.WaitForCompletion(), nullptr);
    EXPECT_FALSE(handle.IsDone());
    // rfind with position 0 only matches at the start, so this looks for calls that begin with
    // "Download".
    EXPECT_TRUE(std::none_of(convertor.calls.begin(), convertor.calls.end(),
                             [](const std::string& c) { return c.rfind("Download", 0) == 0; }));
    // Given back before its next ordinary run, it downloads nothing.
    Addressables::Release(handle);
    Frames(2);
    EXPECT_TRUE(std::none_of(convertor.calls.begin(), convertor.calls.end(),
                             [](const std::string& c) { return c.rfind("Download", 0) == 0; }));
    ExpectAllReleased();
}

TEST_F(AddressablesHookTest, ASynchronousWaitDoesNotFailAnotherCallersDownload) {
    convertor.type = AddressType::AssetPack;
    convertor.localPath = BundlePath("extra.bundle");
    auto waiting = LoadExtra();
    UntilDownload();
    auto sync = LoadExtra();  // the same operation
    // The wait gives up for this caller only; the shared operation must stay pending for the other
    // one.
    EXPECT_EQ(sync.WaitForCompletion(), nullptr);
    EXPECT_FALSE(waiting.IsDone());
    // Gives back one of two references, so the operation lives on for the first handle.
    Addressables::Release(sync);
    convertor.download(true);
    Pump(waiting);
    EXPECT_EQ(waiting.Status(), AsyncOperationStatus::Succeeded);
    EXPECT_NE(waiting.Result(), nullptr);
    Addressables::Release(waiting);
    Frames(2);
    ExpectAllReleased();
}

TEST_F(AddressablesHookTest, ADownloadThatEndsAfterTheReleaseOpensNothing) {
    convertor.type = AddressType::AssetPack;
    convertor.localPath = BundlePath("extra.bundle");
    auto handle = LoadExtra();
    UntilDownload();
    Addressables::Release(handle);
    convertor.download(true);
    Frames(2);
    // The two calls are GetAddress and Download. A third would mean that the late answer still
    // went on to ask for a local path.
    EXPECT_EQ(convertor.calls.size(), 2u);
    ExpectAllReleased();
}

TEST_F(AddressablesHookTest, TheTransformRedirectsTheCatalogsOwnFilesAndBundles) {
    Addressables::SetAddressConvertor(nullptr);
    // A patch's catalogue that moves the text into another bundle.
    const std::string patched = Write("data/patch/catalog.json", Read(root() / "aa/catalog.json"));
    // The bundle leaves its old place, so only the redirected path can be opened.
    std::filesystem::rename(BundlePath("extra.bundle"), root() / "data/patch/extra.bundle");
    std::vector<std::string> types;
    Addressables::SetInternalIdTransformFunc([&](const ResourceLocation& l) {
        types.push_back(l.ResourceType());
        if (l.ResourceType() == ResourceTypes::ContentCatalog) return patched;
        if (l.PrimaryKey() == "extra.bundle") return (root() / "data/patch/extra.bundle").string();
        return l.InternalId();
    });
    auto handle = LoadExtra();
    Pump(handle);
    ASSERT_NE(handle.Result(), nullptr) << handle.OperationExceptionText();
    // The transform is asked once per file in the order they are read: settings, catalogue,
    // bundle. The text asset inside the bundle has no file of its own and is not asked about.
    EXPECT_EQ(types,
              (std::vector<std::string>{"CatalogSettings", "ContentCatalog", "AssetBundle"}));
    Addressables::Release(handle);
    ExpectAllReleased();
}

}  // namespace
