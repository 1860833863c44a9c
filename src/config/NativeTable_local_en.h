#pragma once
// The generated table "local_en": texts by key.
#include "config/NativeLocalTextTable.h"

namespace Logic {

class NativeTable_local_en final : public NativeLocalTextTable<NativeTable_local_en> {
public:
    using NativeLocalTextTable::NativeLocalTextTable;
};

}  // namespace Logic
