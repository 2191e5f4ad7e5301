#ifndef KOR_INTERNAL_MAP_EDIT_H
#define KOR_INTERNAL_MAP_EDIT_H

// Tiles a map shows after its load: a tile a game sets (KOR_Map::setGid)
// or draws on its own (KOR_Map::drawTile) that no layer showed as it is
// asked for, made as the load makes it (map_variant.h: flipped, faded and
// tinted as the layer's look says, its runs made) and counted against the
// same limits as the load's tiles. Internal: not installed, games do not
// include it.

#include <cstdint>

#include <SDL.h>

class KOR_Map;
struct KOR_MapCache;

// The variant (index + 1 in the cache's variants) of gid (flip flags
// included) as a layer of opacity alpha (1 to 255) and tint tint shows it,
// made now when the map has none; 0 when it cannot be made, after an ERROR
// line naming call ("*KOR_Map.setGid: ERROR ..."), the map then as it was.
uint32_t KOR_MapTileNow(KOR_Map& map, KOR_MapCache& cache, uint32_t gid, int alpha, Uint32 tint, const char* call);

#endif
