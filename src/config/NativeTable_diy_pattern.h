#pragma once
// The generated table "diy_pattern": no columns are generated for it, so it is read
// by row number only.
#include "config/GeneratedNativeTable.h"

namespace Logic {

class NativeTable_diy_pattern final : public GeneratedNativeTable<NativeTable_diy_pattern> {
public:
    struct Fields {};

    using GeneratedNativeTable::GeneratedNativeTable;
};

}  // namespace Logic
