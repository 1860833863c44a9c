/*
 * Interns texts by content: a 32-bit hash selects a chain, the chain is walked comparing whole
 * texts, and a miss appends the new text at its end. A chain's head lives in the map and its later
 * links in one shared vector, joined by index, so growth of that vector breaks no link. The
 * manager holds three separate caches that exist from Init on; UnInit empties them but leaves them
 * constructed.
 */
#include "files/DynamicStringCachingManager.h"

#include <stdexcept>

namespace Framework {

DynamicStringCaching::DynamicStringCaching(int32_t capacity) {
    // A negative capacity counts as zero; converted straight to size_t it would ask for an
    // enormous reservation.
    const auto reserved = static_cast<std::size_t>(capacity > 0 ? capacity : 0);
    _stringInfoDic.reserve(reserved);
    _hashCodeConflictStringInfos.reserve(reserved);
}

int32_t DynamicStringCaching::HashOf(std::string_view content) {
    uint32_t hash = 5381;
    // Unsigned arithmetic keeps the wrap well defined. The single byte "a" (97) gives 5381 * 31 +
    // 97 = 166908.
    for (unsigned char c : content) hash = hash * 31u + c;
    return static_cast<int32_t>(hash);
}

std::shared_ptr<const std::string> DynamicStringCaching::GetOrNew(std::string_view builder) {
    const int32_t hash = HashOf(builder);
    const auto found = _stringInfoDic.find(hash);
    if (found == _stringInfoDic.end()) {
        auto text = std::make_shared<const std::string>(builder);
        _stringInfoDic.emplace(hash, StringInfo{text, -1});
        return text;
    }
    StringInfo* entry = &found->second;
    while (true) {
        if (*entry->StrValue == builder) return entry->StrValue;
        if (entry->IndexOfNext < 0) return Append(*entry, builder);
        entry = &_hashCodeConflictStringInfos[static_cast<std::size_t>(entry->IndexOfNext)];
    }
}

// `last` ends its chain; the new text follows it.
std::shared_ptr<const std::string> DynamicStringCaching::Append(StringInfo& last,
                                                                std::string_view content) {
    auto text = std::make_shared<const std::string>(content);
    const auto position = static_cast<int32_t>(_hashCodeConflictStringInfos.size());
    // Linked before the append: `last` may live in the list the append moves.
    last.IndexOfNext = position;
    _hashCodeConflictStringInfos.push_back(StringInfo{text, -1});
    return text;
}

void DynamicStringCaching::Clear() {
    // Both go together: a surviving head would hold an index into an emptied list.
    _stringInfoDic.clear();
    _hashCodeConflictStringInfos.clear();
}

void DynamicStringCachingManager::Init() {
    Singleton::Init();
    resourceLocationPathCaching_.emplace(kCapacity);
    animationPropNameCaching_.emplace(kCapacity);
    transformRelativePathCaching_.emplace(kCapacity);
}

void DynamicStringCachingManager::UnInit() {
    for (auto* caching : {&resourceLocationPathCaching_, &animationPropNameCaching_,
                          &transformRelativePathCaching_})
        if (*caching) (*caching)->Clear();
    Singleton::UnInit();
}

DynamicStringCaching& DynamicStringCachingManager::Get(
    std::optional<DynamicStringCaching>& caching) {
    if (!caching)
        throw std::logic_error("DynamicStringCachingManager: the caches are made by Init");
    return *caching;
}

}  // namespace Framework
