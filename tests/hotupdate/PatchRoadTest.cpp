/*
 * Takes the installed old version through a whole patch, running each step twice and comparing
 * digests of the update folders between the two runs. The loop asks the record for the step, and
 * RecordDone moves it on only after both runs succeeded. A restart then has to serve the new
 * version, and a further run of the road must leave the folders as they were.
 */
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HotUpdateFixture.h"
#include "files/MD5Utils.h"

namespace fs = std::filesystem;

namespace {

using Served = PatchedPackages::Served;

class PatchRoadTest : public HotUpdateFixture {
protected:
    // Every file and folder the update steps make under the persistent-data
    // folder, with the files' digests (the log and the step record aside).
    std::map<std::string, std::string> UpdateFolders() const {
        std::map<std::string, std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(files.data())) {
            const std::string name = entry.path().lexically_relative(files.data()).generic_string();
            if (name.starts_with("Logs") || name.starts_with("gameUpdateStepLog.json")) continue;
            found[name] = entry.is_directory()
                              ? "<folder>"
                              : Framework::MD5Utils::GetFileMD5(entry.path().string());
        }
        return found;
    }
};

TEST_F(PatchRoadTest, EveryStepRunTwiceThenARestartServesTheNewVersion) {
    const Tools::PatchReport& patch = packages.report();
    // The two modified files include the one sent as a diff: items.bytes travels as a diff and
    // names.bytes whole.
    ASSERT_EQ(2u, patch.added);
    ASSERT_EQ(2u, patch.modified);
    ASSERT_EQ(1u, patch.diffs);
    ASSERT_EQ(1u, patch.deleted);

    PatchedPackages::Boot();
    std::string detail;
    ASSERT_EQ(Served::Old, packages.Judge(*Files(), detail)) << detail;

    std::vector<GameUpdateSteps> steps;
    while (!road.Applied()) {
        const GameUpdateSteps step = PatchRoad::NextStep();
        SCOPED_TRACE(GameUpdateStepName(step));
        // If RecordDone left the record on the same step, Applied would stay false and the loop
        // would never end.
        ASSERT_TRUE(steps.empty() || steps.back() != step) << "the road does not advance";
        const UpdateStepResult first = road.RunStep(step);
        ASSERT_TRUE(first.result) << first.error->what();
        const auto done = UpdateFolders();
        const UpdateStepResult again = road.RunStep(step);
        ASSERT_TRUE(again.result) << again.error->what();
        EXPECT_EQ(done, UpdateFolders()) << "a second run changed what the first one left";
        road.RecordDone(step);
        steps.push_back(step);
    }
    using S = GameUpdateSteps;
    // None comes first because recording it starts the update. Complete is missing because
    // recording the copy makes Applied true, which ends the loop.
    EXPECT_EQ(
        (std::vector<S>{S::None, S::DownloadPatch, S::VerifyPatchMd5AndSize, S::UncompressPatchZip,
                        S::GenerateFilesToMerge, S::CopyMergedFilesToHotfix}),
        steps);
    // This line comes from the repeated merge, which found items.bytes already handled instead of
    // applying its diff again.
    EXPECT_TRUE(Logged("[热更日志]上次合并被中断了, 文件已经处理了" + PatchRoad::DataTree() +
                       "/Config/items.bytes"));
    EXPECT_FALSE(fs::exists(files.data() + "/Updating"));

    PatchedPackages::Boot();
    ASSERT_EQ(Served::New, packages.Judge(*Files(), detail)) << detail;
    EXPECT_FALSE(Files()->IsFileExists("Config/retired.bytes"));
    EXPECT_THROW(Files()->ReadAllBytes("Config/retired.bytes", {}, 0, 0), std::exception);
    EXPECT_EQ(PatchedPackages::kPatchVersion, Manager()->GetCurActiveVersion());

    // The applied patch survives further starts, and the road has nothing left to do.
    const auto applied = UpdateFolders();
    // The offer is already applied, so this call must succeed without running a step.
    const UpdateStepResult rerun = road.RunToEnd();
    ASSERT_TRUE(rerun.result) << rerun.error->what();
    EXPECT_EQ(applied, UpdateFolders());
    PatchedPackages::Boot();
    EXPECT_EQ(Served::New, packages.Judge(*Files(), detail)) << detail;
}

}  // namespace
