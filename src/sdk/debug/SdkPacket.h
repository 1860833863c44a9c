#pragma once
// One packet of the SDK debug channel. On the stream every integer is 32-bit
// little-endian, signed, and packets follow each other without separators:
//
//     totalLen    4   12 + sessionLen + bodyLen, this field included
//     sessionLen  4
//     session     sessionLen bytes of UTF-8, no terminator
//     bodyLen     4
//     body        bodyLen bytes of UTF-8: a request envelope of either SDK
//                 transport towards the device, the JSON reply back from it
#include <cstdint>
#include <string>
#include <vector>

class SdkPacket {
public:
    static constexpr int32_t HeaderBytes = 12;
    // The largest packet the device takes; a length beyond it is refused as
    // a stream out of step rather than buffered.
    static constexpr int32_t MaxTotalLen = 16 << 20;

    // The packet's bytes. An empty session first gets a new session text
    // (logged), and the three lengths are set to what is written. A packet
    // too large for its lengths logs the error and gives four zero bytes.
    std::vector<uint8_t> Encode();

    int32_t totalLen = 0;
    int32_t sessionLen = 0;
    int32_t bodyLen = 0;
    std::string session;
    std::string body;

    bool operator==(const SdkPacket&) const = default;
};
