#ifndef KOR_INTERNAL_ENGINE_RECORD_H
#define KOR_INTERNAL_ENGINE_RECORD_H

// The moves of the records that own what they hold (KOR_Surface, KOR_Font,
// KOR_SpriteBase, KOR_Sprite, KOR_Sound, KOR_Music, KOR_Map). Each keeps
// every field in a base of its own (KOR_SurfaceFields ...), whose moves the
// compiler writes and which therefore name every field; a record's move
// takes the whole base and leaves the source's as a new record's, so a field
// added to the base moves without a line more. The record itself may add no
// field (checked here). Internal: not installed, games do not include it.
//
//   KOR_Surface::KOR_Surface(KOR_Surface&& other) noexcept
//   {
//       KOR_MoveRecord<KOR_SurfaceFields>(*this, other);
//   }

#include <utility>

// Moves every field of from into to (whose own are dropped as they are:
// free it first) and leaves from's fields as a new record's.
template <typename Fields, typename Record>
void KOR_MoveRecord(Record& to, Record& from) noexcept
{
    static_assert(sizeof(Record) == sizeof(Fields), "every field of the record lives in its fields' base");
    Fields& source = from;
    Fields taken(std::move(source));
    source = Fields();
    static_cast<Fields&>(to) = std::move(taken);
}

#endif
