#include "files/update/GameUpdateMgr.h"

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "core/AppPath.h"
#include "core/Log.h"
#include "core/SharedBytePool.h"
#include "files/FileUtils.h"
#include "files/update/AtomicFile.h"
#include "files/update/UpdateVersion.h"

GameUpdateMgr::GameUpdateMgr()
    : StepRecoderLogFile(AppPath::persistentDataPath() + "/gameUpdateStepLog.json"),
      m_Logger(std::make_unique<GameUpdateLogger>()) {}

void GameUpdateMgr::UnInit() {
    if (!m_Logger) return;
    m_Logger->Close();
    m_Logger.reset();
}

void GameUpdateMgr::Log(std::string_view value) {
    Common::Log::Info(std::string(value));
    if (m_Logger) m_Logger->Log(value);
}

std::string GameUpdateMgr::BackupFile(const std::string& path) {
    const std::string backup = std::filesystem::absolute(path).string() + ".backup";
    if (!std::filesystem::exists(path)) {
        Log("[热更日志]要备份的文件不存在：" + path);
        return backup;
    }
    if (std::filesystem::exists(backup)) {
        Log("[热更日志]备份文件已存在：" + path);
        throw std::filesystem::filesystem_error("cannot move the file onto its backup", path,
                                                backup,
                                                std::make_error_code(std::errc::file_exists));
    }
    AtomicFile::Rename(path, backup);
    return backup;
}

std::string GameUpdateMgr::GetCurAppVersion() {
    if (!Framework::FileUtils::IsStreamingAssetsFileExists(resVersionFile))
        throw std::runtime_error("Missing Verinfo In StreamAssert");
    const int32_t length =
        Framework::FileUtils::ReadStreamingAssetAllBytes(resVersionFile, {}, 0, 0);
    if (length < 0) throw std::runtime_error("Missing Verinfo In StreamAssert");
    SharedBytePool::Buffer buffer = SharedBytePool::Shared().Rent(static_cast<std::size_t>(length));
    const int32_t read =
        Framework::FileUtils::ReadStreamingAssetAllBytes(resVersionFile, buffer, 0, length);
    const std::string text(reinterpret_cast<const char*>(buffer.data()),
                           static_cast<std::size_t>(read < 0 ? 0 : read));
    SharedBytePool::Shared().Return(std::move(buffer));
    if (read != length) throw std::runtime_error("cannot read " + resVersionFile);
    const auto version = UpdateVersion::FromJson(text);
    if (!version) throw std::runtime_error(resVersionFile + " is empty");
    return version->Version;
}
