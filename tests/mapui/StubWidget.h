#pragma once
// A widget that only records: its material and screen rectangle are set by
// the test, it takes part in sorting like an image, and it counts its Init
// and rebuild calls.
#include <functional>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "mapui/DisplayObject.h"

class StubWidget : public MapUI::DisplayObject {
public:
    void Init() override {
        _visible = gameObject()->activeSelf();
        ++inits;
        if (initLog) initLog->push_back(GetName());
    }
    void updateContent() override {
        ++rebuilds;
        if (onRebuild) onRebuild();
    }
    void CollectForBatching(std::vector<MapUI::DisplayObject*>& descendants,
                            std::vector<int32_t>& /*dynamicGroupIdList*/,
                            int32_t /*dyGroupId*/) override {
        descendants.push_back(this);
    }

    int inits = 0;
    int rebuilds = 0;
    std::vector<std::string>* initLog = nullptr;
    std::function<void()> onRebuild;
};
