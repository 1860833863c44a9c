#pragma once
// Builds a new file from an old one and a BSDIFF40 binary patch: a 32-byte
// header ("BSDIFF40", then the control block length, the diff block length
// and the new file size, each 8 bytes of little-endian sign-magnitude),
// followed by three bzip2 streams. The control stream holds triples (add
// length, copy length, seek): add that many diff bytes to old bytes, copy
// that many extra bytes, then move the old position by seek.
//
// Everything streams: the old content is read in bounded windows, each block
// of the patch is read through its own handle, and the new content goes out
// through a buffered writer, so memory stays a few buffers whatever the sizes.
// A patch is checked as it is read: no read outside the old content, no write
// past the new size, and no size the patch's own length cannot justify.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

enum class Bsdiff40ErrorKind {
    BadMagic,         // not a BSDIFF40 patch
    BadHeader,        // negative lengths, or lengths the patch cannot hold
    BadControl,       // a negative add or copy length in the control stream
    OldOutOfRange,    // a seek or an add reaching outside the old content
    NewSizeMismatch,  // the controls write past, or stop short of, the new size
    CorruptStream,    // a bzip2 block that is damaged or ends too early
};

class Bsdiff40Error : public std::runtime_error {
public:
    Bsdiff40Error(Bsdiff40ErrorKind kind, const std::string& what)
        : std::runtime_error(what), kind_(kind) {}
    Bsdiff40ErrorKind kind() const { return kind_; }

private:
    Bsdiff40ErrorKind kind_;
};

class Bsdiff40 {
public:
    Bsdiff40() = delete;

    // Writes the new content to newPath (its folder must exist), replacing a
    // file there only once the whole patch applied: a failure leaves newPath
    // as it was and no temporary file behind. A bad patch raises
    // Bsdiff40Error; a file that cannot be opened, read or written raises
    // std::system_error with the system's error code.
    static void Apply(const std::string& oldPath, const std::string& patchPath,
                      const std::string& newPath);
    // The same with the old content already in memory.
    static void Apply(std::span<const uint8_t> oldBytes, const std::string& patchPath,
                      const std::string& newPath);
    // Everything in memory; the result grows as the patch produces it.
    static std::vector<uint8_t> Apply(std::span<const uint8_t> oldBytes,
                                      std::span<const uint8_t> patch);
};
