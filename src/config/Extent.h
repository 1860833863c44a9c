#pragma once
// One extent of up to 64 pages (1024 rows). Its pages are built from their
// heads the first time one of their rows is read.
#include <array>
#include <cstdint>
#include <memory>

#include "config/NCTBinaryReader.h"
#include "config/NativeConfigTable.h"
#include "config/Page.h"
#include "core/Disposable.h"

namespace Framework {

class Extent : public Disposable {
public:
    static constexpr int32_t HeaderLength = 12;

    // Reads id, offset and page count; raises InvalidNativeConfigFormat when
    // one is missing or breaks its rule.
    void LoadHeader(NCTBinaryReader& reader);
    // The built page at the index; null outside [0, m_PageCount) or when not
    // built yet.
    Page* GetPage(int32_t index) const;
    // Stores a built page; raises "failed to set page N" outside
    // [0, m_PageCount) or when the index already has one.
    Page& SetPage(int32_t index, std::unique_ptr<Page> page);

    int32_t m_ID = 0;
    int32_t m_OffsetAddr = 0;  // not interpreted
    // Pages built so far, by page index; null where none is built yet. An
    // extent has at most 64, so finding one is a single index.
    std::array<std::unique_ptr<Page>, NCTFormat::kPagesPerExtent> m_Pages;
    int32_t m_PageCount = 0;
    int32_t Index = 0;

protected:
    void OnDispose() override;

private:
    bool Holds(int32_t index) const;
};

}  // namespace Framework
