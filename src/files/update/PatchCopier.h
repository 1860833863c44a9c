#pragma once
// The copy step of a patch: moves the added and modified files of the
// unpacked data tree into the applied-patch folder and deletes the files the
// patch removes, in catalog order. Files already moved by an interrupted run
// are missing from the source and skipped, so a rerun finishes what is left.
#include <functional>
#include <string>

class PatchCopier {
public:
    PatchCopier() = delete;

    using LogLine = std::function<void(const std::string&)>;

    // Reads the catalog beside srcRootPath. Every name is checked before the
    // first file moves: a name leading outside its root raises
    // std::invalid_argument, and nothing is moved or deleted. Raises the
    // failure that ends the copy: a full disk as UpdateException
    // DiskSpaceNotEnough, anything else unchanged; what was handled before it
    // stays handled.
    static void Copy(const LogLine& log, const std::string& srcRootPath,
                     const std::string& destRootPath);
};
