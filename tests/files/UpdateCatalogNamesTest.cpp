// Catalog names that lead outside their folder: the catalog reads, and the
// merge and copy steps (the start-up's copy included) refuse it before
// writing, moving or deleting anything.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "files/UpdateFixture.h"
#include "files/update/UpdateStepRocord.h"

namespace fs = std::filesystem;

namespace {

std::string OutcomeOf(const UpdateStepResult& r) {
    if (r.result) return "ok";
    if (!r.error) return "failed without an error";
    return std::to_string(static_cast<int>(r.error->errorCode)) + " " + r.error->what();
}

struct BadName {
    const char* label;
    const char* name;  // "{outside}" stands for the test's outside folder
};

}  // namespace

class UpdateCatalogNamesTest : public UpdateFixture, public testing::WithParamInterface<BadName> {
public:
    std::string dest() const { return files.patch(); }
    // Where an absolute name points: a folder of this test, outside both roots.
    std::string outside() const { return fs::absolute(scratch / "outside").string(); }
    // The persistent-data folder's parent: the test's whole file system.
    std::string everything() const { return fs::path(files.data()).parent_path().string(); }

    std::string Name() const {
        std::string name = GetParam().name;
        const std::string mark = "{outside}";
        if (const auto at = name.find(mark); at != std::string::npos)
            name.replace(at, mark.size(), outside());
        return name;
    }

    // Files a step would reach through a bad name if it took it: beside and
    // above both roots, and in the outside folder; then the good entry's
    // source and an applied file.
    void Victims() {
        for (const std::string& folder :
             {tree() + "/..", dest() + "/..", files.data(), everything(), outside()}) {
            files.Write(folder, "escape-m.bin", "must stay");
            files.Write(folder, "escape-m.bin.diff", "must stay too");
        }
        files.Write(tree(), "C:/escape-m.bin", "inside, under a drive-like name");
        files.Write(tree(), "ok.txt", "the good entry");
        files.Write(dest(), "applied.txt", "applied earlier");
    }

    // A good "A" entry, then the bad name with each op in turn.
    void WriteCatalog(const std::string& name) {
        nlohmann::json entries = nlohmann::json::array();
        entries.push_back({{"file", "ok.txt"}, {"op", "A"}});
        for (const char* op : {"M", "A", "D"})
            entries.push_back(
                {{"file", name}, {"op", op}, {"md5", Md5("x")}, {"src_md5", Md5("y")}});
        const nlohmann::json catalog = {{"from", "1.2.3"},
                                        {"from_hash", "fh"},
                                        {"to", "1.2.4"},
                                        {"to_hash", "th"},
                                        {"files", entries}};
        files.Write(updating() + "/updating", "hotfix_catalog.json", catalog.dump());
    }

    // Every file of the test with its content; the update log is left out,
    // every step writes to it.
    std::map<std::string, std::string> Snapshot() const {
        std::map<std::string, std::string> all;
        for (const std::string& root : {everything(), outside()}) {
            for (const auto& entry : fs::recursive_directory_iterator(root)) {
                const std::string path = entry.path().string();
                if (path.find("/Logs/") != std::string::npos) continue;
                all[path] = entry.is_regular_file() ? ScratchDir::Read(path) : "(folder)";
            }
        }
        return all;
    }
    // The victims outside the update's own folders, which a recovery that
    // gives up clears.
    std::map<std::string, std::string> VictimsBesideTheUpdate() const {
        std::map<std::string, std::string> kept;
        for (const std::string& folder : {files.data(), everything(), outside()})
            for (const char* file : {"/escape-m.bin", "/escape-m.bin.diff"})
                kept[folder + file] = ScratchDir::Read(folder + file);
        return kept;
    }

    // What both steps say when they refuse the name.
    static std::string Refusal(const std::string& name) {
        return "hotfix_catalog.json: files[1]: file name \"" + name +
               "\" leaves the patch's folder";
    }
    static std::string Other(const std::string& name) {
        return std::to_string(static_cast<int>(UpdateExceptionCode::Other)) + " " + Refusal(name);
    }
};

TEST_P(UpdateCatalogNamesTest, ReadsThenMergeAndCopyRefuseTouchingNothing) {
    const std::string name = Name();
    Victims();
    WriteCatalog(name);
    const auto before = Snapshot();

    const auto catalog = manager()->ReadHotFixCatalog(tree());
    ASSERT_TRUE(catalog);
    ASSERT_EQ(catalog->files.size(), 4u);
    EXPECT_EQ(catalog->files[1]->file, name);
    EXPECT_EQ(catalog->to_hash, "th");

    EXPECT_EQ(OutcomeOf(manager()->GenerateFilesToMerge(tree(), *catalog)), Other(name));
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(OutcomeOf(manager()->CopyMergedFilesToHotfix(tree(), dest())), Other(name));
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(Logged("<color=#ff0000>[热更日志]</color>应用补丁异常\n" + Refusal(name)));
    EXPECT_TRUE(Logged("<color=#ff0000>[热更日志]</color>拷贝到Hotfix异常\n" + Refusal(name)));
}

// The start-up finishes an interrupted copy through the same step: it is
// refused the same way, and the recovery gives the update up.
TEST_P(UpdateCatalogNamesTest, TheStartUpsCopyRefusesItToo) {
    const std::string name = Name();
    Victims();
    WriteCatalog(name);
    UpdateStepRocord step(GameUpdateSteps::CopyMergedFilesToHotfix);
    step.baseAppVersion = "1.2.3";
    step.updatingVersion = "1.2.4";
    std::ofstream(record(), std::ios::binary | std::ios::trunc) << step.ToJson();
    const auto before = VictimsBesideTheUpdate();

    manager()->Initialize();

    EXPECT_EQ(VictimsBesideTheUpdate(), before);
    EXPECT_FALSE(fs::exists(dest() + "/ok.txt"));
    EXPECT_EQ(
        LinesStartingWith("<color=#ff0000>[热更日志-恢复上次热更异常]</color>\n" + Refusal(name))
            .size(),
        1u);
}

INSTANTIATE_TEST_SUITE_P(Names, UpdateCatalogNamesTest,
                         testing::Values(BadName{"ParentSegment", "../escape-m.bin"},
                                         BadName{"ParentSegments", "../../../escape-m.bin"},
                                         BadName{"Absolute", "{outside}/escape-m.bin"},
                                         BadName{"DriveLetter", "C:/escape-m.bin"},
                                         BadName{"Backslashes", "..\\..\\..\\escape-m.bin"}),
                         [](const auto& info) { return std::string(info.param.label); });
