#ifndef KOR_INTERNAL_MAP_TILESET_H
#define KOR_INTERNAL_MAP_TILESET_H

// A map's tilesets as its load reads them: a <tileset> element embedded in
// the map or the .tsx file it names, a grid of tiles cut from one image or a
// collection of images, its tiles' types, properties and animations, each
// checked against the map's limits (map_tmx.h). Internal: not installed,
// games do not include it.

#include <pugixml.hpp>

#include "internal/map_read.h"
#include "internal/map_variant.h"

// Reads the <tileset> element tn of the map file mf into the map's
// tilesets (in the order read; the load sorts them by firstgid), its images
// decoded and converted through images. Fails the load with the file and
// line of what is wrong.
void KOR_MapReadTileset(KOR_MapReader& r, KOR_MapVariants& images, KOR_MapXml& mf, const pugi::xml_node& tn);

#endif
