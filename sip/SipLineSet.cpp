#include "sip/SipLineSet.h"

#include "sip/SipLineArena.h"
#include "sip/SipMessageLine.h"

#include <algorithm>
#include <cstring>

CSipLineSet::CSipLineSet() {
    m_lines.reserve(16);
}

// The lines first: the arena they came from goes with the last of them.
CSipLineSet::~CSipLineSet() {
    m_lines.clear();
    if (m_arena != nullptr)
        m_arena->Release();
}

CSipLineArena* CSipLineSet::LineArena(std::size_t expected) {
    if (m_arena == nullptr)
        m_arena = CSipLineArena::Create(expected);
    return m_arena;
}

CSipMessageLine* CSipLineSet::GetAt(std::ptrdiff_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_lines.size())
        return nullptr;
    return m_lines[static_cast<std::size_t>(index)].get();
}

CSipMessageLine* CSipLineSet::GetNext(std::ptrdiff_t& position) const {
    CSipMessageLine* line = GetAt(position);
    position = line == nullptr ? 0 : position + 1;
    return line;
}

void CSipLineSet::RemoveAll() {
    m_lines.clear();
    if (m_arena != nullptr)
        m_arena->Rewind();
}

CSipMessageLine* CSipLineSet::FindLine(int lineType) const {
    std::ptrdiff_t next = 0;
    return FindLine(lineType, next, 0);
}

uint8_t CSipLineSet::TypeCode(const CSipMessageLine* line) {
    if (line == nullptr)
        return kTypeOfLine;
    const int type = line->GetType();
    return type >= 0 && type < kTypeOfLine ? static_cast<uint8_t>(type) : kTypeOfLine;
}

void CSipLineSet::KeepTypesFrom(std::size_t index) {
    for (std::size_t i = index; i < kTypesKept && i < m_lines.size(); ++i)
        m_types[i] = TypeCode(m_lines[i].get());
}

CSipMessageLine* CSipLineSet::FindLine(int lineType, std::ptrdiff_t& nextPosition,
                                       std::ptrdiff_t startIndex) const {
    nextPosition = 0;
    std::size_t i = static_cast<std::size_t>(std::max<std::ptrdiff_t>(startIndex, 0));
    const std::size_t count = m_lines.size();
    // A type of a byte is looked for among the kept types alone: a line kept as kTypeOfLine has
    // a type that no byte is.
    if (lineType >= 0 && lineType < kTypeOfLine) {
        const std::size_t kept = std::min(count, kTypesKept);
        if (i < kept) {
            const void* found = std::memchr(m_types + i, lineType, kept - i);
            if (found != nullptr) {
                i = static_cast<std::size_t>(static_cast<const uint8_t*>(found) - m_types);
                nextPosition = static_cast<std::ptrdiff_t>(i + 1);
                return m_lines[i].get();
            }
            i = kept;
        }
    }
    for (; i < count; ++i) {
        if (m_lines[i]->IsType(lineType)) {
            nextPosition = static_cast<std::ptrdiff_t>(i + 1);
            return m_lines[i].get();
        }
    }
    return nullptr;
}

CSipMessageLine* CSipLineSet::AddTail(std::unique_ptr<CSipMessageLine> line) {
    m_lines.push_back(std::move(line));
    if (m_lines.size() <= kTypesKept)
        m_types[m_lines.size() - 1] = TypeCode(m_lines.back().get());
    return m_lines.back().get();
}

CSipMessageLine* CSipLineSet::InsertAt(std::unique_ptr<CSipMessageLine> line,
                                       std::ptrdiff_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_lines.size())
        return AddTail(std::move(line));
    CSipMessageLine* inserted = m_lines.insert(m_lines.begin() + index, std::move(line))->get();
    KeepTypesFrom(static_cast<std::size_t>(index));
    return inserted;
}

std::unique_ptr<CSipMessageLine> CSipLineSet::Remove(const CSipMessageLine* line) {
    auto it = std::find_if(m_lines.begin(), m_lines.end(),
                           [line](const auto& held) { return held.get() == line; });
    if (line == nullptr || it == m_lines.end())
        return nullptr;
    std::unique_ptr<CSipMessageLine> removed = std::move(*it);
    const auto index = static_cast<std::size_t>(it - m_lines.begin());
    m_lines.erase(it);
    KeepTypesFrom(index);
    return removed;
}

bool CSipLineSet::RemoveAndDelete(const CSipMessageLine* line) {
    return Remove(line) != nullptr;
}
