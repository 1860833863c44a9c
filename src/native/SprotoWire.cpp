/*
 * Reads and writes little-endian numbers, length-prefixed blobs and struct headers. Readers check
 * lengths against the bytes left and answer nothing on a misfit. The writer reserves its header,
 * lets data grow behind it and patches counts and lengths in afterwards, so a nested struct must
 * be finished before its parent's blob is ended.
 */
#include "native/SprotoWire.h"

#include <limits>

namespace Native::Sproto {
namespace {

// Starts at the highest byte: 34 12 in hex gives 0x12, then 0x1234. The unsigned cast stops bytes
// from 0x80 up from sign-extending. The caller makes sure size bytes are there.
uint64_t LoadLittle(const char* p, std::size_t size) {
    uint64_t value = 0;
    for (std::size_t i = size; i-- > 0;) {
        value = value << 8 | static_cast<unsigned char>(p[i]);
    }
    return value;
}

void AppendLittle(std::string& out, uint64_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

void StoreU16(char* p, uint16_t value) {
    p[0] = static_cast<char>(value);
    p[1] = static_cast<char>(value >> 8);
}

}  // namespace

uint16_t LoadU16(const char* p) {
    return static_cast<uint16_t>(LoadLittle(p, 2));
}
uint32_t LoadU32(const char* p) {
    return static_cast<uint32_t>(LoadLittle(p, 4));
}
uint64_t LoadU64(const char* p) {
    return LoadLittle(p, 8);
}
void AppendU16(std::string& out, uint16_t value) {
    AppendLittle(out, value, 2);
}
void AppendU32(std::string& out, uint32_t value) {
    AppendLittle(out, value, 4);
}
void AppendU64(std::string& out, uint64_t value) {
    AppendLittle(out, value, 8);
}

std::optional<int64_t> ReadInteger(const WireField& field) {
    if (field.inlineValue) return *field.inlineValue;
    if (field.data.size() == 4) return static_cast<int32_t>(LoadU32(field.data.data()));
    if (field.data.size() == 8) return static_cast<int64_t>(LoadU64(field.data.data()));
    return std::nullopt;
}

std::optional<std::string_view> ReadBlob(std::string_view bytes, std::size_t& pos) {
    if (pos > bytes.size() || bytes.size() - pos < kLengthSize) return std::nullopt;
    const std::size_t length = LoadU32(bytes.data() + pos);
    const std::size_t begin = pos + kLengthSize;
    // Compares with the bytes left, so a huge length cannot overflow a sum. On failure pos stays
    // where it was.
    if (length > bytes.size() - begin) return std::nullopt;
    pos = begin + length;
    return bytes.substr(begin, length);
}

std::size_t FieldCount(std::string_view bytes) {
    return bytes.size() < kWordSize ? 0 : LoadU16(bytes.data());
}

std::optional<std::size_t> CountBlobs(std::string_view bytes) {
    std::size_t count = 0;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        if (!ReadBlob(bytes, pos)) return std::nullopt;
        ++count;
    }
    return count;
}

// The mark is an offset, which stays valid when the string reallocates.
std::size_t BeginBlob(std::string& out) {
    const std::size_t mark = out.size();
    out.append(kLengthSize, '\0');
    return mark;
}

bool EndBlob(std::string& out, std::size_t mark) {
    // Everything appended since the mark counts: mark 10 and size 17 give a length of 3.
    const std::size_t length = out.size() - mark - kLengthSize;
    if (length > std::numeric_limits<uint32_t>::max()) return false;
    for (std::size_t i = 0; i < kLengthSize; ++i)
        out[mark + i] = static_cast<char>(length >> (8 * i));
    return true;
}

StructWriter::StructWriter(std::string& out, std::size_t maxWords)
    : out_(out), start_(out.size()), maxWords_(maxWords) {
    out_.append(kWordSize * (maxWords_ + 1), '\0');
}

void StructWriter::Word(uint16_t word) {
    if (words_ == maxWords_) {
        overflow_ = true;
        return;
    }
    ++words_;
    StoreU16(out_.data() + start_ + kWordSize * words_, word);
}

void StructWriter::SkipTo(int64_t tag) {
    // Skipping k tags takes the word 2k - 1: from tag 1 to tag 5 the gap is 3 and the word 5.
    for (int64_t gap = tag - lastTag_ - 1; gap > 0; gap -= kMaxSkip) {
        const int64_t skip = gap < kMaxSkip ? gap : kMaxSkip;
        Word(static_cast<uint16_t>(2 * skip - 1));
    }
    lastTag_ = tag;
}

void StructWriter::Inline(int64_t tag, int64_t value) {
    SkipTo(tag);
    // Value 5 becomes 12. Adding one keeps word 0 free to announce a blob.
    Word(static_cast<uint16_t>((value + 1) * 2));
}

std::size_t StructWriter::BeginData(int64_t tag) {
    SkipTo(tag);
    Word(0);
    return BeginBlob(out_);
}

// Call once, after the last blob is ended: closing the gap shifts the data and makes marks in it
// stale. With 4 words kept and 2 used, 4 bytes go.
bool StructWriter::Finish() {
    if (overflow_) return false;
    StoreU16(out_.data() + start_, static_cast<uint16_t>(words_));
    const std::size_t reserved = start_ + kWordSize * (maxWords_ + 1);
    const std::size_t used = start_ + kWordSize * (words_ + 1);
    out_.erase(used, reserved - used);
    return true;
}

}  // namespace Native::Sproto
