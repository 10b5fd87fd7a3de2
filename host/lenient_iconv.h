// One conversion that never stops at a bad character: an input byte that is invalid in the
// from-encoding is taken as the ISO-8859-1 character of the same value, and a character that the
// to-encoding can't represent becomes "?". It stops only when the output space is full.
#ifndef ZAMU_HOST_LENIENT_ICONV_H_
#define ZAMU_HOST_LENIENT_ICONV_H_

#include <iconv.h>

#include <cstddef>

namespace zamu {

// Converts `inSize` bytes at `in` through `descriptor` (opened for toCode from fromCode, names as
// iconv takes them) into at most `outSize` bytes at `out`, ending in the initial shift state
// where room allows. Answers the number of bytes written; writes no terminator.
size_t ConvertLeniently(iconv_t descriptor, const char* toCode, const char* fromCode,
                        const char* in, size_t inSize, char* out, size_t outSize);

}  // namespace zamu

#endif  // ZAMU_HOST_LENIENT_ICONV_H_
