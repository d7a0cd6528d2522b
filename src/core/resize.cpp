/*
 * Passes each resize straight to the stb resizer and turns its result into a bool. The include
 * check picks one of two branches that define the same two functions, so a change to filter, edge
 * or colour handling has to be made in both.
 */
#include "core/resize.h"

// Debian ships version 1 of the resizer, vcpkg only version 2; both give Catmull-Rom.
#if __has_include(<stb_image_resize2.h>)
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize2.h>

bool resizeRgba(const std::uint8_t* src, int srcWidth, int srcHeight, std::uint8_t* dst, int dstWidth,
                int dstHeight) {
  // STBIR_RGBA stands for straight alpha, so colour is weighted by alpha while filtering.
  // STBIR_TYPE_UINT8 filters the stored values without an sRGB conversion, as
  // STBIR_COLORSPACE_LINEAR does in the other branch. The result is a pointer, null on failure.
  return stbir_resize(src, srcWidth, srcHeight, srcWidth * 4, dst, dstWidth, dstHeight, dstWidth * 4,
                      STBIR_RGBA, STBIR_TYPE_UINT8, STBIR_EDGE_CLAMP, STBIR_FILTER_CATMULLROM) != nullptr;
}

bool resizeRgb(const std::uint8_t* src, int srcWidth, int srcHeight, std::uint8_t* dst, int dstWidth,
               int dstHeight) {
  return stbir_resize(src, srcWidth, srcHeight, srcWidth * 3, dst, dstWidth, dstHeight, dstWidth * 3,
                      STBIR_RGB, STBIR_TYPE_UINT8, STBIR_EDGE_CLAMP, STBIR_FILTER_CATMULLROM) != nullptr;
}
#else
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb_image_resize.h>

bool resizeRgba(const std::uint8_t* src, int srcWidth, int srcHeight, std::uint8_t* dst, int dstWidth,
                int dstHeight) {
  // Alpha channel 3 without the premultiplied flag: the library weights colour by alpha
  // while filtering, which is right for straight (non-premultiplied) input.
  return stbir_resize_uint8_generic(src, srcWidth, srcHeight, srcWidth * 4, dst, dstWidth, dstHeight,
                                    dstWidth * 4, 4, 3, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_CATMULLROM,
                                    STBIR_COLORSPACE_LINEAR, nullptr) != 0;
}

bool resizeRgb(const std::uint8_t* src, int srcWidth, int srcHeight, std::uint8_t* dst, int dstWidth,
               int dstHeight) {
  // With no alpha channel named, the three channels are filtered independently. This version
  // returns an int, 0 on failure.
  return stbir_resize_uint8_generic(src, srcWidth, srcHeight, srcWidth * 3, dst, dstWidth, dstHeight,
                                    dstWidth * 3, 3, STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP,
                                    STBIR_FILTER_CATMULLROM, STBIR_COLORSPACE_LINEAR, nullptr) != 0;
}
#endif
