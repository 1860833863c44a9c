#pragma once
// One open configuration table: the file image, the header block parsed at
// open (field list, data segment, primary key, indexes) and a pooled copy of
// the header block, where extent and page heads are read later.
//
//     auto table = std::make_shared<Framework::NCTable>();
//     table->OpenFile("Config/hero.bytes");   // reads the whole file
//     table->LoadHeader();                    // raises on a malformed header
//
// A table that fails to open is disposed by whoever opened it. Main thread
// only.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/Fields.h"
#include "config/NativeAsset.h"
#include "config/NativeConfigProfiler.h"
#include "config/NativeConfigTable.h"
#include "config/SegmentData.h"
#include "config/SegmentIndexesList.h"
#include "config/SegmentPrimaryKey.h"
#include "core/Disposable.h"
#include "core/SharedBytePool.h"

namespace Framework {

class NCTBinaryReader;

class NCTable : public Disposable {
public:
    NCTable() = default;
    ~NCTable() override;
    NCTable(const NCTable&) = delete;
    NCTable& operator=(const NCTable&) = delete;

    // Handle given by the registry.
    int32_t UniqueID = 0;

    // Reads the whole file through the file system; its errors pass on.
    void OpenFile(const std::string& fileName);
    // The same over a file image already in memory (copied).
    void OpenBytes(std::span<const uint8_t> image);

    // Parses the header block. Returns true or raises: InvalidNativeConfigFormat
    // for malformed content, "primary field X is not exists" / "indexes field
    // X is not exists" for a key field missing from the field list, "failed
    // to seek and read. except 4 but N" for a file shorter than 4 bytes.
    bool LoadHeader();

    // The field of that name, ignoring ASCII letter case; null when none.
    const NativeConfigTable::Field* FieldByName(std::string_view name) const;

    const std::string& Name() const { return m_Name; }
    int32_t Version() const { return m_Version; }
    SegmentData* DataSegment() const { return m_pDataSegment.get(); }
    SegmentPrimaryKey* PrimaryKeySegment() const { return m_pPrimaryKeySegment.get(); }
    SegmentIndexesList* IndexesListSegment() const { return m_pIndexesListSegment.get(); }
    Framework::NativeAsset* NativeAsset() const { return m_NativeAsset.get(); }
    const Framework::Fields* Fields() const { return m_Fields.get(); }
    // Exactly the header block's bytes; header positions index into it.
    std::span<const uint8_t> HeaderBuffer() const;
    // This table's statistics record (by its name); null when there is none.
    NativeConfigProfiler::TableProfilerInfo* ProfilerRecord() const {
        return m_ProfilerRecord.Get(m_Name);
    }

protected:
    void OnDispose() override;

private:
    void Adopt(std::unique_ptr<Framework::NativeAsset> asset);
    void CopyHeaderBlock();
    void ReadLead(NCTBinaryReader& header);
    void ReadFieldList(NCTBinaryReader& header);
    void ReadDataSegment(NCTBinaryReader& header);
    void ReadPrimaryKeySegment(NCTBinaryReader& header);
    void ReadIndexList(NCTBinaryReader& header);
    std::unique_ptr<SegmentIndexes> ReadIndex(NCTBinaryReader& header);

    std::unique_ptr<Framework::NativeAsset> m_NativeAsset;
    std::unique_ptr<SegmentData> m_pDataSegment;
    std::unique_ptr<Framework::Fields> m_Fields;
    std::unique_ptr<SegmentPrimaryKey> m_pPrimaryKeySegment;
    std::unique_ptr<SegmentIndexesList> m_pIndexesListSegment;
    // Present from the moment it is rented until the table is disposed.
    std::optional<SharedBytePool::Buffer> m_HeaderBuffer;
    int32_t m_HeaderLength = 0;
    int32_t m_Version = 0;
    std::string m_Name;
    mutable NativeConfigProfiler::RecordCache m_ProfilerRecord;
};

}  // namespace Framework
