/* Built as C99 with -pedantic-errors and the project's warnings (-Wconversion among them), so the
 * helper header is held to what a strict C host compiles. */
#include "xsub_packet_h_from_c.h"

void RunPacketHelperFromC(const uint8_t* packet, size_t size, PacketHelperRun* run) {
  run->checkStatus = xsub_check_packet(packet, size);
  run->readStatus = xsub_read_header(packet, size, &run->header);
  run->prepareStatus = xsub_prepare_draw(packet, size, &run->info);
}
