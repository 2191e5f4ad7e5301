#ifndef KOR_INTERNAL_MAP_OBJECTS_H
#define KOR_INTERNAL_MAP_OBJECTS_H

// A map's tile objects as its object layers draw them, made once while it
// loads: each visible tile object's image placed as Tiled places it (its
// tileset's object alignment, bottom-left by default, and tile offset, the
// object's size, flips and rotation about its position), resampled as
// tmxrasterizer resamples with --no-smoothing (Qt's nearest-neighbour
// scaled blit for an object that is not rotated, its transformed fill for
// one that is), with its layer's tint and opacity; an object at its tile's
// size and not rotated draws the tile's own variant. The pieces go into
// the map's draw cache (map_cache.h) in the layer's drawing order (by y
// for "topdown", the default, in the file's order for "index"). Internal:
// not installed, games do not include it.

#include <cstddef>

#include <pugixml.hpp>

#include "internal/map_read.h"
#include "internal/map_variant.h"

// The tile objects of the object layer l (read from n of f, at index
// layer_index of the map's layers) into the map's draw cache. Fails the
// load as the variants do (the pixel budget, memory).
void KOR_MapPlaceTileObjects(KOR_MapReader& r, KOR_MapVariants& images, const KOR_MapXml& f, const pugi::xml_node& n,
                             const KOR_MapLayer& l, size_t layer_index);

#endif
