// The worked example, set up once for every test that starts from it: 4 x 2 pixels 1 1 2 3 /
// 0 0 0 0 placed at (10, 20), palette entries 1 to 3 as the bytes 11 22 ... 99, shown from
// 1:02:03.004 to 1:02:05.500, and the 56-byte packet worked out by hand from the format's rules.
#ifndef XSUB_TESTS_SUPPORT_WORKED_EXAMPLE_H_
#define XSUB_TESTS_SUPPORT_WORKED_EXAMPLE_H_

#include <cstdint>

#include "support/test_util.h"
#include "xsub.h"

namespace xsub::test::worked {

inline constexpr int32_t kLeft = 10, kTop = 20, kWidth = 4, kHeight = 2;
inline constexpr uint32_t kStartMs = 3723004, kEndMs = 3725500;
inline constexpr uint8_t kColors[9] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};

// The packed pixels: two a byte, the left one in the high nibble.
inline Bytes Pixels() { return FromHex("11 23 00 00"); }

// The coded fields: the top line 1 1 2 3 as 96 70 (2 of index 1, 1 of 2, 1 of 3, a pad nibble),
// the bottom line as 10 (4 of index 0).
inline constexpr const char* kFieldsHex = "96 70 10";
inline constexpr int32_t kPacketSize = 56;
// "[01:02:03.004-01:02:05.500]", width 4, height 2, left 10, top 20, right 13, bottom 21, the
// bottom field at offset 2, the background entry 00 00 FF and the host's nine colour bytes,
// then the fields.
inline constexpr const char* kPacketHex =
    "5B 30 31 3A 30 32 3A 30 33 2E 30 30 34 2D 30 31 3A 30 32 3A 30 35 2E 35 30 30 5D "
    "04 00 02 00 0A 00 14 00 0D 00 15 00 02 00 "
    "00 00 FF 11 22 33 44 55 66 77 88 99 "
    "96 70 10";

// xsub_encode2 of the example; the caller owns the packet.
inline uint8_t* Encode(int32_t* packetSize) {
  const Bytes pixels = Pixels();
  return xsub_encode2(pixels.data(), kLeft, kTop, kWidth, kHeight, kColors, kStartMs, kEndMs,
                      packetSize);
}

}  // namespace xsub::test::worked

#endif  // XSUB_TESTS_SUPPORT_WORKED_EXAMPLE_H_
