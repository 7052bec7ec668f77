/* libxsub for C hosts that read packets: the header's layout as named offsets, a reader that
 * takes the header out of bytes that may hold anything, and the filling of SubBitmapInfo from
 * those bytes. Header only, static inline functions and macros: it adds no symbol to the library
 * and needs nothing but xsub.h. C99; compiles as C++ too.
 *
 *   XsubHeader header;
 *   if (xsub_read_header(bytes, size, &header) != XSUB_PACKET_OK) return;   never read past size
 *   SubBitmapInfo info;
 *   xsub_prepare_draw(bytes, size, &info);      offsets, width and height from the same bytes
 *   info.bitmap = screen;                       then the target and the placement
 *   info.bitmapWidth = screenWidth, info.bitmapHeight = screenHeight;
 *   info.left = 100, info.top = 40;
 *   GetSubBitmap(&info);
 */
#ifndef XSUB_PACKET_H_
#define XSUB_PACKET_H_

#include <stddef.h>
#include <stdint.h>

#include "xsub.h"

/* Casts that C++ builds with -Wold-style-cast accept too. */
#ifdef __cplusplus
#define XSUB_PACKET_CAST(type, value) static_cast<type>(value)
#define XSUB_PACKET_NULL nullptr
#else
#define XSUB_PACKET_CAST(type, value) ((type)(value))
#define XSUB_PACKET_NULL NULL
#endif

/* The library these headers describe; the major version is the ABI's. */
#define XSUB_VERSION_MAJOR 1
#define XSUB_VERSION_MINOR 0
#define XSUB_VERSION_PATCH 0
#define XSUB_VERSION (XSUB_VERSION_MAJOR * 10000 + XSUB_VERSION_MINOR * 100 + XSUB_VERSION_PATCH)

/* A packet: this header, the coded top field, then the coded bottom field, nothing after. The
 * 16-bit fields are little-endian and keep the low 16 bits of what was encoded. */
#define XSUB_HEADER_SIZE 53
#define XSUB_TIMESTAMP_OFFSET 0
#define XSUB_TIMESTAMP_SIZE 27 /* "[hh:mm:ss.mmm-hh:mm:ss.mmm]", no terminator */
#define XSUB_WIDTH_OFFSET 27
#define XSUB_HEIGHT_OFFSET 29
#define XSUB_LEFT_OFFSET 31
#define XSUB_TOP_OFFSET 33
#define XSUB_RIGHT_OFFSET 35
#define XSUB_BOTTOM_OFFSET 37
#define XSUB_BOTTOM_FIELD_OFFSET_OFFSET 39 /* the top field's length */
#define XSUB_PALETTE_OFFSET 41
#define XSUB_PALETTE_ENTRY_SIZE 3
#define XSUB_PALETTE_ENTRY_COUNT 4
/* SubBitmapInfo's offsets are 32-bit signed, so the decoder reaches no further into the fields. */
#define XSUB_MAX_FIELD_BYTES 0x7FFFFFFF

/* What xsub_read_header() and xsub_prepare_draw() return. */
#define XSUB_PACKET_OK 0
#define XSUB_PACKET_TRUNCATED_HEADER 1          /* fewer than XSUB_HEADER_SIZE bytes */
#define XSUB_PACKET_BOTTOM_FIELD_OUT_OF_RANGE 2 /* bottomFieldOffset past the end: cut short? */
#define XSUB_PACKET_TOO_LARGE 3                 /* more field bytes than XSUB_MAX_FIELD_BYTES */

/* A packet's header as stored. A negative left or top reads back as its two's complement. */
typedef struct XsubHeader {
  char timestamp[XSUB_TIMESTAMP_SIZE]; /* as stored, no terminator */
  uint16_t width;
  uint16_t height;
  uint16_t left;
  uint16_t top;
  uint16_t right;
  uint16_t bottom;
  uint16_t bottomFieldOffset;                                         /* the top field's length */
  uint8_t palette[XSUB_PALETTE_ENTRY_COUNT][XSUB_PALETTE_ENTRY_SIZE]; /* entry i: index i */
  size_t packetSize;
  size_t topFieldSize;
  size_t bottomFieldSize;
} XsubHeader;

static inline uint16_t xsub_read_le16(const uint8_t* at) {
  return XSUB_PACKET_CAST(uint16_t, at[0] | (at[1] << 8));
}

/* Whether size bytes at packet hold a header whose fields can be located: a packet that passes
 * may be handed to GetSubBitmap, which stops at each field's end whatever the fields hold. Reads
 * no byte at or past packet + size (packet may be null when size is 0). */
static inline int32_t xsub_check_packet(const uint8_t* packet, size_t size) {
  if (size < XSUB_HEADER_SIZE) return XSUB_PACKET_TRUNCATED_HEADER;
  if (size - XSUB_HEADER_SIZE > XSUB_MAX_FIELD_BYTES) return XSUB_PACKET_TOO_LARGE;
  if (xsub_read_le16(packet + XSUB_BOTTOM_FIELD_OFFSET_OFFSET) > size - XSUB_HEADER_SIZE) {
    return XSUB_PACKET_BOTTOM_FIELD_OUT_OF_RANGE;
  }
  return XSUB_PACKET_OK;
}

/* Reads the header of size bytes at packet into *header. On anything but XSUB_PACKET_OK,
 * *header is left as it was. Reads no byte at or past packet + size. */
static inline int32_t xsub_read_header(const uint8_t* packet, size_t size, XsubHeader* header) {
  const int32_t status = xsub_check_packet(packet, size);
  if (status != XSUB_PACKET_OK) return status;
  for (size_t i = 0; i < XSUB_TIMESTAMP_SIZE; ++i) {
    header->timestamp[i] = XSUB_PACKET_CAST(char, packet[XSUB_TIMESTAMP_OFFSET + i]);
  }
  header->width = xsub_read_le16(packet + XSUB_WIDTH_OFFSET);
  header->height = xsub_read_le16(packet + XSUB_HEIGHT_OFFSET);
  header->left = xsub_read_le16(packet + XSUB_LEFT_OFFSET);
  header->top = xsub_read_le16(packet + XSUB_TOP_OFFSET);
  header->right = xsub_read_le16(packet + XSUB_RIGHT_OFFSET);
  header->bottom = xsub_read_le16(packet + XSUB_BOTTOM_OFFSET);
  header->bottomFieldOffset = xsub_read_le16(packet + XSUB_BOTTOM_FIELD_OFFSET_OFFSET);
  for (size_t entry = 0; entry < XSUB_PALETTE_ENTRY_COUNT; ++entry) {
    for (size_t byte = 0; byte < XSUB_PALETTE_ENTRY_SIZE; ++byte) {
      header->palette[entry][byte] =
          packet[XSUB_PALETTE_OFFSET + entry * XSUB_PALETTE_ENTRY_SIZE + byte];
    }
  }
  header->packetSize = size;
  header->topFieldSize = header->bottomFieldOffset;
  header->bottomFieldSize = size - XSUB_HEADER_SIZE - header->topFieldSize;
  return XSUB_PACKET_OK;
}

/* Fills *info for drawing the packet of size bytes at packet: the fields' offsets, the width and
 * the height come from those bytes themselves, every palette index is shown, reserved and
 * backgroundIndex are 0. The caller then sets bitmap, bitmapWidth, bitmapHeight, left and top
 * (and may hide indices in colorShown) and keeps the packet's bytes until GetSubBitmap returns.
 * On anything but XSUB_PACKET_OK, *info is left as it was and must not be drawn. */
static inline int32_t xsub_prepare_draw(const uint8_t* packet, size_t size, SubBitmapInfo* info) {
  const int32_t status = xsub_check_packet(packet, size);
  if (status != XSUB_PACKET_OK) return status;
  info->rleData = packet + XSUB_HEADER_SIZE;
  info->topFieldStart = 0;
  info->bottomFieldStart = xsub_read_le16(packet + XSUB_BOTTOM_FIELD_OFFSET_OFFSET);
  info->dataEnd = XSUB_PACKET_CAST(int32_t, size - XSUB_HEADER_SIZE);
  info->reserved = 0;
  info->backgroundIndex = 0;
  for (size_t i = 0; i < 4; ++i) info->colorShown[i] = 1;
  info->width = xsub_read_le16(packet + XSUB_WIDTH_OFFSET);
  info->height = xsub_read_le16(packet + XSUB_HEIGHT_OFFSET);
  info->bitmap = XSUB_PACKET_NULL;
  info->bitmapWidth = 0;
  info->bitmapHeight = 0;
  info->left = 0;
  info->top = 0;
  return XSUB_PACKET_OK;
}

#endif /* XSUB_PACKET_H_ */
