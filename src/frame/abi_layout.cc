// SubBitmapInfo is the one record hosts and the library share, so its layout is part of the ABI:
// any change to a size or an offset below breaks every host built before it. The C header is C99
// and cannot hold these checks itself; this file is built into the library on every target, and
// the ABI tests compile it for other targets too. <stddef.h> rather than <cstddef> keeps it
// compilable freestanding, without a C++ library for the target.
#include <stddef.h>

#include "xsub.h"

#define XSUB_ASSERT_OFFSET(field, offset) \
  static_assert(offsetof(SubBitmapInfo, field) == (offset), "offset of " #field)

XSUB_ASSERT_OFFSET(dataEnd, 0);
XSUB_ASSERT_OFFSET(topFieldStart, 4);
XSUB_ASSERT_OFFSET(bottomFieldStart, 8);
XSUB_ASSERT_OFFSET(reserved, 12);
XSUB_ASSERT_OFFSET(backgroundIndex, 16);
XSUB_ASSERT_OFFSET(colorShown, 20);
XSUB_ASSERT_OFFSET(width, 24);
XSUB_ASSERT_OFFSET(height, 28);
XSUB_ASSERT_OFFSET(rleData, 32);
static_assert(sizeof(SubBitmapInfo{}.colorShown) == 4, "colorShown holds 4 flags");

#if UINTPTR_MAX == 0xFFFFFFFFu
XSUB_ASSERT_OFFSET(bitmap, 36);
XSUB_ASSERT_OFFSET(top, 40);
XSUB_ASSERT_OFFSET(left, 44);
XSUB_ASSERT_OFFSET(bitmapWidth, 48);
XSUB_ASSERT_OFFSET(bitmapHeight, 52);
static_assert(sizeof(SubBitmapInfo) == 56, "size on 32-bit targets");
#elif UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
XSUB_ASSERT_OFFSET(bitmap, 40);
XSUB_ASSERT_OFFSET(top, 48);
XSUB_ASSERT_OFFSET(left, 52);
XSUB_ASSERT_OFFSET(bitmapWidth, 56);
XSUB_ASSERT_OFFSET(bitmapHeight, 60);
static_assert(sizeof(SubBitmapInfo) == 64, "size on 64-bit targets");
#else
#error "SubBitmapInfo's layout is fixed for 32- and 64-bit pointers only"
#endif
