/* What a C host sees of xsub_packet.h: the helper run from a C translation unit. */
#ifndef XSUB_TESTS_XSUB_PACKET_H_FROM_C_H_
#define XSUB_TESTS_XSUB_PACKET_H_FROM_C_H_

#include <stddef.h>
#include <stdint.h>

#include "xsub_packet.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PacketHelperRun {
  int32_t checkStatus;
  int32_t readStatus;
  int32_t prepareStatus;
  XsubHeader header;  /* as the caller filled it, unless xsub_read_header() succeeded */
  SubBitmapInfo info; /* likewise for xsub_prepare_draw() */
} PacketHelperRun;

/* Runs the three functions on size bytes at packet into *run, whose header and info the caller
 * has filled with a pattern. */
void RunPacketHelperFromC(const uint8_t* packet, size_t size, PacketHelperRun* run);

#ifdef __cplusplus
}
#endif

#endif /* XSUB_TESTS_XSUB_PACKET_H_FROM_C_H_ */
