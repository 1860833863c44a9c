#pragma once
// The encoding of packaged scripts: XXTEA in counter mode. Keystream block i
// is the 16-byte block (i as a little-endian 64-bit number, then 8 zero bytes)
// encrypted with XXTEA under the key; the text is XORed with the keystream.
// Encoding and decoding are the same operation, keep the length and do not
// depend on the file's name, so a renamed script still decodes.
//
// The 128-bit key is the first 16 bytes of SHA-256 over the key text of the
// setting, read as four little-endian words.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "native/Xxtea.h"

namespace Native {

class ScriptCodec {
public:
    explicit ScriptCodec(const Xxtea::Key& key) : key_(key) {}

    static Xxtea::Key DeriveKey(std::string_view keyText);

    // XORs `length` bytes with the keystream from its start, in place.
    void Apply(uint8_t* data, std::size_t length) const;

private:
    Xxtea::Key key_;
};

}  // namespace Native
