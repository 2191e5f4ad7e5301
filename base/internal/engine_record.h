#ifndef KOR_INTERNAL_ENGINE_RECORD_H
#define KOR_INTERNAL_ENGINE_RECORD_H

// The moves of the records that own what they hold (KOR_Surface, KOR_Font,
// KOR_SpriteBase, KOR_Sprite, KOR_Sound, KOR_Music, KOR_Map;
// engine/engine_record.h). Each keeps every field in a base of its own
// (KOR_SurfaceFields ...), whose moves the compiler writes and which
// therefore name every field; a record's move takes the whole base and
// leaves the source's as a new record's, so a field added to the base moves
// without a line more. The record itself may add no field (checked here).
// Internal: not installed, games do not include it.
//
//   KOR_OWNING_RECORD(KOR_Surface);   // in the class, video_basic.h
//   KOR_RECORD_MOVES(KOR_Surface)     // in video_basic.cpp

#include <utility>

#include "engine/engine_record.h"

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

// Defines what KOR_OWNING_RECORD(Record) declares: the constructor (the
// fields as their base starts them), the move constructor and the move
// assignment (which frees what the record held first), from the fields' base
// Record##Fields.
#define KOR_RECORD_MOVES(Record)                                               \
    Record::Record() = default;                                                \
    Record::Record(Record&& other) noexcept                                    \
    {                                                                          \
        KOR_MoveRecord<Record##Fields>(*this, other);                          \
    }                                                                          \
    Record& Record::operator=(Record&& other) noexcept                         \
    {                                                                          \
        if (this != &other) {                                                  \
            free();                                                            \
            KOR_MoveRecord<Record##Fields>(*this, other);                      \
        }                                                                      \
        return *this;                                                          \
    }

#endif
