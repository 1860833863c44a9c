#pragma once
// A numeric command table of the scripts and what a map manager keeps with
// it: the buffer index, the refresh flag and the two lookup dictionaries.
// The scripts write records (target id, opcode, arguments: 4, 5 or 6 numbers
// with no gaps) during a frame and raise the flag; after the frame's updates
// the manager tells them with its message and applies the records straight
// from the table. Texts never travel in the table: records name them by the
// ids the scripts registered in the dictionaries. Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/Object.h"
#include "native/LuaRef.h"

class MapCommandBuffer {
public:
    // One record as read from the table: every slot as a number.
    struct Record {
        double target = 0;
        double opcode = 0;
        std::array<double, 4> args{};  // slots r + 2 on; only the record's own are read
        // The slot as an id or flag: the number truncated, or nothing when it
        // is not a finite number within int32 (so no dictionary answers it).
        static std::optional<int32_t> Int(double slot);
        std::optional<int32_t> TargetId() const { return Int(target); }
        // The opcode as an exact integer; 0 (no opcode) for anything else.
        static int Opcode(double slot);
        int Opcode() const { return Opcode(opcode); }
        std::optional<int32_t> IntArg(size_t i) const { return Int(args[i]); }
        float FloatArg(size_t i) const { return static_cast<float>(args[i]); }
        // A flag slot: 1 means yes, every other value no.
        bool FlagArg(size_t i) const { return args[i] == 1.0; }
    };
    // The length (4, 5 or 6) of a record with this opcode.
    using LengthOf = int (*)(double opcode);
    using Apply = std::function<void(const Record&)>;

    // Set-up: keeps the table and adds every entry with an integer key of the
    // two lists (others are skipped). A key repeated within a list or across
    // set-up calls throws std::invalid_argument naming it; the earlier entry
    // stays and the entries before it are kept.
    void Init(Lua::Table buffer, const Lua::Table& valueStrList, const Lua::Table& widgetNameList);
    // One more value text; std::invalid_argument for a key already there.
    void AddVauleStrDic(int32_t key, std::string value);

    // The dictionaries' entries for a slot, or null.
    const std::string* ValueStr(std::optional<int32_t> id) const;
    const std::string* WidgetName(std::optional<int32_t> id) const;

    // The after-update pass: with the flag up, lowers it, sends the message,
    // then applies the records from slot 1 while the slot is below
    // bufferIndex (read again before each record). A record is read whole
    // before it is applied. A slot below bufferIndex without a number ends
    // the pass with one error log naming the manager and the slot. The pass
    // also ends, silently, when `owner` is destroyed (by the message's
    // handler or a record) or the table's environment is gone. The table and
    // bufferIndex are never written.
    void RunPass(int32_t messageId, std::string_view managerName, const Orvel::Object* owner,
                 LengthOf lengthOf, const Apply& apply);

    Lua::Table bufferData;  // nil until set-up
    int32_t bufferIndex = 0;
    bool refreshTag = false;
    std::unordered_map<int32_t, std::string> valueStrDic;
    std::unordered_map<int32_t, std::string> widgetNameDic;
};
