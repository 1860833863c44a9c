#pragma once
// A sproto schema: the message types and protocols read from the binary
// bundle that the script-side schema parser produces. The bundle is itself a
// sproto message of this meta-schema:
//
//   .type {
//       .field {
//           name 0 : string
//           buildin 1 : integer   # 0 integer, 1 boolean, 2 string, 3 double; absent: a struct
//           type 2 : integer      # struct: index of the type; integer: decimal precision
//                                 # (100 for integer(2)); string: 1 for binary
//           tag 3 : integer
//           array 4 : boolean
//           key 5 : integer       # tag of the element field that keys an array of structs
//           map 6 : boolean       # a two-field element read as key = value
//       }
//       name 0 : string
//       fields 1 : *field
//   }
//   .protocol {
//       name 0 : string
//       tag 1 : integer
//       request 2 : integer       # type index
//       response 3 : integer      # type index
//       confirm 4 : boolean       # answered with an empty response
//   }
//   .group {
//       type 0 : *type
//       protocol 1 : *protocol
//   }
//
// Bundles may arrive by download, so every index, tag and length is checked.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Native::Sproto {

enum class FieldType : uint8_t { Integer, Boolean, String, Double, Struct };

struct Type;

struct Field {
    std::string name;
    int32_t tag = 0;
    FieldType type = FieldType::Integer;
    bool array = false;
    // Integers with a precision travel multiplied by it and read back as
    // numbers (integer(2) has 100); 0 for plain integers.
    int64_t decimal = 0;
    const Type* structType = nullptr;
    // An array of structs with a key reads as a table indexed by that field of
    // each element; with a value field too, each element reads as key = value.
    const Field* key = nullptr;
    const Field* value = nullptr;
};

struct Type {
    std::string name;
    std::vector<Field> fields;  // ascending tags
    // Field words of a message with every field present: the most it needs.
    std::size_t maxWords = 0;
};

struct Protocol {
    std::string name;
    int32_t tag = 0;
    const Type* request = nullptr;
    const Type* response = nullptr;
    bool confirm = false;  // answered, but with no response content
};

class Schema {
public:
    struct ParseResult {
        std::unique_ptr<Schema> schema;
        std::string error;  // set when there is no schema
    };

    static ParseResult Parse(std::string_view bundle);

    Schema() = default;
    Schema(const Schema&) = delete;
    Schema& operator=(const Schema&) = delete;

    const Type* FindType(std::string_view name) const;
    const Protocol* FindProtocol(std::string_view name) const;
    const Protocol* FindProtocol(int64_t tag) const;

private:
    friend class SchemaParser;

    // Fields point into these, so neither is resized once filled.
    std::vector<Type> types_;
    std::vector<Protocol> protocols_;  // ascending tags
    std::unordered_map<std::string_view, const Type*> typesByName_;
    std::unordered_map<std::string_view, const Protocol*> protocolsByName_;
};

}  // namespace Native::Sproto
