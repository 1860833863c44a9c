// Host.UpdateStepRocord, Host.UpdateVersion, Host.HotfixCatalog,
// Host.HotfixFileDesc, Host.UpdateException, the two enums and
// Host.GameUpdateMgr with its start-up, version queries and step tasks.
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "core/LogArgument.h"
#include "core/SingletonBinding.h"
#include "core/tasks/CSTab.h"
#include "files/ScriptBindings.h"
#include "files/update/GameUpdateMgr.h"
#include "files/update/HotfixCatalog.h"
#include "files/update/UpdateException.h"
#include "files/update/UpdateStepRocord.h"
#include "files/update/UpdateVersion.h"
#include "native/LuaClass.h"
#include "native/LuaEnv.h"

namespace {

// Script names are paired with enumerators by hand, and the compiler does not notice one that is
// left out. A value added to either enum needs a line here and an entry in the matching name table
// of UpdateException.cpp, or scripts cannot refer to it by name.
void BindEnums(Lua::Env& env) {
    using S = GameUpdateSteps;
    Lua::Enum(env, "GameUpdateSteps")
        .value("None", S::None)
        .value("DownloadPatch", S::DownloadPatch)
        .value("VerifyPatchMd5AndSize", S::VerifyPatchMd5AndSize)
        .value("UncompressPatchZip", S::UncompressPatchZip)
        .value("GenerateFilesToMerge", S::GenerateFilesToMerge)
        .value("CopyMergedFilesToHotfix", S::CopyMergedFilesToHotfix)
        .value("Complete", S::Complete);
    using C = UpdateExceptionCode;
    // Two of these codes can reach scripts without a step raising them: StepRunner::Run turns a
    // full disk into DiskSpaceNotEnough and any failure without a code into Other.
    Lua::Enum(env, "UpdateExceptionCode")
        .value("None", C::None)
        .value("HttpRequestError", C::HttpRequestError)
        .value("GetUpdateInfoFailed", C::GetUpdateInfoFailed)
        .value("DownloadedZipMd5Error", C::DownloadedZipMd5Error)
        .value("DownloadedZipSizeError", C::DownloadedZipSizeError)
        .value("DiskSpaceNotEnough", C::DiskSpaceNotEnough)
        .value("UnZipPatchError", C::UnZipPatchError)
        .value("UpdateFileMD5Error", C::UpdateFileMD5Error)
        .value("OriginFileNotFound", C::OriginFileNotFound)
        .value("BsdiffApplyFailed", C::BsdiffApplyFailed)
        .value("RestoreMergeHotfixSkipped", C::RestoreMergeHotfixSkipped)
        .value("Fatal", C::Fatal)
        .value("Other", C::Other);
}

// Scripts meet this type as the error member of a failed step's result table, and can also build
// one from a code and a message. The code is a property of its own because what() carries the
// message alone.
void BindException(Lua::Env& env) {
    // Message needs a lambda because the text is held by std::runtime_error and reached through
    // what(), not through a member of UpdateException. Copying it into a std::string frees the
    // value from the lifetime of the exception's buffer.
    Lua::Class<UpdateException>(env, "UpdateException")
        .ctor<UpdateExceptionCode, std::string>()
        .property("errorCode", &UpdateException::errorCode)
        .property("Message", [](const UpdateException& e) { return std::string(e.what()); });
}

// The strings are the names scripts look up, and the member pointers tie them to C++. Renaming a
// member is caught by the compiler, but changing a string is not, and it breaks the scripts that
// use it.
void BindRecord(Lua::Env& env) {
    using R = UpdateStepRocord;
    Lua::Class<R>(env, "UpdateStepRocord")
        .ctor<>()
        .ctor<GameUpdateSteps>()
        .property("nextStep", &R::nextStep)
        .property("size", &R::size)
        .property("md5", &R::md5)
        .property("updatingVersion", &R::updatingVersion)
        .property("updatedVersion", &R::updatedVersion)
        .property("baseAppVersion", &R::baseAppVersion)
        .property("fromHash", &R::fromHash)
        .property("toHash", &R::toHash)
        .property("nextStepDesc", &R::nextStepDesc)
        .method("ResetToDefault", &R::ResetToDefault)
        .method("WriteToFile", &R::WriteToFile)
        .staticFunction("CreateFromFile", &R::CreateFromFile);
}

void BindVersion(Lua::Env& env) {
    using V = UpdateVersion;
    // Compare is wrapped because the binding passes versions as shared pointers while the member
    // takes the version itself. The wrapper dereferences other, so the argument has to point to a
    // version.
    Lua::Class<V>(env, "UpdateVersion")
        .ctor<std::string>()
        .property("VersionH", &V::VersionH)
        .property("VersionM", &V::VersionM)
        .property("VersionL", &V::VersionL)
        .property("Version", &V::Version)
        .property("CommitHash", &V::CommitHash)
        .property("Oringin", &V::Oringin)
        .method("Compare",
                [](const V& self, const std::shared_ptr<V>& other) { return self.Compare(*other); })
        .staticFunction("IsVersionStringValid", &V::IsVersionStringValid)
        .staticFunction("FromJson", [](const std::string& json) -> std::shared_ptr<V> {
            // An empty answer from V::FromJson becomes a null pointer, so scripts must test the
            // result before reading a property. A filled one is moved into shared storage that
            // outlives this call.
            auto version = V::FromJson(json);
            return version ? std::make_shared<V>(std::move(*version)) : nullptr;
        });
}

void BindCatalog(Lua::Env& env) {
    using D = HotfixFileDesc;
    Lua::Class<D>(env, "HotfixFileDesc")
        .ctor<>()
        .property("file", &D::file)
        .property("op", &D::op)
        .property("md5", &D::md5)
        .property("src_md5", &D::src_md5)
        .property("size", &D::size);
    using C = HotfixCatalog;
    // The TabGenerateFilesToMerge methods take a catalog as a shared_ptr, so one built with the
    // default constructor can be passed to them as well as one obtained from ReadFormFile.
    Lua::Class<C>(env, "HotfixCatalog")
        .ctor<>()
        .property("from", &C::from)
        .property("from_hash", &C::from_hash)
        .property("to", &C::to)
        .property("to_hash", &C::to_hash)
        .property("files", &C::files)
        .method("WriteToFile", &C::WriteToFile)
        .method("GetFileListWithOp", &C::GetFileListWithOp)
        .staticFunction("ReadFormFile", &C::ReadFormFile);
}

using VersionPtr = std::shared_ptr<UpdateVersion>;

// Stands in for the manager's own GetAllVersions, whose Versions struct has no binding here. The
// tuple's order is the contract with scripts: app, updated, active. With no updated version the
// middle place is null and the other two keep their positions.
std::tuple<VersionPtr, VersionPtr, VersionPtr> AllVersions(GameUpdateMgr& m) {
    // Held in a local so that its members can be moved out below; each is moved once and not read
    // again.
    GameUpdateMgr::Versions v = m.GetAllVersions();
    VersionPtr updated =
        v.updatedVersion ? std::make_shared<UpdateVersion>(std::move(*v.updatedVersion)) : nullptr;
    return {std::make_shared<UpdateVersion>(std::move(v.appVersion)), std::move(updated),
            std::make_shared<UpdateVersion>(std::move(v.curActiveVersion))};
}

void BindManager(Lua::Env& env) {
    using M = GameUpdateMgr;
    using Catalog = std::shared_ptr<HotfixCatalog>;
    // Fetched once per environment and copied into each lambda that starts a step task. No table
    // is made here: a task calls the maker when it needs one for its result or progress, and the
    // table then belongs to the environment that was bound.
    const M::TableMaker tables = env.TableMaker();
    // The two properties are given as getters without setters. StepRecoderLogFile is returned as a
    // copy, so a script that changes its value leaves the manager's alone, and UpdateEnabled is a
    // method call that scripts read like a field.
    BindSingleton(Lua::Class<M>(env, "GameUpdateMgr"))
        .property("StepRecoderLogFile", [](const M& m) { return m.StepRecoderLogFile; })
        .property("UpdateEnabled", [](const M& m) { return m.UpdateEnabled(); })
        .method("GetPlatformName", &M::GetPlatformName)
        .method("Initialize", &M::Initialize)
        .method("RestoreCoreFiles", &M::RestoreCoreFiles)
        .method("DeleteInvalidUpdates", &M::DeleteInvalidUpdates)
        .method("RestoreInteruptedUpdate", &M::RestoreInteruptedUpdate)
        .method("BackupLastErrorUpdatingDir", &M::BackupLastErrorUpdatingDir)
        .method("GetAllVersions", &AllVersions)
        .method("GetVersionString", &M::GetVersionString)
        .method("GetCurActiveVersion", &M::GetCurActiveVersion)
        .method("GetCurAppVersion", &M::GetCurAppVersion)
        .method("ClearUpdatingVersion", &M::ClearUpdatingVersion)
        .method("ClearUpdatedVersion", &M::ClearUpdatedVersion)
        .method("DeleteUpdatingDir", &M::DeleteUpdatingDir)
        .method("DeleteUpdatedDir", &M::DeleteUpdatedDir)
        .method("BackupFile", &M::BackupFile)
        .method("IsPatchFileValid", &M::IsPatchFileValid)
        .method("TabUncompressPatch",
                [tables](M& m, const std::string& patchFile, const std::string& ouputPath) {
                    // Scripts pass only the two paths; the table maker is added here because they
                    // have no way to supply one.
                    return m.TabUncompressPatch(patchFile, ouputPath, tables);
                })
        .method("TabReadHotFixCatalog", &M::TabReadHotFixCatalog)
        .method("TabGenerateFilesToMerge",
                [tables](M& m, const std::string& srcRootPath, Catalog catalog) {
                    // The catalog arrives by value, so moving it hands over this call's reference
                    // and leaves the script's own in place.
                    return m.TabGenerateFilesToMerge(srcRootPath, std::move(catalog), tables);
                })
        .method("TabGenerateFilesToMergeNewThread",
                [tables](M& m, const std::string& srcRootPath, Catalog catalog) {
                    return m.TabGenerateFilesToMergeNewThread(srcRootPath, std::move(catalog),
                                                              tables);
                })
        .method("TabCopyMergedFilesToHotfix",
                [tables](M& m, const std::string& srcRootPath, const std::string& destRootPath) {
                    // Both roots are strings, so swapping them would still compile; the source
                    // comes first.
                    return m.TabCopyMergedFilesToHotfix(srcRootPath, destRootPath, tables);
                })
        .method("Log", [](M& m, const LogArgument& value) { m.Log(value.text); });
}

}  // namespace

// Binds everything to the one environment passed in, table maker included, so a second environment
// needs its own call. The enums go first, then the classes whose constructors and properties use
// them, and last the manager, whose methods take and return those classes.
void RegisterUpdateBindings(Lua::Env& env) {
    BindEnums(env);
    BindException(env);
    BindRecord(env);
    BindVersion(env);
    BindCatalog(env);
    BindManager(env);
}
