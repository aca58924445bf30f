// A picture whose pixel buffer could not be had, in the words and with the
// kind every reader gives it: too large, never damaged, since the file may be
// good. Readers give it for a buffer past what one may hold (4 GiB), and
// otherwise only once the bitmap's allocation, which tries memory, blocks of
// rows and a temporary file, has failed, or their own buffer has.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "imaging/core/iebitmap.h"
#include "imaging/io/ieprogress.h"

// The bytes bitmap asks for width x height pixels of format: rows padded to
// its alignment, times the height; INT64_MAX where that passes 64 bits.
int64_t IEBitmapBytes(const TIEBitmap& bitmap, int64_t width, int64_t height, TIEPixelFormat format);

// "<format>: no buffer can be had for the <what> of W x H pixels (N bytes)",
// N with thousands separators, the same in every language.
std::string IENoBufferText(std::string_view format, std::string_view what, int64_t width, int64_t height,
                           int64_t bytes);
// The same for the bitmap's own buffer of width x height pixels of pixelFormat.
std::string IENoBufferText(std::string_view format, std::string_view what, const TIEBitmap& bitmap, int64_t width,
                           int64_t height, TIEPixelFormat pixelFormat);

// The kind of that refusal.
inline TIEFailure IENoBufferFailure() { return {iefTooLarge, {}}; }
