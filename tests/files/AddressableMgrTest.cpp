/*
 * Checks how an asset bundle's location is turned into a place to read it from, first by asking
 * the manager directly and then by loading assets through the addressables catalog. Tests write
 * catalogues and file copies into a scratch package, then ask for an address, a transformed path
 * or a download. The catalog tests add real bundles and run frames until the loads end. Manager,
 * web request queue and pack store are shared by the whole process, so fixtures reset them around
 * tests and FreshPackage does so between table rows. Catalogues must be written before the file
 * system is initialised.
 */
#include "files/assets/AddressableMgr.h"

#include <memory>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Singleton.h"
#include "engine/EngineFixture.h"
#include "engine/TextAsset.h"
#include "engine/addressables/Addressables.h"
#include "files/AssetPackageFixture.h"
#include "files/DynamicStringCachingManager.h"
#include "files/FileSystemFixture.h"
#include "files/ScriptBindings.h"
#include "files/assets/WebAssetMgr.h"
#include "files/dev/RemoteDebugUtils.h"
#include "native/LuaEnv.h"
#include "native/LuaTestSupport.h"
#include "platform/PlayAssetDeliveryUtils.h"

namespace {

namespace Catalog = Orvel::AddressableAssets;
using Catalog::AddressType;
using Catalog::ResourceLocation;
using PathType = FileDatabase::PathType;
using Store = Platform::PlayAssetDeliveryUtils;

// The name in the file catalogue is relative to the package root. The runtime path is the
// package's aa folder, so x.bundle below it is listed as aa/x.bundle.
constexpr const char* kName = "aa/x.bundle";

std::shared_ptr<ResourceLocation> Location(
    const std::string& internalId, const std::string& type = Catalog::ResourceTypes::AssetBundle) {
    // Bundle locations alone carry request options. The other types get a null pointer here.
    auto options = type == Catalog::ResourceTypes::AssetBundle
                       ? std::make_shared<Catalog::AssetBundleRequestOptions>()
                       : nullptr;
    return std::make_shared<ResourceLocation>(internalId, "x", type, std::move(options));
}

// The convertor over the five places of a scratch package. The convertor
// outlives every test, so each test starts and ends on a fresh catalog.
class AddressableMgrTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        mgr.UnInit();
        // The queue belongs to a singleton too. A request left by an earlier test would spoil the
        // tests that expect exactly one.
        WebAssetMgr::Instance()->RemoveAllPendingRequests();
        RemoteDebugUtils::SetOverrideAllowed(true);
    }
    void TearDown() override {
        // The manager is cleared while the engine fixture is still up, before the base class takes
        // it down.
        mgr.UnInit();
        WebAssetMgr::Instance()->RemoveAllPendingRequests();
        EngineTest::TearDown();
    }

    static std::string RuntimePath() { return Catalog::Addressables::RuntimePath(); }
    static std::string BundleId() { return RuntimePath() + "/x.bundle"; }
    // These helpers only put together the path a copy would have. They create nothing, so a test
    // can also use them for a file that is not there.
    std::string PatchCopy() const { return files().patch() + "/" + kName; }
    std::string OverrideCopy() const { return files().overrides() + "/" + kName; }
    std::string PackCopy(const std::string& pack) const { return files().pack(pack) + "/" + kName; }
    std::string WebCopy(const std::string& web) const {
        return files().web() + "/" + web + "/" + kName;
    }

    // The package catalogue always exists; a patch catalogue only when given.
    void Catalogues(std::vector<CatalogueRow> package,
                    std::optional<std::vector<CatalogueRow>> patch = std::nullopt) {
        package.push_back({.name = "other.txt"});
        // The extra row for other.txt keeps the package catalogue from being empty when a case
        // lists nothing.
        FileSystemFixture::WriteCatalogue(files().package(), package);
        if (patch) FileSystemFixture::WriteCatalogue(files().patch(), *patch);
        // Initialize reads what was written above, so it comes last. A failed assertion here
        // leaves this helper but not the calling test, which then runs on.
        ASSERT_TRUE(Singleton<Framework::FileSystem>::Instance()->Initialize());
    }

    struct Answer {
        AddressType type = AddressType::NotExsit;
        std::string address;
        std::string basePath;
        bool operator==(const Answer&) const = default;
        // Lets a failed comparison print the answer's fields in readable form.
        friend std::ostream& operator<<(std::ostream& out, const Answer& a) {
            return out << static_cast<int>(a.type) << " '" << a.address << "' '" << a.basePath
                       << "'";
        }
    };
    Answer Ask(const ResourceLocation& location) {
        // The strings start out filled with junk, so an answer that forgot to set the address or
        // to empty the base path would show it.
        Answer answer{AddressType::NotExsit, "stale", "stale"};
        mgr.GetAddress(location, answer.type, answer.address, answer.basePath);
        return answer;
    }

    // Every row of a table on a scratch package of its own.
    void FreshPackage() {
        // The old package is destroyed before the next is made. Assigning a new one directly would
        // build it while the old one still existed. References taken from files() earlier are
        // invalid after this, and anything built from them has to be built again.
        files_.reset();
        files_ = std::make_unique<FileSystemFixture>();
        mgr.UnInit();
        Store::ResetForTests();
        // Overrides are switched back on here, so a case that wants them off has to say so after
        // calling FreshPackage.
        RemoteDebugUtils::SetOverrideAllowed(true);
    }

    // A reference to the one shared instance, so whatever a test leaves in it stays until UnInit.
    AddressableMgr& mgr = *AddressableMgr::Instance();
    // Created together with the fixture object, so the package already exists when SetUp runs and
    // when a derived class initialises its own members.
    std::unique_ptr<FileSystemFixture> files_ = std::make_unique<FileSystemFixture>();
    FileSystemFixture& files() const { return *files_; }
};

// ------------------------------------------------------------ GetAddress

// Where a copy of the bundle lies before the question.
enum class Copy { Patch, Override, Web, Pack };
// What the answer's address is.
enum class Where { InternalId, Name, Patch, Override, Web, Pack };

// One row of the decision table: what both catalogues list, which copies lie on disk, and the
// expected answer. The last two fields have defaults so that most rows can leave them out.
struct AddressCase {
    const char* what;
    std::vector<CatalogueRow> package;
    std::optional<std::vector<CatalogueRow>> patch;
    std::vector<Copy> copies;
    AddressType type;
    Where where;
    std::string basePath = "";
    bool overridesAllowed = true;
};

// Pack and web names are filled in for each path type, so the base path of an answer tells which
// of the two was used. Two rows made with the defaults agree in digest and size, which matters for
// the Mix cases.
CatalogueRow Row(PathType type, std::string md5 = "0123456789ABCDEF0123456789ABCDEF",
                 int32_t size = 10) {
    return {.name = kName,
            .pathType = type,
            .md5 = std::move(md5),
            .size = size,
            .pack = "p",
            .web = "w"};
}

TEST_F(AddressableMgrTest, GetAddressFollowsTheDecisionTable) {
    const std::string other = "FEDCBA9876543210FEDCBA9876543210";
    const auto Patched = [](CatalogueRow row) { return std::vector<CatalogueRow>{row}; };
    // Local means a copy can be opened now. AssetPack and Web mean it has to be fetched first,
    // with the bundle's name as address and the pack or web name as base path. Inner leaves the
    // original id untouched. A Mix file uses its web copy first, then the pack copy, but the
    // latter only while both catalogues agree on digest and size. If the patch lists size 11 where
    // the package has 10, the installed pack copy is passed over and the answer is Web.
    const AddressCase cases[] = {
        {"not in the catalogue",
         {},
         {},
         {Copy::Patch, Copy::Override},
         AddressType::Inner,
         Where::InternalId},
        {"override copy",
         {Row(PathType::RemoteDebug)},
         {},
         {Copy::Override, Copy::Patch},
         AddressType::Local,
         Where::Override},
        {"override entry without its file",
         {Row(PathType::RemoteDebug)},
         {},
         {Copy::Patch},
         AddressType::Inner,
         Where::InternalId},
        {"override copy while overrides are not allowed",
         {Row(PathType::RemoteDebug)},
         {},
         {Copy::Override},
         AddressType::Inner,
         Where::InternalId,
         "",
         false},
        {"package file with a patch copy",
         {Row(PathType::BaseContent)},
         {},
         {Copy::Patch},
         AddressType::Local,
         Where::Patch},
        {"package file without a patch copy",
         {Row(PathType::BaseContent)},
         {},
         {Copy::Override},
         AddressType::Inner,
         Where::InternalId},
        {"modified package file without a patch copy",
         {Row(PathType::BaseContent)},
         Patched(Row(PathType::BaseContent, other)),
         {},
         AddressType::Inner,
         Where::InternalId},
        {"pack file with a patch copy",
         {Row(PathType::AssetPack)},
         {},
         {Copy::Patch, Copy::Pack},
         AddressType::Local,
         Where::Patch},
        {"pack file, pack on the device",
         {Row(PathType::AssetPack)},
         {},
         {Copy::Pack},
         AddressType::Local,
         Where::Pack},
        {"pack file, pack not on the device",
         {Row(PathType::AssetPack)},
         {},
         {},
         AddressType::AssetPack,
         Where::Name,
         "p"},
        {"patched to the package, packed in the package catalogue",
         {Row(PathType::AssetPack)},
         Patched(Row(PathType::BaseContent)),
         {},
         AddressType::AssetPack,
         Where::Name,
         "p"},
        {"listed in a pack only by the patch",
         {Row(PathType::BaseContent)},
         Patched(Row(PathType::AssetPack)),
         {Copy::Pack},
         AddressType::Inner,
         Where::InternalId},
        {"added by the patch, no package entry",
         {},
         Patched(Row(PathType::AssetPack)),
         {Copy::Pack},
         AddressType::Inner,
         Where::InternalId},
        {"web file with its copy",
         {Row(PathType::Web)},
         {},
         {Copy::Web},
         AddressType::Local,
         Where::Web},
        {"web file without its copy",
         {Row(PathType::Web)},
         {},
         {Copy::Pack},
         AddressType::Web,
         Where::Name,
         "w"},
        {"mix with a web copy and an identical pack copy",
         {Row(PathType::Mix)},
         {},
         {Copy::Web, Copy::Pack},
         AddressType::Local,
         Where::Web},
        {"mix with an identical pack copy",
         {Row(PathType::Mix)},
         {},
         {Copy::Pack},
         AddressType::Local,
         Where::Pack},
        {"mix identical, pack not on the device",
         {Row(PathType::Mix)},
         {},
         {},
         AddressType::Web,
         Where::Name,
         "w"},
        {"mix whose pack copy has another digest",
         {Row(PathType::Mix)},
         Patched(Row(PathType::Mix, other)),
         {Copy::Pack},
         AddressType::Web,
         Where::Name,
         "w"},
        {"mix whose pack copy has another size",
         {Row(PathType::Mix)},
         Patched(Row(PathType::Mix, "0123456789ABCDEF0123456789ABCDEF", 11)),
         {Copy::Pack},
         AddressType::Web,
         Where::Name,
         "w"},
        {"path type NotExsit",
         {Row(PathType::NotExsit)},
         {},
         {Copy::Patch, Copy::Pack},
         AddressType::Inner,
         Where::InternalId},
        {"path type outside the table",
         {Row(static_cast<PathType>(9))},
         {},
         {Copy::Patch},
         AddressType::Inner,
         Where::InternalId},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row needs a package of its own, or copies written for an earlier row would answer
        // this one.
        FreshPackage();
        // This has to follow FreshPackage, which allows overrides again.
        RemoteDebugUtils::SetOverrideAllowed(c.overridesAllowed);
        Catalogues(c.package, c.patch);
        for (const Copy copy : c.copies) {
            switch (copy) {
                case Copy::Patch:
                    FileSystemFixture::Write(files().patch(), kName, "patch");
                    break;
                case Copy::Override:
                    FileSystemFixture::Write(files().overrides(), kName, "o");
                    break;
                case Copy::Web:
                    FileSystemFixture::Write(files().web() + "/w", kName, "web");
                    break;
                case Copy::Pack:
                    // Writing the file is not enough: the pack must also be installed for the
                    // manager to count it as on the device.
                    files().Install("p");
                    FileSystemFixture::Write(files().pack("p"), kName, "pack");
                    break;
            }
        }
        // The entries stand in the order of the enumerators of Where, whose integer value picks
        // one. A new enumerator needs its path at the same position.
        const std::string expected[] = {BundleId(),     kName,        PatchCopy(),
                                        OverrideCopy(), WebCopy("w"), PackCopy("p")};
        EXPECT_EQ(Ask(*Location(BundleId())),
                  (Answer{c.type, expected[static_cast<int>(c.where)], c.basePath}));
    }
}

TEST_F(AddressableMgrTest, OnlyBundlesUnderTheRuntimePathAreLookedUp) {
    Catalogues({Row(PathType::BaseContent)});
    // The patch copy would win if either location were looked up, so an Inner answer shows that no
    // lookup took place.
    FileSystemFixture::Write(files().patch(), kName, "patch");
    // The file name is the same, but the folder is not below the runtime path. The other location
    // has the right path but the type of a sprite.
    const auto outside = Location(files().package() + "/elsewhere/x.bundle");
    const auto asset = Location(BundleId(), Catalog::ResourceTypes::Sprite);
    EXPECT_EQ(Ask(*outside), (Answer{AddressType::Inner, outside->InternalId(), ""}));
    EXPECT_EQ(Ask(*asset), (Answer{AddressType::Inner, BundleId(), ""}));
}

TEST_F(AddressableMgrTest, ABundleNameThatLeavesItsFolderIsRefused) {
    // From the package root, aa and the first pair of dots cancel out, and the second pair climbs
    // above the root. The name is listed in the catalogue, so an unknown entry cannot be what
    // stops it.
    const std::string name = "aa/../../escape.bundle";
    Catalogues({{.name = name, .pathType = PathType::BaseContent}});
    EXPECT_THROW(Ask(*Location(RuntimePath() + "/../../escape.bundle")), std::invalid_argument);
}

TEST_F(AddressableMgrTest, AWebLookupWithoutItsFolderFailsTheQuestion) {
    Catalogues({Row(PathType::Web)});
    WebAssetMgr::Instance()->SetLocalRoot("");
    EXPECT_THROW(Ask(*Location(BundleId())), std::logic_error);
}

// ------------------------------------------------------- GetAssetPackList

TEST_F(AddressableMgrTest, AssetPackListNamesThePackageCataloguesPacks) {
    Catalogues({{.name = "a", .pathType = PathType::AssetPack, .pack = "p1"},
                {.name = "b", .pathType = PathType::AssetPack, .pack = "p2"},
                {.name = "c", .pathType = PathType::BaseContent},
                {.name = "d", .pathType = PathType::AssetPack, .pack = "p4"},
                {.name = "e", .pathType = PathType::AssetPack, .pack = "p5"}},
               std::vector<CatalogueRow>{
                   {.name = "a", .pathType = PathType::BaseContent},
                   {.name = "b", .pathType = PathType::Web, .web = "w"},
                   {.name = "c", .pathType = PathType::AssetPack, .pack = "p3"},
                   {.name = "d", .pathType = PathType::AssetPack, .pack = "p9"},
               });
    files().Install("p1");
    // The pack name comes from the package catalogue, so d gives p4 and not the patch's p9, and c,
    // packed by the patch alone, gives nothing. Also left out are b, which the patch moved to the
    // web, e, which the patch does not list, and the unknown name. An installed pack is still
    // named, and a asked twice appears twice, in the order of the question.
    EXPECT_EQ(mgr.GetAssetPackList({"a", "b", "c", "missing", "d", "a", "e"}),
              (std::vector<std::string>{"p1", "p4", "p1"}));
    EXPECT_TRUE(mgr.GetAssetPackList({}).empty());
}

// ---------------------------------------------------- TransformInternalId

TEST_F(AddressableMgrTest, TransformPrefersTheOverrideThenThePatchFolder) {
    struct Case {
        const char* what;
        std::vector<Copy> copies;
        bool overridesAllowed;
        Where where;
    };
    const Case cases[] = {
        {"both copies", {Copy::Override, Copy::Patch}, true, Where::Override},
        {"patch copy only", {Copy::Patch}, true, Where::Patch},
        {"override copy only", {Copy::Override}, true, Where::Override},
        {"override not allowed", {Copy::Override, Copy::Patch}, false, Where::Patch},
        {"no copy", {Copy::Web, Copy::Pack}, true, Where::InternalId},
    };
    // No catalogue is written in this test: the transform looks for files on disk and does not
    // depend on an entry.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshPackage();
        RemoteDebugUtils::SetOverrideAllowed(c.overridesAllowed);
        for (const Copy copy : c.copies) {
            if (copy == Copy::Patch) FileSystemFixture::Write(files().patch(), kName, "patch");
            if (copy == Copy::Override) FileSystemFixture::Write(files().overrides(), kName, "o");
            // Web and pack copies are put in place to show that the transform ignores them.
            // GetAddress is the call that considers those.
            if (copy == Copy::Web) FileSystemFixture::Write(files().web() + "/w", kName, "web");
            if (copy == Copy::Pack) FileSystemFixture::Write(files().pack("p"), kName, "pack");
        }
        // Four entries are enough, because no case here expects a place after Override, which has
        // index 3.
        const std::string expected[] = {BundleId(), kName, PatchCopy(), OverrideCopy()};
        // The catalog's own settings and content files follow the same rule as bundles, which is
        // how a patch can replace them.
        for (const char* type :
             {Catalog::ResourceTypes::AssetBundle, Catalog::ResourceTypes::CatalogSettings,
              Catalog::ResourceTypes::ContentCatalog})
            EXPECT_EQ(mgr.TransformInternalId(*Location(BundleId(), type)),
                      expected[static_cast<int>(c.where)])
                << type;
    }
}

TEST_F(AddressableMgrTest, TransformLeavesOtherLocationsAlone) {
    FileSystemFixture::Write(files().patch(), kName, "patch");
    // This location has a patch copy of its own, so its place outside the runtime path is what
    // keeps it unchanged.
    FileSystemFixture::Write(files().patch(), "elsewhere/x.bundle", "patch");
    const auto asset = Location(BundleId(), Catalog::ResourceTypes::Sprite);
    const auto outside = Location(files().package() + "/elsewhere/x.bundle");
    // Addresses are compared and not just text: an unchanged id comes back as a reference to the
    // location's own string. Such a reference is good only as long as the location lives.
    EXPECT_EQ(&mgr.TransformInternalId(*asset), &asset->InternalId());
    EXPECT_EQ(&mgr.TransformInternalId(*outside), &outside->InternalId());
}

TEST_F(AddressableMgrTest, TransformedPathsAreInternedUntilUnInit) {
    FileSystemFixture::Write(files().patch(), kName, "patch");
    // The location is a temporary that is gone after this statement. The reference stays usable
    // because the transformed path is held in the cache.
    const std::string& first = mgr.TransformInternalId(*Location(BundleId()));
    const std::string& again = mgr.TransformInternalId(*Location(BundleId()));
    EXPECT_EQ(first, PatchCopy());
    EXPECT_EQ(&first, &again);

    auto& cache = Singleton<Framework::DynamicStringCachingManager>::Instance()
                      ->ResourceLocationPathCaching();
    const auto interned = cache.GetOrNew(PatchCopy());
    // Looking up the same text gives the very string the transform returned, so both go through
    // one cache.
    EXPECT_EQ(interned.get(), &first);
    // The old entry is still held by interned here, so its memory cannot be reused for the new
    // string. That makes the different pointer below a reliable sign that the cache was emptied.
    mgr.UnInit();
    EXPECT_NE(cache.GetOrNew(PatchCopy()), interned);
}

// ------------------------------------------------ Download, GetLocalPath

TEST_F(AddressableMgrTest, WebDownloadsAreQueuedForTheScripts) {
    std::vector<bool> ends;
    // For web files the manager downloads nothing itself. It places a request in the queue, and
    // the callback runs when whoever serves the queue calls endCallback.
    mgr.Download(AddressType::Web, "w", kName, [&](bool ok) { ends.push_back(ok); });
    const auto& queue = *WebAssetMgr::Instance()->GetPendingDownloadRequests();
    ASSERT_EQ(queue.Count(), 1);
    const auto& request = *queue.Get(0);
    EXPECT_EQ(request.file, kName);
    EXPECT_FALSE(request.progressCallback);
    EXPECT_TRUE(ends.empty());
    request.endCallback(true);
    EXPECT_EQ(ends, std::vector<bool>{true});
    // The path is worked out from the names alone: no web file was written in this test.
    EXPECT_EQ(mgr.GetLocalPath(AddressType::Web, "w", kName), WebCopy("w"));
}

TEST_F(AddressableMgrTest, PackDownloadsCallBackOnceThePackIsThere) {
    std::vector<bool> ends;
    // The pack takes 3 seconds to arrive. The first ten frames of 0.25 add up to 2.5, so nothing
    // may be reported yet, and the next ten bring the total to 5.
    Store::OfferPack("p", files().pack("p"),
                     {.frames = 1, .seconds = 3.0f, .errorCode = std::nullopt});
    mgr.Download(AddressType::AssetPack, "p", kName, [&](bool ok) { ends.push_back(ok); });
    Frames(10, 0.25f);
    EXPECT_TRUE(ends.empty());
    Frames(10, 0.25f);
    EXPECT_EQ(ends, std::vector<bool>{true});
    EXPECT_EQ(mgr.GetLocalPath(AddressType::AssetPack, "p", kName), PackCopy("p"));

    mgr.Download(AddressType::AssetPack, "p", kName, [&](bool ok) { ends.push_back(ok); });
    // The pack is already there the second time, so the callback runs inside Download with no
    // frame in between. Callers must be ready for that.
    EXPECT_EQ(ends, (std::vector<bool>{true, true}));
}

TEST_F(AddressableMgrTest, APackDownloadThePlatformFailsCallsBackFalse) {
    Store::SetMethodFailure("fetchdirectly", "java.lang.IllegalStateException: no store");
    std::vector<bool> ends;
    mgr.Download(AddressType::AssetPack, "p", kName, [&](bool ok) { ends.push_back(ok); });
    // No frame is run here either: when the platform call fails, false is reported before Download
    // returns.
    EXPECT_EQ(ends, std::vector<bool>{false});
}

TEST_F(AddressableMgrTest, OtherKindsDownloadNothingAndHaveNoLocalPath) {
    for (const AddressType type : {AddressType::NotExsit, AddressType::Local, AddressType::Inner}) {
        bool called = false;
        mgr.Download(type, "p", kName, [&](bool) { called = true; });
        Frames(2);
        // For these kinds the callback is dropped without a call, so a caller that waited for it
        // would wait forever.
        EXPECT_FALSE(called);
        EXPECT_EQ(mgr.GetLocalPath(type, "p", kName), std::nullopt);
    }
    EXPECT_EQ(WebAssetMgr::Instance()->GetPendingDownloadRequests()->Count(), 0);
    // Neither route was touched: no request is queued and the store saw no call.
    EXPECT_TRUE(Store::Calls().empty());
}

// ------------------------------------------------------------- scripts

TEST_F(AddressableMgrTest, ScriptsReachEveryConvertorMember) {
    // The bundle is a web file without a copy, so the script should get Web, the bundle's name and
    // w.
    Catalogues({Row(PathType::Web), {.name = "a", .pathType = PathType::AssetPack, .pack = "p1"}});
    Lua::Env env;
    env.Register(RegisterAssetsBindings);
    env.SetGlobal("bundle", Location(BundleId()));
    env.DoString(R"(
        mgr = Host.AddressableMgr.Instance
        Type = Host.Orvel.AddressableAssets.AddressType
        ends = {}
    )");
    // The out parameters of the C++ method come back to the script as three results, in the order
    // type, address, base path.
    const auto answers = env.DoString("return mgr:GetAddress(bundle)");
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0].As<AddressType>(), AddressType::Web);
    EXPECT_EQ(answers[1].As<std::string>(), kName);
    EXPECT_EQ(answers[2].As<std::string>(), "w");
    EXPECT_EQ(LuaTest::Eval<std::string>(env, "return mgr:GetRuntimePath()"), RuntimePath());
    // The name x is not in the catalogue and is skipped, while the repeated a is kept.
    EXPECT_EQ(LuaTest::Eval<std::vector<std::string>>(
                  env, "return mgr:GetAssetPackList({'a', 'x', 'a'})"),
              (std::vector<std::string>{"p1", "p1"}));
    EXPECT_EQ(
        LuaTest::Eval<std::string>(env, "return mgr:GetLocalPath(Type.Web, 'w', 'aa/x.bundle')"),
        WebCopy("w"));
    // An empty optional reaches the script as nil.
    EXPECT_TRUE(LuaTest::Eval<bool>(env, "return mgr:GetLocalPath(Type.Inner, 'w', 'x') == nil"));

    env.DoString(
        "mgr:Download(Type.Web, 'w', 'aa/x.bundle', function(ok) ends[#ends + 1] = ok end)");
    // The test plays the part of the queue's server. Calling endCallback runs the Lua function,
    // which appends its argument to the ends table.
    WebAssetMgr::Instance()->GetPendingDownloadRequests()->Get(0)->endCallback(true);
    EXPECT_EQ(env.GetGlobal<std::vector<bool>>("ends"), std::vector<bool>{true});

    const auto catalog = "Host.Orvel.AddressableAssets.Addressables";
    EXPECT_TRUE(
        LuaTest::Eval<bool>(env, std::string("return ") + catalog + ".AddressConvertor == nil"));
    // The script can install the manager as the catalog's convertor, and C++ then sees the same
    // instance and not a wrapper.
    env.DoString(std::string(catalog) + ".AddressConvertor = mgr");
    EXPECT_EQ(Catalog::Addressables::AddressConvertor(), &mgr);
    EXPECT_TRUE(
        LuaTest::Eval<bool>(env, std::string("return ") + catalog + ".AddressConvertor == mgr"));
    // Assigning nil removes the convertor again, so it is gone before the environment is disposed
    // of.
    env.DoString(std::string(catalog) + ".AddressConvertor = nil");
    EXPECT_EQ(Catalog::Addressables::AddressConvertor(), nullptr);
    env.Dispose();
}

// --------------------------------------------------- through the catalog

using Catalog::Addressables;
using Catalog::AsyncOperationStatus;

// Adds a content catalogue and real bundles to the scratch package, so loads run from an address
// to the text inside a bundle. Tests list their bundles, call Initialize, then load and release.
// ListBundles has to come first because it also initialises the file system.
class AddressableCatalogTest : public AddressableMgrTest {
protected:
    void SetUp() override {
        AddressableMgrTest::SetUp();
        assets.WriteDefault();
    }
    void TearDown() override {
        // The check comes before the base class calls UnInit, which releases whatever is still
        // tracked. Afterwards a handle that a test forgot would no longer be counted.
        EXPECT_EQ(Addressables::LiveOperationCount(), 0);
        AddressableMgrTest::TearDown();
    }

    // The file catalogue lists every bundle in the package, `changed` as given.
    void ListBundles(std::vector<CatalogueRow> changed = {}) {
        std::vector<CatalogueRow> rows;
        for (CatalogueRow& row : assets.Rows()) {
            bool replaced = false;
            // Rows are matched by name. A given row takes the place of the package's own, so a
            // bundle is never listed twice through this replacement.
            for (const CatalogueRow& c : changed) replaced = replaced || c.name == row.name;
            if (!replaced) rows.push_back(row);
        }
        rows.insert(rows.end(), changed.begin(), changed.end());
        Catalogues(rows);
    }

    static void Await(const Orvel::Task<void>& task, int limit = 30) {
        // At most limit frames are run, so a task that never completes fails the test and does not
        // hang it.
        for (int i = 0; i < limit && !task.IsCompleted(); ++i) Frames(1);
        ASSERT_TRUE(task.IsCompleted());
    }
    void Initialize() {
        const auto init = mgr.InitializeAsync();
        Await(init);
        // Completion alone does not mean success. GetResult throws the error of a failed
        // initialisation.
        init.GetResult();
    }
    template <class T>
    static void Pump(const Catalog::AsyncOperationHandle<T>& handle, int limit = 40,
                     float dt = 0.1f) {
        // Reaching the limit is not reported here, so callers check the status themselves. The
        // defaults allow 40 frames of 0.1, about 4 seconds.
        for (int i = 0; i < limit && handle.IsValid() && !handle.IsDone(); ++i) Frames(1, dt);
    }
    // The text asset of the address once loaded, or "failed: <why>"; released.
    static std::string LoadText(const std::string& address) {
        const auto handle = Addressables::LoadAssetAsync<Orvel::TextAsset>(address);
        Pump(handle);
        // The text is copied out before the handle is released, since the asset belongs to the
        // handle's load.
        std::string text = handle.Status() == AsyncOperationStatus::Succeeded
                               ? handle.Result()->text()
                               : "failed: " + handle.OperationExceptionText();
        Addressables::Release(handle);
        return text;
    }
    enum class Remote { Pack, Web };
    // "aa/pack.bundle" is not in the package: it lives in pack "p", which
    // the store delivers on request, or on the web under "w".
    void RemoteOnly(Remote remote) {
        // With the file gone from the package, a load that succeeds must have read it from the
        // pack or the web folder.
        std::filesystem::remove(files().package() + "/aa/pack.bundle");
        if (remote == Remote::Web)
            return ListBundles({{.name = "aa/pack.bundle", .pathType = PathType::Web, .web = "w"}});
        // In the pack case the bundle is written now, but the store does not offer it yet. In the
        // web case no copy is written at all, and the test adds one when it needs it.
        AssetPackage::WriteBundle(files().pack("p"), "pack.bundle",
                                  {{"pack.txt", "from the pack"}});
        ListBundles({{.name = "aa/pack.bundle", .pathType = PathType::AssetPack, .pack = "p"}});
    }

    // Built from the package that exists at construction. After FreshPackage it has to be assigned
    // again.
    AssetPackage assets{files()};
};

TEST_F(AddressableCatalogTest, InitializeRegistersTheConvertorAndTheTransform) {
    ListBundles();
    // This is not a real bundle. Nothing opens it, and its presence is enough for the transform to
    // pick it.
    FileSystemFixture::Write(files().patch(), "aa/ui.bundle", "patch copy");
    ASSERT_EQ(Addressables::AddressConvertor(), nullptr);
    Initialize();
    EXPECT_TRUE(Addressables::IsInitialized());
    EXPECT_EQ(Addressables::AddressConvertor(), &mgr);
    // The question goes to the catalog and not to the manager, which shows that the transform was
    // registered with it.
    EXPECT_EQ(Addressables::TransformInternalId(*Location(RuntimePath() + "/ui.bundle")),
              files().patch() + "/aa/ui.bundle");
    EXPECT_EQ(mgr.GetRuntimePath(), files().package() + "/aa");
}

TEST_F(AddressableCatalogTest, ASecondInitializeGivesTheSameAnswers) {
    ListBundles();
    FileSystemFixture::Write(files().patch(), "aa/ui.bundle", "patch copy");
    Initialize();
    Initialize();
    EXPECT_EQ(Addressables::TransformInternalId(*Location(RuntimePath() + "/ui.bundle")),
              files().patch() + "/aa/ui.bundle");
    // The text is taken from the bundle that has no patch copy, because the one placed for the
    // other bundle cannot be opened.
    EXPECT_EQ(LoadText("Assets/Text/pack.txt"), "from the pack");
}

TEST_F(AddressableCatalogTest, AFailedInitialisationEndsWithItsError) {
    ListBundles();
    // Overwrites the content catalogue that SetUp wrote with text that cannot be parsed.
    FileSystemFixture::Write(files().package(), "aa/catalog.json", "{ not json");
    const auto init = mgr.InitializeAsync();
    // The failed task still completes, so waiting for it succeeds. The error appears when the
    // result is asked for.
    Await(init);
    try {
        init.GetResult();
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("malformed content catalogue"), std::string::npos)
            << e.what();
    }
}

TEST_F(AddressableCatalogTest, APatchReplacesBundlesAndTheContentCatalogue) {
    ListBundles();
    auto entries = AssetPackage::UiEntries();
    entries["hello.txt"] = "patched hello";
    // The patch's catalogue carries the new bundle's CRC.
    AssetPackage patched = assets;
    // WriteBundle's result goes into the list, so the patch catalogue describes the new contents.
    // The old catalogue's CRC would not fit the replaced bundle.
    patched.List("ui.bundle", AssetPackage::WriteBundle(files().patch(), "ui.bundle", entries));
    patched.WriteCatalog(files().patch());
    Initialize();
    EXPECT_EQ(LoadText("Assets/Text/hello.txt"), "patched hello");
    // Bundles the patch did not bring are still read from the package, through the patch's
    // catalogue.
    EXPECT_EQ(LoadText("Assets/Text/pack.txt"), "from the pack");
}

TEST_F(AddressableCatalogTest, ABundleWithoutPatchCopyIsReadFromThePackage) {
    // The row marks the bundle as modified although the patch folder holds no such file. The
    // package copy must then be used.
    ListBundles({{.name = "aa/ui.bundle", .change = FileDatabase::FileModifyType::Modify}});
    Initialize();
    EXPECT_EQ(LoadText("Assets/Text/hello.txt"), "hello");
}

TEST_F(AddressableCatalogTest, APackBundleIsDownloadedThenOpenedFromThePack) {
    RemoteOnly(Remote::Pack);
    Store::OfferPack("p", files().pack("p"),
                     {.frames = 1, .seconds = 2.5f, .errorCode = std::nullopt});
    Initialize();
    const auto handle = Addressables::LoadAssetAsync<Orvel::TextAsset>("Assets/Text/pack.txt");
    // Ten frames of 0.1 make 1 second of the 2.5 the pack needs, so the load must still be
    // waiting.
    Frames(10, 0.1f);
    EXPECT_FALSE(handle.IsDone()) << "waits for the pack";
    EXPECT_EQ(Store::Status("p"), Store::PackStatus::Downloading);
    EXPECT_FALSE(log.HasError(files().pack("p"))) << "no pack location asked before delivery";
    // Up to 60 more frames allow 6 seconds, well past the rest of the download.
    Pump(handle, 60);
    ASSERT_EQ(handle.Status(), AsyncOperationStatus::Succeeded) << handle.OperationExceptionText();
    EXPECT_EQ(handle.Result()->text(), "from the pack");
    // Asked where the bundle is, fetched, then asked where the pack landed.
    std::vector<std::string> asked;
    // Repeated calls of the same method in a row are folded into one, so the list does not depend
    // on how many frames the state was polled.
    for (const Store::Call& call : Store::Calls())
        if (asked.empty() || asked.back() != call.method) asked.push_back(call.method);
    EXPECT_EQ(asked, (std::vector<std::string>{"isAssetPackDownloaded", "fetchdirectly",
                                               "isAssetPackDownloaded", "getPackLocation"}));
    Addressables::Release(handle);
}

TEST_F(AddressableCatalogTest, AFailedDownloadFailsTheBundleLoad) {
    // The text is compared in full, spelling included, so a change to the message has to be made
    // in both places.
    const std::string failure = "failed to load assetbundle 'aa/pack.bundle' frum custom loader.";
    struct Case {
        const char* what;
        Remote remote;
        std::function<void()> beforeLoad, afterLoad;
    };
    const Case cases[] = {
        {"web request served with failure", Remote::Web, [] {},
         [] {
             auto& queue = *WebAssetMgr::Instance()->GetPendingDownloadRequests();
             ASSERT_EQ(queue.Count(), 1);
             // The request is taken out before the queue is cleared, so that its callback can
             // still be called afterwards.
             const auto request = queue.Get(0);
             queue.Clear();
             request->endCallback(false);
         }},
        {"pack the platform cannot fetch", Remote::Pack,
         [] { Store::SetMethodFailure("fetchdirectly", "java.lang.IllegalStateException"); },
         [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshPackage();
        // FreshPackage replaced the scratch package, so the bundles have to be built and written
        // again in the new one.
        assets = AssetPackage(files());
        assets.WriteDefault();
        RemoteOnly(c.remote);
        Initialize();
        // Runs after FreshPackage has reset the store and before the load makes its first call, so
        // the failure set here is the one the load meets.
        c.beforeLoad();
        const auto handle = Addressables::LoadAssetAsync<Orvel::TextAsset>("Assets/Text/pack.txt");
        // Gives the load a few frames to get as far as asking for the download, so that the web
        // case finds its request in the queue.
        Frames(3);
        c.afterLoad();
        Pump(handle);
        EXPECT_EQ(handle.Status(), AsyncOperationStatus::Failed);
        EXPECT_EQ(handle.OperationExceptionText(), failure);
        Addressables::Release(handle);
        // A failed load counts as a live operation until its handle is released, the same as one
        // that succeeded.
        EXPECT_EQ(Addressables::LiveOperationCount(), 0);
    }
}

TEST_F(AddressableCatalogTest, AServedWebRequestOpensTheWebCopy) {
    RemoteOnly(Remote::Web);
    Initialize();
    const auto handle = Addressables::LoadAssetAsync<Orvel::TextAsset>("Assets/Text/pack.txt");
    Frames(3);
    auto& queue = *WebAssetMgr::Instance()->GetPendingDownloadRequests();
    ASSERT_EQ(queue.Count(), 1);
    const auto request = queue.Get(0);
    queue.Clear();
    EXPECT_EQ(request->file, "aa/pack.bundle");
    // The very bundle the catalogue lists (its CRC is checked); the package
    // has none.
    AssetPackage::WriteBundle(files().web() + "/w", "pack.bundle", {{"pack.txt", "from the pack"}});
    // The file must be in place before success is reported, because the load then goes on to open
    // it.
    request->endCallback(true);
    Pump(handle);
    ASSERT_EQ(handle.Status(), AsyncOperationStatus::Succeeded) << handle.OperationExceptionText();
    EXPECT_EQ(handle.Result()->text(), "from the pack");
    Addressables::Release(handle);
}

TEST_F(AddressableCatalogTest, UnInitReleasesWhatIsStillTrackedAndEmptiesThePathCache) {
    ListBundles();
    // A patched settings file makes the initialisation read it from the patch folder, which puts
    // that path into the cache. It names the usual catalogue, so loading works as before.
    FileSystemFixture::Write(files().patch(), "aa/settings.json", R"({"catalog": "catalog.json"})");
    Initialize();
    // This handle is deliberately not released, so that UnInit has something left to clean up.
    const auto handle = Addressables::LoadAssetAsync<Orvel::TextAsset>("Assets/Text/hello.txt");
    Pump(handle);
    ASSERT_EQ(handle.Status(), AsyncOperationStatus::Succeeded);
    auto& cache = Singleton<Framework::DynamicStringCachingManager>::Instance()
                      ->ResourceLocationPathCaching();
    // Held across UnInit so that the comparison at the end cannot be fooled by reused memory.
    const auto interned = cache.GetOrNew(files().patch() + "/aa/settings.json");

    mgr.UnInit();
    const auto errors = log.errors();
    // The kept handle is reported once as an error and then released, after which it is no longer
    // valid and its bundle is closed.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors.front().ends_with(" 需要释放")) << errors.front();
    EXPECT_FALSE(handle.IsValid());
    EXPECT_EQ(Addressables::LiveOperationCount(), 0);
    EXPECT_EQ(Addressables::OpenBundleCount(), 0);
    EXPECT_FALSE(Addressables::IsInitialized());
    EXPECT_EQ(Addressables::AddressConvertor(), nullptr);
    EXPECT_FALSE(Addressables::InternalIdTransformFunc());
    // A different string for the same path shows that the cache was emptied along with the
    // catalog.
    EXPECT_NE(cache.GetOrNew(files().patch() + "/aa/settings.json"), interned);
}

TEST_F(AddressableCatalogTest, ReInitialzieReadsTheContentCatalogueAgain) {
    ListBundles();
    Initialize();
    const auto kept = Addressables::LoadAssetAsync<Orvel::TextAsset>("Assets/Text/hello.txt");
    Pump(kept);
    // A patch applied meanwhile adds an address to the catalogue.
    AssetPackage patched = assets;
    // The new address points at hello.txt in a bundle the package already has, so a new catalogue
    // is all that is needed to load it.
    patched.assets.push_back({"Assets/Text/new.txt", "TextAsset", "ui.bundle", "hello.txt"});
    patched.WriteCatalog(files().patch());
    // The content catalogue is not read again on each load, so the new address stays unknown until
    // the catalog is initialised afresh. The seven characters compared are the prefix LoadText
    // puts before an error.
    EXPECT_EQ(LoadText("Assets/Text/new.txt").substr(0, 7), "failed:");

    const auto again = mgr.ReInitialzie();
    Await(again);
    again.GetResult();
    // Starting again releases tracked handles as UnInit does, so callers must load their assets
    // anew. The failed load above released its own handle and adds no second error.
    EXPECT_EQ(log.errors().size(), 1u) << "the kept handle";
    EXPECT_FALSE(kept.IsValid());
    EXPECT_EQ(Addressables::AddressConvertor(), &mgr);
    EXPECT_EQ(LoadText("Assets/Text/new.txt"), "hello");
}

}  // namespace
