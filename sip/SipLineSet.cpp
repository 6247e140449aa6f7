#include "sip/SipLineSet.h"

#include "sip/SipLineArena.h"
#include "sip/SipMessageLine.h"

#include <algorithm>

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

CSipMessageLine* CSipLineSet::FindLine(int lineType, std::ptrdiff_t& nextPosition,
                                       std::ptrdiff_t startIndex) const {
    nextPosition = 0;
    for (std::size_t i = static_cast<std::size_t>(std::max<std::ptrdiff_t>(startIndex, 0));
         i < m_lines.size(); ++i) {
        if (m_lines[i]->IsType(lineType)) {
            nextPosition = static_cast<std::ptrdiff_t>(i + 1);
            return m_lines[i].get();
        }
    }
    return nullptr;
}

CSipMessageLine* CSipLineSet::AddTail(std::unique_ptr<CSipMessageLine> line) {
    m_lines.push_back(std::move(line));
    return m_lines.back().get();
}

CSipMessageLine* CSipLineSet::InsertAt(std::unique_ptr<CSipMessageLine> line,
                                       std::ptrdiff_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_lines.size())
        return AddTail(std::move(line));
    return m_lines.insert(m_lines.begin() + index, std::move(line))->get();
}

std::unique_ptr<CSipMessageLine> CSipLineSet::Remove(const CSipMessageLine* line) {
    auto it = std::find_if(m_lines.begin(), m_lines.end(),
                           [line](const auto& held) { return held.get() == line; });
    if (line == nullptr || it == m_lines.end())
        return nullptr;
    std::unique_ptr<CSipMessageLine> removed = std::move(*it);
    m_lines.erase(it);
    return removed;
}

bool CSipLineSet::RemoveAndDelete(const CSipMessageLine* line) {
    return Remove(line) != nullptr;
}
