#pragma once
// "hotfix_catalog.json": the files a patch adds ("A"), modifies ("M", whole
// or as a BSDIFF40 ".diff") or deletes ("D"), with their digests, in the order
// the steps process them. It lies beside the patch's data tree.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class HotfixFileDesc {
public:
    std::optional<std::string> file;
    std::optional<std::string> op;
    std::optional<std::string> md5;
    std::optional<std::string> src_md5;
    int32_t size = 0;
};

class HotfixCatalog {
public:
    // None for an empty file. A missing file raises filesystem_error; text
    // that is not a catalog raises std::invalid_argument: not JSON, wrong
    // kinds, a negative size, a digest that is not 32 hexadecimal
    // characters. File names are read as they are: the merge and copy steps
    // refuse the ones that IsSafeFileName refuses.
    static std::shared_ptr<HotfixCatalog> ReadFormFile(const std::string& path);
    static std::shared_ptr<HotfixCatalog> FromJson(std::string_view text);

    // Replaces the file with the compact JSON (members in field order) in one
    // step: a reader sees the old catalog or the new one. A full disk raises
    // UpdateException DiskSpaceNotEnough; a catalog the reader or the steps
    // would refuse raises std::invalid_argument and leaves the file alone.
    void WriteToFile(const std::string& path) const;
    std::string ToJson() const;

    // The names of the entries whose op is exactly op, in catalog order.
    std::vector<std::string> GetFileListWithOp(const std::string& op) const;

    // Whether a catalog name names a file below the folder it is joined to:
    // not empty, no "", "." or ".." segment (so not absolute either), no
    // backslash, NUL or drive letter.
    static bool IsSafeFileName(std::string_view name);
    // Where the catalog of an unpacked patch lies: beside its data tree,
    // the full path of dataTreeRoot joined with ".." and "hotfix_catalog.json".
    static std::string PathBeside(const std::string& dataTreeRoot);

    std::optional<std::string> from;
    std::optional<std::string> from_hash;
    std::optional<std::string> to;
    std::optional<std::string> to_hash;
    // An empty list stands for a catalog without entries, none included.
    std::vector<std::shared_ptr<HotfixFileDesc>> files;
};
