/* libxsub: XSUB subtitle packets from 4-bit bitmaps and back, plus bit-stream helpers.
 *
 * The library keeps no state between calls and validates no argument: each declaration below
 * states what the caller ensures. Packets returned by the encoders live in the library's own
 * heap and go back through freemem(), never through the host's allocator. Unloading the library
 * releases every packet that is still held. */
#ifndef XSUB_H_
#define XSUB_H_

#include <stdint.h>

#if defined(_WIN32)
#define XSUB_CALL __cdecl
#else
#define XSUB_CALL
#endif

#if defined(_WIN32) || !defined(__GNUC__)
#define XSUB_API /* on Windows, exports.def decides what is exported */
#else
#define XSUB_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#define XSUB_NOEXCEPT noexcept /* the definitions say noexcept too */
extern "C" {
#else
#define XSUB_NOEXCEPT
#endif

/* The record through which a host drives GetSubBitmap(). The three offsets count from rleData;
 * for a packet of S bytes with rleData at byte 53: topFieldStart 0, bottomFieldStart the header's
 * bottomFieldOffset, dataEnd S - 53. The decoder writes backgroundIndex and nothing else here. */
typedef struct SubBitmapInfo {
  int32_t dataEnd;          /* end (exclusive) of the bottom field's data */
  int32_t topFieldStart;    /* first byte of the top field */
  int32_t bottomFieldStart; /* first byte of the bottom field; end of the top field's data */
  uint32_t reserved;        /* neither read nor written */
  int32_t backgroundIndex;  /* out: index drawn for shown index-0 pixels, 0 to 3 */
  uint8_t colorShown[4];    /* byte i: 0 hides palette index i, anything else shows it */
  int32_t width;            /* pixels per subtitle line */
  int32_t height;           /* subtitle lines, both fields together */
  const uint8_t* rleData;   /* base of the coded data */
  uint8_t* bitmap;          /* target: 4-bit pixels, rows of bitmapWidth / 2 bytes */
  int32_t top;              /* bitmap row of subtitle line 0 */
  int32_t left;             /* bitmap column of the first pixel; acts as byte column left / 2 */
  int32_t bitmapWidth;      /* target width in pixels */
  int32_t bitmapHeight;     /* target height in rows */
} SubBitmapInfo;

/* Encodes width x height packed 4-bit pixels (palette indices 0..3, the left pixel of a byte in
 * its high nibble, lines back to back) into a new packet. The caller ensures pixels holds
 * (width * height) / 2 bytes and colors 9 bytes (palette entries 1, 2, 3). On success the packet's
 * size is stored through packetSize and the packet belongs to the caller until freemem().
 * Returns null, with 0 stored through packetSize, for a negative width or height, for a top field
 * of 65536 bytes or more (its offset would not fit the header) and when memory runs out. */
XSUB_API uint8_t* XSUB_CALL xsub_encode2(const uint8_t* pixels, int32_t left, int32_t top,
                                         int32_t width, int32_t height, const uint8_t* colors,
                                         uint32_t startMs, uint32_t endMs,
                                         int32_t* packetSize) XSUB_NOEXCEPT;

/* As xsub_encode2(), with palette entry 1 = colorByte1..3, entry 2 = 00 00 00, entry 3 = FF 00 00.
 */
XSUB_API uint8_t* XSUB_CALL xsub_encode(const uint8_t* pixels, int32_t left, int32_t top,
                                        int32_t width, int32_t height, uint8_t colorByte1,
                                        uint8_t colorByte2, uint8_t colorByte3, uint32_t startMs,
                                        uint32_t endMs, int32_t* packetSize) XSUB_NOEXCEPT;

/* Releases a packet returned by an encoder. Null, a pointer the library did not hand out, or a
 * packet already released is ignored. */
XSUB_API void XSUB_CALL freemem(void* block) XSUB_NOEXCEPT;

/* Stores backgroundIndex, then draws the top field and the bottom field described by *info into
 * info->bitmap: line k of the subtitle at row top + k from byte column left / 2, running on past
 * the right edge into the next row. The caller ensures rleData holds each field's bytes from its
 * start up to its end offset (bottomFieldStart for the top field, dataEnd for the bottom one) and
 * bitmap holds (bitmapWidth * bitmapHeight) / 2 bytes; nothing outside those is read or written,
 * whatever the placement. A code word cut off by its field's end ends that field and draws
 * nothing; a bound of 0 bytes or less draws nothing.
 *
 * What hosts trip over:
 * - Index-0 pixels are written like any other (as backgroundIndex when shown, as 0 when hidden):
 *   the target is an overlay buffer to be composited, not the video frame itself.
 * - An odd width draws one extra pixel of index 0 at the end of each line (the low nibble of the
 *   line's last byte), so a row of the target needs (width + 1) / 2 bytes.
 * - Lines start on whole bytes: an odd left acts as the even column toward zero (3 as 2, -3 as
 *   -2).
 * - The encoders code height / 2 lines into each field, dropping the last line of an odd height:
 *   such a packet draws height - 1 lines, and the last row stays as it was.
 * xsub_packet.h fills this record from a packet's bytes, checked. */
XSUB_API void XSUB_CALL GetSubBitmap(SubBitmapInfo* info) XSUB_NOEXCEPT;

/* Reads bitCount (1..32) bits at *bitPos, MSB first, and adds bitCount to *bitPos. The caller
 * ensures *bitPos >= 0 and that data reaches the end of the 4-byte group of the last bit. A
 * bitCount of 0 returns 0 and leaves *bitPos alone. */
XSUB_API uint32_t XSUB_CALL BitCopy(const uint8_t* data, int32_t* bitPos,
                                    int32_t bitCount) XSUB_NOEXCEPT;

/* Number of significant bits of value, 0 to 32. */
XSUB_API int32_t XSUB_CALL BitsUsed(uint32_t value) XSUB_NOEXCEPT;

/* Searches positions *pos..last (signed, inclusive) for the bytes 00 00 01. Returns 1 with *pos on
 * the first 00 of the find, or 0 with *pos at last + 1 (unchanged if it was already past last).
 * The caller ensures *pos >= 0 and that data holds last + 4 bytes. */
XSUB_API int32_t XSUB_CALL ScanFrame(const uint8_t* data, int32_t* pos, int32_t last) XSUB_NOEXCEPT;

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* XSUB_H_ */
