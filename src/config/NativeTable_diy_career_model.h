#pragma once
// The generated table "diy_career_model": no columns are generated for it, so it is read
// by row number only.
#include "config/GeneratedNativeTable.h"

namespace Logic {

class NativeTable_diy_career_model final
    : public GeneratedNativeTable<NativeTable_diy_career_model> {
public:
    struct Fields {};

    using GeneratedNativeTable::GeneratedNativeTable;
};

}  // namespace Logic
