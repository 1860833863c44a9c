#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/addressables/AddressablesImpl.h"

// The kinds of catalog operation and the small helpers they share with the
// catalog. Each operation is made here and adopted by AddressablesImpl.
namespace Orvel::AddressableAssets {

std::vector<uint8_t> ReadFileBytes(const std::string& path, uint64_t maxSize = UINT64_MAX);
template <class E, class... A>
std::exception_ptr MakeError(A&&... args) {
    return std::make_exception_ptr(E(std::forward<A>(args)...));
}
// "atlas.spriteatlas[name]" -> {"atlas.spriteatlas", "name"}; other keys -> {key, ""}.
std::pair<std::string, std::string> SplitSubObjectKey(const std::string& key);
// "'a', 'b'", for messages.
std::string QuotedKeys(const std::vector<std::string>& keys);

OperationPtr NewInitOperation();
OperationPtr NewAssetOperation(std::string key, std::string type);
OperationPtr NewListOperation(std::vector<std::string> keys, std::string type,
                              std::function<void(Object*)> callback, MergeMode mode,
                              bool releaseDependenciesOnFailure);
// Takes one internal reference on the template load.
OperationPtr NewInstanceOperation(std::string key, OperationPtr templ, Transform* parent,
                                  bool worldSpace, bool track);
OperationPtr NewSceneOperation(std::string key, LoadSceneMode mode);
// Unloads the scene of `load` when given, else the scene sceneId.
OperationPtr NewUnloadOperation(uint64_t sceneId, OperationPtr load, bool autoRelease);
bool IsSceneLoad(const CatalogOperation& op);

}  // namespace Orvel::AddressableAssets
