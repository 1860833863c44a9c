#pragma once
// The sproto wire layout of one struct: a 16-bit field count, that many 16-bit
// field words, then the data part, a run of blobs each prefixed with its
// 32-bit length. A field word of 0 means "the value is the next blob", an even
// word w carries the small integer w / 2 - 1, and an odd word w skips
// (w + 1) / 2 tags. All numbers are little-endian. Every read is bounded by
// the bytes at hand: the data comes from the network.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Native::Sproto {

inline constexpr std::size_t kWordSize = 2;
inline constexpr std::size_t kLengthSize = 4;
// The largest integer a field word can carry.
inline constexpr int64_t kMaxInlineValue = 0x7ffe;
// The most tags one odd field word can skip.
inline constexpr int64_t kMaxSkip = 0x8000;
// A struct has at most this many field words.
inline constexpr std::size_t kMaxWords = 0xffff;

uint16_t LoadU16(const char* p);
uint32_t LoadU32(const char* p);
uint64_t LoadU64(const char* p);
void AppendU16(std::string& out, uint16_t value);
void AppendU32(std::string& out, uint32_t value);
void AppendU64(std::string& out, uint64_t value);

// One field as the wire has it: either a small integer from its field word or
// its blob from the data part.
struct WireField {
    int64_t tag = 0;
    std::optional<uint32_t> inlineValue;
    std::string_view data;
};

// The integer a field carries: inline, or a blob of 4 (sign-extended) or 8
// bytes. Nothing for any other blob size.
std::optional<int64_t> ReadInteger(const WireField& field);

// The blob at `pos` (its length word first); advances `pos` past it. Nothing
// when the length runs past the end.
std::optional<std::string_view> ReadBlob(std::string_view bytes, std::size_t& pos);

// The field count a struct's header announces (0 for fewer than two bytes):
// a bound of the fields a well-formed struct yields.
std::size_t FieldCount(std::string_view bytes);

struct ReadResult {
    std::size_t consumed = 0;
    const char* error = nullptr;  // null when the struct was well formed
};

// Walks the fields of the struct at the front of `bytes` in tag order, handing
// each to `onField`. Answers the bytes the struct takes; bytes after it are
// not looked at.
template <class OnField>
ReadResult ReadStruct(std::string_view bytes, OnField&& onField) {
    if (bytes.size() < kWordSize) return {0, "truncated header"};
    const std::size_t count = LoadU16(bytes.data());
    const std::size_t headerSize = kWordSize * (count + 1);
    if (bytes.size() < headerSize) return {0, "truncated header"};
    std::size_t dataPos = headerSize;
    int64_t tag = -1;
    for (std::size_t i = 1; i <= count; ++i) {
        const uint16_t word = LoadU16(bytes.data() + kWordSize * i);
        ++tag;
        if (word & 1) {
            tag += word / 2;
            continue;
        }
        WireField field{tag, std::nullopt, {}};
        if (word != 0) {
            field.inlineValue = word / 2 - 1;
        } else {
            const auto blob = ReadBlob(bytes, dataPos);
            if (!blob) return {0, "truncated data"};
            field.data = *blob;
        }
        onField(field);
    }
    return {dataPos, nullptr};
}

// Counts the length-prefixed blobs that make up `bytes` exactly; nothing when
// a length runs past the end.
std::optional<std::size_t> CountBlobs(std::string_view bytes);

// Hands each blob of `bytes` to `onBlob`; call after CountBlobs accepted them.
template <class OnBlob>
void ForEachBlob(std::string_view bytes, OnBlob&& onBlob) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const auto blob = ReadBlob(bytes, pos);
        if (!blob) return;
        onBlob(*blob);
    }
}

// A length word whose value is filled in once the blob behind it is written.
std::size_t BeginBlob(std::string& out);
// False when the blob outgrew its 32-bit length.
bool EndBlob(std::string& out, std::size_t mark);

// Builds one struct at the end of `out`. Room for `maxWords` field words is
// kept in front of the data part, which grows behind it as fields come in
// ascending tag order; Finish closes the gap. No buffer of its own, so nested
// structs are written straight into their parent's data part.
class StructWriter {
public:
    StructWriter(std::string& out, std::size_t maxWords);

    // Value must lie in [0, kMaxInlineValue].
    void Inline(int64_t tag, int64_t value);
    // Starts the field's blob: the caller appends its bytes to `out` and passes
    // the mark to EndBlob.
    std::size_t BeginData(int64_t tag);
    // False when the struct needed more field words than were kept.
    bool Finish();

private:
    void Word(uint16_t word);
    void SkipTo(int64_t tag);

    std::string& out_;
    std::size_t start_;
    std::size_t maxWords_;
    std::size_t words_ = 0;
    int64_t lastTag_ = -1;
    bool overflow_ = false;
};

}  // namespace Native::Sproto
