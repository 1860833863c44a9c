#pragma once
// The generated table "local_zh_cn": texts by key.
#include "config/NativeLocalTextTable.h"

namespace Logic {

class NativeTable_local_zh_cn final : public NativeLocalTextTable<NativeTable_local_zh_cn> {
public:
    using NativeLocalTextTable::NativeLocalTextTable;
};

}  // namespace Logic
