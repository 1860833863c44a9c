#pragma once
// The merge step of a patch: builds the new version of every "M" file of the
// catalog in the unpacked data tree, from its BSDIFF40 patch (file + ".diff")
// and the installed copy, checking the installed copy against src_md5 and
// the result against md5. A whole new file under the entry's own name needs
// nothing. A result whose digest is already right is kept, so a rerun only
// does what is left.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/Task.h"
#include "files/update/HotfixCatalog.h"

class PatchMerger {
public:
    PatchMerger() = delete;

    // Where the heavy work runs: Inline does all of it on the calling thread
    // (the host form); MainThread patches on the calling thread and digests
    // results on workers; NewThread does every patch and digest on workers.
    enum class Mode { Inline, MainThread, NewThread };
    using LogLine = std::function<void(const std::string&)>;
    // (total, cur): once with cur 0, then before each "M" entry.
    using Progress = std::function<void(int32_t total, int32_t cur)>;

    // Raises UpdateException with the code of the failure, or another
    // failure (a catalog listing a file twice as "M", a name leading out of
    // srcRootPath) that the caller reports as Other. In Inline mode the task
    // has ended when this returns. The installed copies are located on the
    // calling thread before any worker job, as finding a pack's copy asks
    // the platform, which answers on the main thread only.
    static Orvel::Task<void> Run(LogLine log, std::string srcRootPath,
                                 std::shared_ptr<const HotfixCatalog> catalog, Mode mode,
                                 Progress progress);
};
