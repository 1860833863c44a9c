#pragma once
// Interned texts for paths built again and again in a reusable builder: the
// first request for a content makes the text, every later one returns that
// same text without allocating.
//
//     std::string& builder = ...;                       // reused buffer
//     auto path = caching.GetOrNew(builder);            // same pointer each time
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/Singleton.h"

namespace Framework {

// Texts chained by hash: the head of each hash's chain sits in the map, the
// further entries of all chains in one list whose positions never change.
// Main thread only.
class DynamicStringCaching {
public:
    struct StringInfo {
        std::shared_ptr<const std::string> StrValue;
        int32_t IndexOfNext = -1;  // into the conflict list; -1 ends the chain
    };

    explicit DynamicStringCaching(int32_t capacity);

    // The cached text equal to the content, made and cached on first use. The
    // text stays valid for whoever holds it, also after Clear.
    std::shared_ptr<const std::string> GetOrNew(std::string_view builder);
    void Clear();

    // Hash of the content's bytes: 5381, then hash * 31 + byte, wrapping.
    static int32_t HashOf(std::string_view content);

private:
    std::shared_ptr<const std::string> Append(StringInfo& last, std::string_view content);

    std::unordered_map<int32_t, StringInfo> _stringInfoDic;
    std::vector<StringInfo> _hashCodeConflictStringInfos;
};

class DynamicStringCachingManager : public Singleton<DynamicStringCachingManager> {
public:
    static constexpr int32_t kCapacity = 256;

    void Init() override;
    void UnInit() override;

    // Made by Init; std::logic_error before.
    DynamicStringCaching& ResourceLocationPathCaching() {
        return Get(resourceLocationPathCaching_);
    }
    DynamicStringCaching& AnimationPropNameCaching() { return Get(animationPropNameCaching_); }
    DynamicStringCaching& TransformRelativePathCaching() {
        return Get(transformRelativePathCaching_);
    }

private:
    static DynamicStringCaching& Get(std::optional<DynamicStringCaching>& caching);

    std::optional<DynamicStringCaching> resourceLocationPathCaching_;
    std::optional<DynamicStringCaching> animationPropNameCaching_;
    std::optional<DynamicStringCaching> transformRelativePathCaching_;
};

}  // namespace Framework
