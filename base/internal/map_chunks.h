#ifndef KOR_INTERNAL_MAP_CHUNKS_H
#define KOR_INTERNAL_MAP_CHUNKS_H

// The composite of a map's static layers, which draw() and drawView() copy
// the view from: the bottom run of the map's visible tile layers of
// parallax factor 1 (hidden layers, and object layers without tile objects,
// may lie between them), drawn once into chunks of KOR_MAP_CHUNK_SIDE
// pixels square of the world in the target's format, which is the
// display's. A chunk is made when it first comes into view and kept while
// the map's cache_budget holds it (the chunk shown longest ago goes
// first). Only the part of a chunk whose pixels do not depend on what lies
// under the layers is copied (the part inside the layers' cells of which
// every cell holds, on one of the layers, an opaque tile that fills it),
// and no chunk that an animated cell of the layers reaches is made: the
// rest is drawn live, clipped to it. Layers below
// the run are drawn first (left out when every chunk in view is made that
// way), layers above it (tile objects, image layers, parallax layers, the
// layers after the first that is none of these) after. The pixels are the
// live draw's: the same draws of the same tiles into a surface of the same
// format. A change of what the layers' draws read (visibility, offset,
// parallax, kind, bounds, the layers themselves, the grid, the render
// order, the display's format) drops the chunks (and when it changed a
// few draws before too, as a layer a game moves every frame does, the
// layers are drawn live until it stays as it is); a tile set at run time
// drops those its tiles reach. A draw that runs out of memory draws live.
// Internal: not installed, games do not include it.

#include <cstdint>

#include <SDL.h>

class KOR_Map;
struct KOR_MapCache;

// Draws map's visible layers into view as drawView does (camera_x,
// camera_y at the view's top-left corner), its static layers from the
// composite, and returns true; returns false, having drawn nothing, when
// the composite does not serve the draw (no budget, a target of another
// format than the display's or locked, no static layers, a view larger
// than the budget, no chunk of the view that can be kept): the caller then
// draws every layer.
bool KOR_MapDrawComposite(KOR_Map& map, KOR_MapCache& cache, SDL_Surface* target, const SDL_Rect& view,
                          int camera_x, int camera_y);

// The cell (cx, cy) of layer changed at run time from the variant old_cell
// to new_cell (index + 1, 0 none): drops the chunks the two tiles reach
// (and the cell itself) when the composite stands for that layer, and
// when the new tile is animated keeps the chunks it reaches live from then on.
void KOR_MapCellChanged(const KOR_Map& map, KOR_MapCache& cache, int layer, int cx, int cy, uint32_t old_cell,
                        uint32_t new_cell);

#endif
