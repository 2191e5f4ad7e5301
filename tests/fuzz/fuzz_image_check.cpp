// libFuzzer entry point for the image checks as pure functions: each input
// is an image file's bytes, checked in memory by KOR_ImageCheck (no file, no
// decoder, no display), read through a reader that stops the run when it is
// asked for bytes outside the input. Besides the sanitizers' checks, the
// checks' promises are checked: a file that passes has a format and a size
// within the limits given, and the same bytes in memory give the same verdict.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/engine_log.h"
#include "internal/video_image_check.h"

namespace {

struct Input {
    const uint8_t* data;
    size_t size;
};

bool read_input(void* source, unsigned long long pos, void* buf, size_t n)
{
    const Input* in = (const Input*)source;
    if (pos > in->size || n > in->size - pos) abort();
    memcpy(buf, in->data + pos, n);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    KOR_SetLog(KOR_LOG_NONE);  // the over-the-limit line would drown the fuzzer's output
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in = {data, size};
    const KOR_ImageBytes bytes = {read_input, &in, size};
    const KOR_ImageLimits limits = {1024, 768, 1L << 18};
    KOR_ImageHeader h;
    const bool ok = KOR_ImageCheck(bytes, "input.tga", limits, h);  // a TGA by its name, when no other
    if (ok) {
        if (h.format == KOR_IMAGE_NONE) abort();
        if (h.width < 1 || h.height < 1 || h.width > limits.max_width || h.height > limits.max_height) abort();
        if (h.width * h.height > limits.max_pixels) abort();
    }
    KOR_ImageHeader again;
    if (KOR_ImageCheck(KOR_ImageMemory(data, size), "input.tga", limits, again) != ok) abort();
    if (ok && (again.format != h.format || again.width != h.width || again.height != h.height)) abort();
    return 0;
}
