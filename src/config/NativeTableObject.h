#pragma once
// The base of the generated typed tables: a table of the registry, known by
// the name it is registered under and its file, opened on first use and
// opened again whenever its table went (the registry is torn down at every
// restart). Host code only. Main thread only.
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/NativeConfigTable.h"
#include "core/Disposable.h"

namespace Logic {

class NativeTableObject : public Disposable,
                          public std::enable_shared_from_this<NativeTableObject> {
public:
    using Field = Framework::NativeConfigTable::Field;

    NativeTableObject(std::string name, std::string fileName)
        : m_Name(std::move(name)), m_FileName(std::move(fileName)) {}
    ~NativeTableObject() override;
    NativeTableObject(const NativeTableObject&) = delete;
    NativeTableObject& operator=(const NativeTableObject&) = delete;

    // Opens the table afresh (the one held before is disposed). Raises
    // "failed load native table NAME FILENAME" when no table is there; the
    // registry's open errors pass on.
    virtual void LoadTable();

    const std::string& Name() const { return m_Name; }
    const std::string& FileName() const { return m_FileName; }
    // The table as last loaded; null before the first load.
    const std::shared_ptr<Framework::NativeConfigTable>& Table() const {
        return m_NativeConfigTable;
    }

    // What a value of a missing column reads as.
    static constexpr std::span<const int32_t> EmptyIntArray{};
    static constexpr std::span<const double> EmptyDoubleArray{};
    static constexpr std::span<const std::string> EmptyStringArray{};

protected:
    void OnDispose() override;
    // LoadTable when the table is missing or no longer valid.
    void EnsureLoaded();
    // The loaded table's column of that name (letter case ignored); none
    // when the file has no such column.
    std::optional<Field> FieldOf(std::string_view column) const;

    std::shared_ptr<Framework::NativeConfigTable> m_NativeConfigTable;
    std::string m_Name;
    std::string m_FileName;
};

}  // namespace Logic
