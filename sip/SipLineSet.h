#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class CSipLineArena;
class CSipMessageLine;

// The lines of one message in the order in which they were read. The set owns its lines.
//
// The set keeps the types of its first lines beside the lines: the IP thread looks lines up by
// type in messages that the merge thread parsed, and reading each line to learn its type cost a
// miss a line (each lies on lines of its own, written on another core).
class CSipLineSet {
public:
    CSipLineSet();
    virtual ~CSipLineSet();
    CSipLineSet(const CSipLineSet&) = delete;
    CSipLineSet& operator=(const CSipLineSet&) = delete;

    // The line at `index`, or null when the index is out of range.
    virtual CSipMessageLine* GetAt(std::ptrdiff_t index) const;
    // The line at `position`, which moves on by one; past the end: null and position 0.
    virtual CSipMessageLine* GetNext(std::ptrdiff_t& position) const;
    virtual void RemoveAll();

    // The first line of `lineType`, or null.
    CSipMessageLine* FindLine(int lineType) const;
    // The first line of `lineType` from `startIndex` on; `nextPosition` becomes the index after
    // it (0 when none), so that repeated calls visit every line of a type in order.
    CSipMessageLine* FindLine(int lineType, std::ptrdiff_t& nextPosition,
                              std::ptrdiff_t startIndex) const;

    CSipMessageLine* AddTail(std::unique_ptr<CSipMessageLine> line);
    // Inserts before the line at `index`; an index out of range appends.
    CSipMessageLine* InsertAt(std::unique_ptr<CSipMessageLine> line, std::ptrdiff_t index);
    // Unlinks `line` and hands it back; null when it is null or not in the set.
    std::unique_ptr<CSipMessageLine> Remove(const CSipMessageLine* line);
    bool RemoveAndDelete(const CSipMessageLine* line);
    std::size_t GetCount() const { return m_lines.size(); }

    std::span<const std::unique_ptr<CSipMessageLine>> Lines() const { return m_lines; }

protected:
    // The arena of this set's lines, made with a first block of about `expected` bytes.
    CSipLineArena* LineArena(std::size_t expected);

private:
    // The types of the first kTypesKept lines, in their order; a type that does not fit a byte
    // is kept as kTypeOfLine, and the line itself says. Lines past them are asked themselves.
    static constexpr std::size_t kTypesKept = 24;
    static constexpr uint8_t kTypeOfLine = 0xFF;
    static uint8_t TypeCode(const CSipMessageLine* line);
    // The kept types from `index` on, from the lines, after they moved.
    void KeepTypesFrom(std::size_t index);

    std::vector<std::unique_ptr<CSipMessageLine>> m_lines;
    CSipLineArena* m_arena = nullptr; // held until the set goes
    uint8_t m_types[kTypesKept] = {};
};
