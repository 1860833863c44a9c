// hosttool: the project's command-line tools, one subcommand each.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "AddressablesBuilder.h"
#include "CatalogCommand.h"
#include "PackageBuilder.h"
#include "PatchBuilder.h"
#include "SdfFontCommand.h"
#include "TableCommand.h"
#include "native/NativeLibrary.h"

namespace {

using Args = std::vector<std::string>;

// A command that checks its own arguments (options).
constexpr size_t kOwnArgs = static_cast<size_t>(-1);

// The argument count leaves out the command name, and main compares it before calling run, so the
// handlers here index their arguments without checking.
struct Command {
    std::string_view name;
    std::string_view usage;
    size_t argCount;  // or kOwnArgs
    std::function<int(const Args&)> run;
};

void LoadScriptKey() {
    // An unset variable and an empty one are treated alike: no key is set.
    if (const char* key = std::getenv("GAMEHOST_SCRIPT_KEY"); key && *key)
        Native::SetScriptKey(key);
}

int RunPackage(const Args& args) {
    // Comes before the build so that a key given in the environment is already set when scripts
    // are encoded.
    LoadScriptKey();
    const auto report = Tools::BuildPackage(args[0], args[1]);
    std::printf(
        "package: %d scripts encoded, %d files copied, %d tables, %zu bundle assets into %s\n",
        report.scripts, report.files, report.tables, report.assets, args[1].c_str());
    // The patch is optional in the report, so its size and checksum are read only when it is
    // there.
    if (report.patch)
        std::printf("package: ships the patch to %s (%s, %llu bytes, md5 %s)\n",
                    report.patchVersion.c_str(), Tools::kShippedPatchArchive,
                    static_cast<unsigned long long>(report.patch->size), report.patch->md5.c_str());
    return 0;
}

int RunCatalog(const Args& args) {
    const auto report = Tools::WriteCatalog(args[0]);
    const auto database = std::filesystem::path(args[0]) / "files.dbx";
    std::printf("catalog: %zu files listed in %s\n", report.files, database.c_str());
    return 0;
}

int RunTable(const Args& args) {
    const auto report = Tools::WriteTableFile(args[0], args[1]);
    std::printf("table: %zu rows, %zu fields, %zu bytes written to %s\n", report.rows,
                report.fields, report.bytes, args[1].c_str());
    return 0;
}

int RunPatch(const Args& args) {
    const auto report = Tools::BuildPatch(args[0], args[1], args[2]);
    std::printf(
        "patch: %zu added, %zu modified (%zu as diffs), %zu deleted; "
        "%s: %llu bytes, md5 %s\n",
        report.added, report.modified, report.diffs, report.deleted, args[2].c_str(),
        static_cast<unsigned long long>(report.size), report.md5.c_str());
    return 0;
}

// Built on the first call and then shared by main and Usage, so a new entry is both runnable and
// listed in the help.
const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {"package",
         "package SRC OUT   build a package folder from content or a game folder "
         "(SRC/package.json)",
         2, RunPackage},
        {"catalog", "catalog DIR       list the files of DIR in DIR/files.dbx and files.csv", 1,
         RunCatalog},
        {"table", "table SRC OUT     write a configuration table from its JSON description", 2,
         RunTable},
        {"bundles", "bundles SRC OUT   build asset bundles and their catalogue from SRC", 2,
         Tools::RunBundlesCommand},
        {"patch", "patch OLD NEW OUT write the patch archive that turns package OLD into NEW", 3,
         RunPatch},
        {"sdffont",
         "sdffont FONT OUT --size N --spread S [--chars FILE]\n"
         "                    build an SDF font asset from a TrueType font",
         kOwnArgs, Tools::RunSdfFontCommand},
    };
    return commands;
}

// Returns 2 for a wrong command line, which scripts can tell from the 1 that main returns when a
// command throws.
int Usage() {
    std::fprintf(stderr, "usage: hosttool COMMAND ARGS...\n");
    // Copied into a string because %s needs a terminator, which a string_view does not promise.
    for (const auto& c : Commands())
        std::fprintf(stderr, "  hosttool %s\n", std::string(c.usage).c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string_view name = argv[1];
    for (const auto& command : Commands()) {
        if (command.name != name) continue;
        // With no further arguments both pointers are equal and the list is empty; the argc test
        // above keeps the range valid.
        Args args(argv + 2, argv + argc);
        // The kOwnArgs test is needed because that value is the largest size_t, which no real
        // argument count would equal.
        if (command.argCount != kOwnArgs && args.size() != command.argCount) return Usage();
        // Turns exceptions such as TableError into one line on stderr, naming the command, instead
        // of ending the program abruptly.
        try {
            return command.run(args);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "hosttool %s: %s\n", argv[1], e.what());
            return 1;
        }
    }
    // Reached when no command has the given name.
    return Usage();
}
