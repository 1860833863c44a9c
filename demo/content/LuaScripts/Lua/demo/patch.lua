-- The road of a patch, as the game walks it after a download: the step
-- record names the step that runs next, the host runs it, and only once it
-- succeeded does the record name the step after it, so a run cut short goes
-- on where it stopped.
--
--   None → DownloadPatch → VerifyPatchMd5AndSize → UncompressPatchZip
--        → GenerateFilesToMerge → CopyMergedFilesToHotfix → Complete
local flow = require "demo.flow"
local log = require "demo.log"

local patch = {}

local Steps = Host.GameUpdateSteps
local Record = Host.UpdateStepRocord
local mgr = Host.GameUpdateMgr.Instance
local FileSystem = Host.Framework.FileSystem.Instance

local kStepNames = {
    [Steps.None] = "None",
    [Steps.DownloadPatch] = "DownloadPatch",
    [Steps.VerifyPatchMd5AndSize] = "VerifyPatchMd5AndSize",
    [Steps.UncompressPatchZip] = "UncompressPatchZip",
    [Steps.GenerateFilesToMerge] = "GenerateFilesToMerge",
    [Steps.CopyMergedFilesToHotfix] = "CopyMergedFilesToHotfix",
    [Steps.Complete] = "Complete",
}

-- The update folders, under the persistent-data folder.
local function folders()
    local data = Host.Orvel.Application.persistentDataPath
    return {
        archive = data .. "/Updating/updating.zip",
        unpacked = data .. "/Updating/updating",
        tree = data .. "/Updating/updating/StreamingAssets",
        hotfix = data .. "/Hotfix/StreamingAssets",
    }
end

-- Read afresh each time: the record is the one truth about the road.
local function readRecord()
    return Record.CreateFromFile(mgr.StepRecoderLogFile) or Record()
end

local function write(record)
    record:WriteToFile(mgr.StepRecoderLogFile)
end

local function describe(result)
    local e = result and result.error
    if not e then return "no result" end
    return tostring(e.errorCode) .. " " .. e.Message
end

-- A step task's one result table: {result, error}.
local function expect(what, ok, result)
    if not ok or not result.result then error(what .. " failed: " .. describe(result)) end
end

local function readCatalog(where)
    local ok, catalog = flow.await("catalog", mgr:TabReadHotFixCatalog(where.tree))
    if not ok or not catalog then error("the patch's catalog could not be read") end
    return catalog
end

local road = {}

-- A real game downloads the archive; the demo's travels in its own package.
road[Steps.DownloadPatch] = function(offer, where)
    local source = FileSystem:GetFullLocalFilePath(offer.archive)
    if source == "" then error("the package holds no " .. offer.archive) end
    flow.awaitOperation(Host.Framework.FileUtils.CopyFileAsync(source, where.archive))
    log.step("patch", "downloaded %s to Updating/updating.zip", offer.archive)
end

road[Steps.VerifyPatchMd5AndSize] = function(offer, where)
    if not mgr:IsPatchFileValid(where.archive, offer.md5, offer.size) then
        error("the downloaded archive is not the patch offered")
    end
    log.step("patch", "archive verified: md5 %s, %d bytes", offer.md5, offer.size)
end

road[Steps.UncompressPatchZip] = function(_, where)
    expect("unpacking", flow.await("unpack", mgr:TabUncompressPatch(where.archive, where.unpacked)))
    log.step("patch", "unpacked into Updating/updating")
end

road[Steps.GenerateFilesToMerge] = function(_, where)
    local catalog = readCatalog(where)
    log.step("patch", "catalog: %s -> %s, %d files", tostring(catalog.from), tostring(catalog.to),
        #catalog.files)
    local function progress(p) log.step("patch", "merging %d/%d", p.cur, p.total) end
    expect("merging", flow.await("merge",
        mgr:TabGenerateFilesToMergeNewThread(where.tree, catalog), progress))
    log.step("patch", "binary patches applied and checked")
end

road[Steps.CopyMergedFilesToHotfix] = function(_, where)
    local catalog = readCatalog(where)
    expect("copying", flow.await("copy", mgr:TabCopyMergedFilesToHotfix(where.tree, where.hotfix)))
    log.step("patch", "files moved into Hotfix/StreamingAssets")
    return catalog
end

local kNext = {
    [Steps.DownloadPatch] = Steps.VerifyPatchMd5AndSize,
    [Steps.VerifyPatchMd5AndSize] = Steps.UncompressPatchZip,
    [Steps.UncompressPatchZip] = Steps.GenerateFilesToMerge,
    [Steps.GenerateFilesToMerge] = Steps.CopyMergedFilesToHotfix,
}

local function recordStarted(offer)
    local record = readRecord()
    record.nextStep = Steps.DownloadPatch
    record.updatingVersion = offer.version
    record.md5 = offer.md5
    record.size = offer.size
    write(record)
end

-- What the start-up recovery records when it finishes a copy.
local function recordApplied(catalog)
    local record = readRecord()
    record.nextStep = Steps.Complete
    record.updatedVersion = record.updatingVersion
    record.updatingVersion = ""
    record.md5 = ""
    record.size = 0
    record.fromHash = catalog.from_hash or ""
    record.toHash = catalog.to_hash or ""
    write(record)
    mgr:DeleteUpdatingDir()
end

-- Runs every step still to run for the offered patch; raises on a failure.
function patch.apply(offer)
    if readRecord().updatedVersion == offer.version then
        log.step("patch", "version %s is applied already", offer.version)
        return
    end
    local first = readRecord().nextStep
    if first == Steps.None or first == Steps.Complete then recordStarted(offer) end
    local where = folders()
    while true do
        local step = readRecord().nextStep
        log.step("patch", "step %s", kStepNames[step] or tostring(step))
        local run = road[step]
        if not run then error("the step record names no step to run: " .. tostring(step)) end
        local catalog = run(offer, where)
        if step == Steps.CopyMergedFilesToHotfix then
            recordApplied(catalog)
            break
        end
        local record = readRecord()
        record.nextStep = kNext[step]
        write(record)
    end
    log.step("patch", "version %s applied; it takes effect at the next start", offer.version)
end

return patch
