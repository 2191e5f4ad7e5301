#ifndef KOR_ENGINE_RECORD_H
#define KOR_ENGINE_RECORD_H

// What the records that own what they hold (images, fonts, frame sets,
// sprites, sounds, music, maps) have in common: none can be copied (two
// copies would free the same thing twice); each moves instead, the new
// record taking every field and the source left as a new record. Each keeps
// its fields in a base of its own (KOR_SurfaceFields for KOR_Surface, ...),
// which derives from this.
class KOR_OwningRecord {
public:
    KOR_OwningRecord() = default;
    KOR_OwningRecord(const KOR_OwningRecord&) = delete;
    KOR_OwningRecord& operator=(const KOR_OwningRecord&) = delete;
    KOR_OwningRecord(KOR_OwningRecord&&) noexcept = default;
    KOR_OwningRecord& operator=(KOR_OwningRecord&&) noexcept = default;
};

// Declares, in a record's class, its constructor (a new record: empty, no
// SDL work) and its moves (the new record takes every field, the source is
// left as a new record; a record moved onto frees what it held first).
#define KOR_OWNING_RECORD(Record)                \
    Record();                                    \
    Record(Record&& other) noexcept;             \
    Record& operator=(Record&& other) noexcept

#endif
