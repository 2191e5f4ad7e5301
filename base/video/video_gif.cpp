/*
 * Decodes the first image of a GIF into an 8-bit palettised surface, pulling the bytes through the
 * caller's KOR_ImageBytes instead of a file. The library calls gif_read for input, while
 * KOR_DecodeGIF walks the records in stream order until it has an image or a failure. A
 * transparent index has to be picked up on the way, since its extension comes before the image it
 * applies to. Failures return null with the reason in SDL's error text.
 */
#include "internal/video_gif.h"

#include <cstring>

#include <gif_lib.h>

struct GifInput {
    const KOR_ImageBytes* src;
    unsigned long long pos;
};

static int gif_read(GifFileType* gif, GifByteType* buf, int n)
{
    GifInput* in = (GifInput*)gif->UserData;
    if (n <= 0) return 0;
    // pos never passes size, so this cannot wrap. Near the end the read is cut short: size 10, pos
    // 8 and n 4 give 2 bytes, and the next call gives 0.
    unsigned long long left = in->src->size - in->pos;
    size_t want = (size_t)((unsigned long long)n < left ? (unsigned long long)n : left);
    if (want == 0 || !in->src->read(in->src->source, in->pos, buf, want)) return 0;
    in->pos += want;
    return (int)want;
}

SDL_Surface* KOR_DecodeGIF(const KOR_ImageBytes& src, const char* file)
{
    GifInput in = {&src, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&in, gif_read, &error);
    if (gif == NULL) {
        SDL_SetError("Corrupt GIF file '%s': %s", file, GifErrorString(error));
        return NULL;
    }
    SDL_Surface* image = NULL;
    int transparent = -1;
    const char* failure = NULL;
    while (image == NULL && failure == NULL) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = NULL;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) break;
            // ext[0] is the block's length and the data starts at ext[1]. A later control block
            // replaces an earlier one, even to clear the index.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext != NULL && ext[0] >= 4) {
                transparent = (ext[1] & 1) ? ext[4] : -1;
            }
            while (ext != NULL) {
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) break;
            }
            // Still set only when the loop above stopped on an error.
            if (ext != NULL) break;
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR) break;
            int w = gif->Image.Width, h = gif->Image.Height;
            image = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 8, 0, 0, 0, 0);
            if (image == NULL) {
                failure = "no memory for the image";
                break;
            }
            SDL_Color colours[256];
            // Entries the map does not fill stay black.
            memset(colours, 0, sizeof colours);
            const ColorMapObject* map = gif->Image.ColorMap != NULL ? gif->Image.ColorMap : gif->SColorMap;
            for (int i = 0; map != NULL && i < map->ColorCount && i < 256; i++) {
                colours[i].r = map->Colors[i].Red;
                colours[i].g = map->Colors[i].Green;
                colours[i].b = map->Colors[i].Blue;
            }
            SDL_SetColors(image, colours, 0, 256);
            // Interlaced images come in four passes of rows.
            static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
            int passes = gif->Image.Interlace ? 4 : 1;
            for (int p = 0; p < passes && failure == NULL; p++) {
                int start = gif->Image.Interlace ? kStart[p] : 0, step = gif->Image.Interlace ? kStep[p] : 1;
                for (int y = start; y < h; y += step) {
                    if (DGifGetLine(gif, (GifPixelType*)image->pixels + (size_t)y * image->pitch, w) == GIF_ERROR) {
                        failure = GifErrorString(gif->Error);
                        break;
                    }
                }
            }
        } else if (type == TERMINATE_RECORD_TYPE) {
            failure = "no image";
        }
    }
    // A break without a reason means a library call failed; its code must be read before the close
    // below frees gif.
    if (image == NULL && failure == NULL) failure = GifErrorString(gif->Error);
    if (failure != NULL) {
        SDL_SetError("Corrupt GIF file '%s': %s", file, failure);
        if (image != NULL) SDL_FreeSurface(image);
        image = NULL;
    }
    DGifCloseFile(gif, &error);
    // On an 8-bit surface the key is the palette index itself.
    if (image != NULL && transparent >= 0) SDL_SetColorKey(image, SDL_SRCCOLORKEY, (Uint32)transparent);
    return image;
}
