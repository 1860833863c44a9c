#pragma once
// The developer override folder: persistent data + "/RemoteDebug/StreamingAssets".
// When it is present at boot, the script loader takes plain ".lua" files from
// it, the file system merges its catalogue over the package's and the address
// convertor looks there first for bundles.
//
// Whoever can write the persistent-data folder could run code through it, so
// the folder is honoured only while overrides are allowed: by default in a
// development build, never by default in a release build; `gamehost` may
// switch it. While overrides are not allowed, bRemoteDebugEnabled() reads
// false whatever Initialize found or the scripts set. Main thread only.
#include <string>

class RemoteDebugUtils {
public:
    RemoteDebugUtils() = delete;

    // bRemoteDebugEnabled := whether the folder RemoteDebugPath exists.
    static void Initialize();

    // Whether the override folder is in use; false while overrides are not
    // allowed.
    static bool bRemoteDebugEnabled();
    // What Initialize would set; scripts may assign it. Kept while overrides
    // are not allowed, but not honoured.
    static void SetRemoteDebugEnabled(bool enabled);

    // The override folder, fixed from the persistent-data folder at first use.
    static const std::string& RemoteDebugPath();
    static void SetRemoteDebugPath(std::string path);

    // The host's setting. Readers other than the script loader (the file
    // system's merge of the override catalogue, the address convertor) must
    // ask it too.
    static bool IsOverrideAllowed();
    static void SetOverrideAllowed(bool allowed);

    // For tests: the start state (path read again from the persistent-data
    // folder, switch off, the setting back to the build's default).
    static void ResetForTests();
};
