#include "config/NativeConfigTable.h"

#include <span>

#include "config/Fields.h"
#include "config/IndexLookup.h"
#include "config/KeyStruct.h"
#include "config/NCTable.h"
#include "config/NativeConfig.h"
#include "config/NativeConfigDataRow.h"
#include "config/Page.h"
#include "config/PrimaryKeyLookup.h"
#include "config/RowAccess.h"
#include "core/Log.h"
#include "core/Singleton.h"

namespace Framework {

std::string NativeConfigTable::FieldTypeName(FieldType type) {
    switch (type) {
        case FieldType::UNKNOWN:
            return "UNKNOWN";
        case FieldType::INT:
            return "INT";
        case FieldType::FLOAT:
            return "FLOAT";
        case FieldType::STRING:
            return "STRING";
        case FieldType::BOOL:
            return "BOOL";
        case FieldType::TEXT:
            return "TEXT";
        case FieldType::INT_ARRAY:
            return "INT_ARRAY";
        case FieldType::FLOAT_ARRAY:
            return "FLOAT_ARRAY";
        case FieldType::STRING_ARRAY:
            return "STRING_ARRAY";
        case FieldType::BOOL_ARRAY:
            return "BOOL_ARRAY";
        case FieldType::TEXT_ARRAY:
            return "TEXT_ARRAY";
        case FieldType::BIG_INT:
            return "BIG_INT";
    }
    return std::to_string(static_cast<int32_t>(type));
}

bool NativeConfigTable::IsDecodable(FieldType type) {
    const auto code = static_cast<int32_t>(type);
    return (code >= 1 && code <= 5) || (code >= 11 && code <= 16);
}

}  // namespace Framework

// ------------------------------------------------------------- typed table

namespace Framework {

namespace {

// Where rows wait for their next decode once only the row cache held them:
// the row object, its share count and its value storage are reused, its
// arrays already back in their pools. A row that a caller still holds is
// not kept; it is freed, arrays and all, when its last holder lets go.
// Never destroyed: tables held by other statics give their rows back while
// the process exits.
class NativeConfigDataRowPool {
public:
    static constexpr std::size_t kMaxKept = 1024;

    static NativeConfigDataRowPool& Shared() {
        static NativeConfigDataRowPool* const pool = new NativeConfigDataRowPool;
        return *pool;
    }

    NativeConfigTable::Row Get() {
        if (m_Kept.empty()) return std::make_shared<NativeConfigDataRow>();
        NativeConfigTable::Row row = std::move(m_Kept.back());
        m_Kept.pop_back();
        return row;
    }

    // The cache lets go of its share.
    void Release(NativeConfigTable::Row&& row) {
        NativeConfigTable::Row released = std::move(row);
        if (!released || released.use_count() != 1) return;
        released->Clear();
        if (released->IsDisposed() || m_Kept.size() >= kMaxKept) return;
        m_Kept.push_back(std::move(released));
    }

private:
    std::vector<NativeConfigTable::Row> m_Kept;
};

// The registry's key record from the one host code hands over; the kept
// text's storage is reused.
void CopyKey(const auto& from, KeyValue& to) {
    to.fieldType = static_cast<NativeConfigTable::FieldType>(from.fieldType);
    to.keyInt = from.keyInt;
    if (!from.keyString) {
        to.keyString.reset();
    } else if (to.keyString) {
        to.keyString->assign(*from.keyString);
    } else {
        to.keyString.emplace(*from.keyString);
    }
}

}  // namespace

std::array<KeyStruct, 3> NativeConfigTable::s_keys{};
std::array<IndexKeyValue, 3> NativeConfigTable::s_indexKeys{};
std::vector<int16_t> NativeConfigTable::s_rowNums = [] {
    std::vector<int16_t> rows;
    rows.reserve(256);
    return rows;
}();

NativeConfigTable::~NativeConfigTable() {
    Dispose();
}

bool NativeConfigTable::IsValid() const {
    return !IsDisposed() && m_Table && !m_Table->IsDisposed();
}

bool NativeConfigTable::Open(const std::string& name, const std::string& fileName) {
    const auto registry = Singleton<NativeConfig>::Instance();
    // A table registered while the registry tears down would have no page
    // cache to read through.
    if (NativeConfig::Live() != registry.get()) return false;
    std::shared_ptr<NCTable> table = registry->NativeTableByName(name);
    if (!table) table = registry->CreateNativeConfigTable(name, fileName);
    m_Table = std::move(table);
    return m_Table != nullptr;
}

int32_t NativeConfigTable::FieldCount() const {
    const Framework::Fields* fields = Fields();
    return fields ? fields->Count() : 0;
}

const Fields* NativeConfigTable::Fields() const {
    return IsValid() ? m_Table->Fields() : nullptr;
}

const NativeConfigTable::Field* NativeConfigTable::FieldByName(std::string_view name) const {
    return IsValid() ? m_Table->FieldByName(name) : nullptr;
}

NativeConfigTable::Row NativeConfigTable::GetRow(int32_t rowNum) {
    if (!IsValid()) return nullptr;
    const auto slot = static_cast<std::size_t>(rowNum) - 1;  // row 0 and below: far beyond
    if (slot < m_RowBytesCache.size() && m_RowBytesCache[slot]) return m_RowBytesCache[slot];
    const NativeConfig* registry = NativeConfig::Live();
    if (registry == nullptr) return nullptr;
    PageRow bytes;
    if (!RowAccess::GetRow(*m_Table->DataSegment(), rowNum, registry->LRUCache, bytes)) {
        return nullptr;
    }
    Row row = NativeConfigDataRowPool::Shared().Get();
    const NCTBinaryReader& reader = bytes.reader;
    if (!row->SetRowBytes(*this, reader.Buffer(), reader.Position(), reader.BufferSize())) {
        NativeConfigDataRowPool::Shared().Release(std::move(row));
        return nullptr;
    }
    // Only rows inside the extents of the header block exist, so the cache
    // grows no further than the header allows.
    if (m_RowBytesCache.size() <= slot) m_RowBytesCache.resize(slot + 1);
    m_RowBytesCache[slot] = row;
    return row;
}

NativeConfigTable::Row NativeConfigTable::GetPrimaryKeyRow(const LuaNative::KeyStruct& key) {
    if (!IsValid() || m_Table->PrimaryKeySegment() == nullptr) return nullptr;
    CopyKey(key, s_keys[0]);
    int16_t rowNum = -1;
    if (!PrimaryKeyLookup::GetPrimaryKeyRows(*m_Table->PrimaryKeySegment(), s_keys, 1, rowNum)) {
        return nullptr;
    }
    return GetRow(rowNum);
}

bool NativeConfigTable::GetIndexesRows(std::string_view indexName,
                                       const LuaNative::IndexKeyValue& key,
                                       std::vector<Row>& rows) {
    if (!IsValid() || m_Table->IndexesListSegment() == nullptr) return false;
    const SegmentIndexes* index = m_Table->IndexesListSegment()->IndexByName(indexName);
    if (index == nullptr) {
        Common::Log::Error("unknown indexes " + std::string(indexName));
        return false;
    }
    // One key is given; an index of more keys would be asked with keys
    // that were never filled.
    if (index->Fields().size() > 1) {
        Common::Log::Error("index " + index->Name() + " has " +
                           std::to_string(index->Fields().size()) +
                           " key fields; only one-key indexes are searched by one key");
        return false;
    }
    CopyKey(key, s_indexKeys[0]);
    s_rowNums.clear();
    if (!IndexLookup::GetRows(*index, std::span(s_indexKeys).first(1), s_rowNums)) return false;
    rows.clear();
    for (const int16_t rowNum : s_rowNums) {
        if (Row row = GetRow(rowNum)) rows.push_back(std::move(row));
    }
    return true;
}

void NativeConfigTable::ClearCaches() {
    for (Row& row : m_RowBytesCache) NativeConfigDataRowPool::Shared().Release(std::move(row));
    m_RowBytesCache.clear();
}

void NativeConfigTable::OnDispose() {
    m_Table.reset();
    ClearCaches();
    Disposable::OnDispose();
}

}  // namespace Framework
