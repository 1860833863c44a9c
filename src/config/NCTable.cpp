/*
 * Parses a table image's header once into a field list, a data segment, a primary key and indexes.
 * OpenFile or OpenBytes takes in the image and must come before LoadHeader, which copies the
 * header and passes one reader through the section parsers. The sections follow one another
 * directly, so each parser must stop exactly where the next begins. Key and index sections look up
 * fields by name, so the field list has to come first.
 */
#include "config/NCTable.h"

#include <stdexcept>

#include "config/InvalidNativeConfigFormat.h"
#include "config/NCTBinaryReader.h"
#include "config/NativeConfigProfiler.h"

namespace Framework {

using FieldType = NativeConfigTable::FieldType;

namespace {

// Every header read either succeeds or makes the whole file malformed.
void Require(bool ok) {
    if (!ok) throw InvalidNativeConfigFormat();
}

int32_t ReadInt(NCTBinaryReader& reader) {
    int32_t value = 0;
    Require(reader.ReadInt(value));
    return value;
}

std::string ReadString(NCTBinaryReader& reader) {
    std::string value;
    Require(reader.ReadString(value));
    return value;
}

// Skips a length computed from file values, which may not fit an int32.
void Skip(NCTBinaryReader& reader, int64_t length) {
    // The range test comes before the cast: a product of 2^31 is refused instead of wrapping to a
    // negative int32, and a negative count from the file fails the first test.
    Require(length >= 0 && length <= INT32_MAX && reader.SkipBytes(static_cast<int32_t>(length)));
}

}  // namespace

// Disposes here because a virtual call made from the base destructor would no longer reach this
// class's OnDispose.
NCTable::~NCTable() {
    Dispose();
}

void NCTable::OpenFile(const std::string& fileName) {
    Adopt(std::make_unique<Framework::NativeAsset>(fileName));
}

void NCTable::OpenBytes(std::span<const uint8_t> image) {
    Adopt(std::make_unique<Framework::NativeAsset>(image));
}

// An open table keeps its first image and refuses a second, which its unique_ptr frees on the
// throw.
void NCTable::Adopt(std::unique_ptr<Framework::NativeAsset> asset) {
    if (m_NativeAsset) throw std::logic_error("table " + m_Name + " is already open");
    m_NativeAsset = std::move(asset);
    m_NativeAsset->Table = this;
}

std::span<const uint8_t> NCTable::HeaderBuffer() const {
    if (!m_HeaderBuffer) return {};
    // The pooled buffer can be longer than the header and hold an earlier user's bytes, so the
    // view is cut to the header's length.
    return std::span<const uint8_t>(*m_HeaderBuffer).first(static_cast<size_t>(m_HeaderLength));
}

const NativeConfigTable::Field* NCTable::FieldByName(std::string_view name) const {
    return m_Fields ? m_Fields->FieldByName(name) : nullptr;
}

bool NCTable::LoadHeader() {
    if (!m_NativeAsset) throw std::logic_error("LoadHeader before OpenFile");
    CopyHeaderBlock();
    NCTBinaryReader header;
    header.Open(HeaderBuffer(), 0, m_HeaderLength);
    ReadLead(header);
    // Has to follow ReadLead, which sets the name these figures are recorded under.
    NativeConfigProfiler::OnOpenTable(m_Name, m_HeaderLength,
                                      static_cast<int32_t>(m_HeaderBuffer->size()));
    NativeConfigProfiler::SampleDiskIO(m_Name, m_HeaderLength);
    ReadFieldList(header);
    ReadDataSegment(header);
    ReadPrimaryKeySegment(header);
    ReadIndexList(header);
    return true;
}

void NCTable::CopyHeaderBlock() {
    Framework::NativeAsset& asset = *m_NativeAsset;
    // This length does not count itself. With a length of 100, the 100 file bytes from
    // kHeaderLengthSize on become header positions 0 to 99.
    const int32_t length = asset.SeekAndReadInt(0);
    // Checked against the file before renting, so a corrupt length can
    // never ask for more memory than the file itself holds.
    Require(length >= 0 && length <= asset.Size() - NCTFormat::kHeaderLengthSize);
    // Held in the member before the read, so that after a failed read OnDispose still returns the
    // buffer to the pool.
    m_HeaderBuffer = SharedBytePool::Shared().Rent(static_cast<size_t>(length));
    m_HeaderLength = length;
    const int32_t copied =
        asset.SeekAndReadBytes(NCTFormat::kHeaderLengthSize, *m_HeaderBuffer, length);
    Require(copied == length);
}

void NCTable::ReadLead(NCTBinaryReader& header) {
    Require(header.SkipBytes(NCTFormat::kLeadBytes));
    m_Version = ReadInt(header);
    m_Name = ReadString(header);
    m_ProfilerRecord = {};  // a record found under another name is not this one's
}

void NCTable::ReadFieldList(NCTBinaryReader& header) {
    m_Fields = std::make_unique<Framework::Fields>();
    const int32_t count = ReadInt(header);
    for (int32_t i = 0; i < count; ++i) {
        std::string name = ReadString(header);
        const int32_t type = ReadInt(header);
        int8_t size = 0;
        Require(header.ReadByte(size));
        // The position i becomes the field's Index, by which a decoded row finds its value, so
        // file order must be kept. The type number is not checked here; row decoding refuses one
        // it does not know.
        m_Fields->Add({std::move(name), static_cast<FieldType>(type), size, i});
    }
}

void NCTable::ReadDataSegment(NCTBinaryReader& header) {
    m_pDataSegment = std::make_unique<SegmentData>(this);
    SegmentData& data = *m_pDataSegment;
    data.m_Size = ReadInt(header);
    data.m_OffsetAddr = ReadInt(header);
    data.m_RowCount = ReadInt(header);
    data.m_ExtentsCount = ReadInt(header);
    // A position in the header copy, kept because the parse only steps over the extent records and
    // their page heads are read later.
    data.m_ExtentsOffsetAddr = header.Position();
    if (data.m_ExtentsCount <= 0) return;
    // Every extent record but the last is full size; the last one holds only
    // the page heads it announces. Heads are checked when first used.
    Skip(header, int64_t{data.m_ExtentsCount - 1} * NCTFormat::kExtentRecordSize);
    ReadInt(header);  // id
    ReadInt(header);  // offset
    // With three extents, two full records were skipped above and this count belongs to the third.
    // Skipping its heads leaves the reader at the primary key section.
    const int32_t pageCount = ReadInt(header);
    Skip(header, int64_t{pageCount} * NCTFormat::kPageHeadSize);
}

void NCTable::ReadPrimaryKeySegment(NCTBinaryReader& header) {
    m_pPrimaryKeySegment = std::make_unique<SegmentPrimaryKey>(this);
    SegmentPrimaryKey& key = *m_pPrimaryKeySegment;
    key.m_Size = ReadInt(header);
    key.m_OffsetAddr = ReadInt(header);
    key.m_BuccketLength = ReadInt(header);
    key.m_BuccketOffsetAddr = ReadInt(header);
    key.m_KeysTableOffsetAddr = ReadInt(header);
    const std::string name = ReadString(header);
    // An empty name is accepted and leaves the key field as constructed; a name missing from the
    // field list is an error.
    if (name.empty()) return;
    const NativeConfigTable::Field* field = FieldByName(name);
    if (!field) throw std::runtime_error("primary field " + name + " is not exists");
    key.m_PrimaryKeyField = *field;
}

void NCTable::ReadIndexList(NCTBinaryReader& header) {
    m_pIndexesListSegment = std::make_unique<SegmentIndexesList>(this);
    const int32_t count = ReadInt(header);
    for (int32_t i = 0; i < count; ++i) {
        // An index joins the list once it is fully parsed; if ReadIndex throws, its unique_ptr
        // frees the partial one.
        m_pIndexesListSegment->m_IndexesList.push_back(ReadIndex(header));
    }
}

std::unique_ptr<SegmentIndexes> NCTable::ReadIndex(NCTBinaryReader& header) {
    auto index = std::make_unique<SegmentIndexes>(this);
    index->m_Size = ReadInt(header);
    index->m_OffsetAddr = ReadInt(header);
    index->m_Name = ReadString(header);
    const int32_t keyFieldCount = ReadInt(header);
    for (int32_t i = 0; i < keyFieldCount; ++i) {
        const std::string name = ReadString(header);
        const NativeConfigTable::Field* field = FieldByName(name);
        if (!field) throw std::runtime_error("indexes field " + name + " is not exists");
        index->m_Fields.push_back(*field);
    }
    // These values lie behind a name list of variable length, so every key field must be read to
    // reach them.
    index->m_BuccketLength = ReadInt(header);
    index->m_BuccketOffsetAddr = ReadInt(header);
    index->m_KeysTableOffsetAddr = ReadInt(header);
    return index;
}

void NCTable::OnDispose() {
    // Pages give their buffers back to the cache while the asset (and its
    // link to this table's name) still exists.
    if (m_pDataSegment) m_pDataSegment->Dispose();
    if (m_pPrimaryKeySegment) m_pPrimaryKeySegment->Dispose();
    if (m_pIndexesListSegment) m_pIndexesListSegment->Dispose();
    if (m_NativeAsset) m_NativeAsset->Dispose();
    // Freed after all the parts are disposed, since the segments were built with a pointer to this
    // table. A failed open or parse leaves later parts null, hence the tests above.
    m_pDataSegment.reset();
    m_pPrimaryKeySegment.reset();
    m_pIndexesListSegment.reset();
    m_NativeAsset.reset();
    m_Fields.reset();
    if (m_HeaderBuffer) {
        SharedBytePool::Shared().Return(std::move(*m_HeaderBuffer));
        // Moving the buffer out leaves the optional engaged; the reset makes HeaderBuffer() answer
        // an empty span.
        m_HeaderBuffer.reset();
        m_HeaderLength = 0;
        NativeConfigProfiler::OnCloseTable(m_Name);
    }
    Disposable::OnDispose();
}

}  // namespace Framework
