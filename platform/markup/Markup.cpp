#include "platform/markup/Markup.h"

#include <algorithm>
#include <vector>

#include <pugixml.hpp>

struct CMarkup::Tree {
    pugi::xml_document document;
    // Byte offsets at which lines start, for the line of an element.
    std::vector<size_t> lineStarts;
    // The node whose children are the level, and the current element in it (null before the
    // first find).
    pugi::xml_node parent;
    pugi::xml_node current;
};

namespace {

// Entities and character references decoded, nothing else: no document type is read, and line
// ends and blanks inside attributes stay the bytes they were.
constexpr unsigned kParseOptions = pugi::parse_escapes;

std::vector<size_t> LineStarts(std::string_view text) {
    std::vector<size_t> starts{0};
    for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1))
        starts.push_back(at + 1);
    return starts;
}

// XML cannot carry control characters other than tab and the line ends; a lenient parse lets
// them through raw or as references. They are dropped here, so a value read is a value that can
// be written back.
std::string WithoutControlCharacters(std::string_view value) {
    std::string kept;
    kept.reserve(value.size());
    for (char c : value) {
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\r' || c == '\n')
            kept.push_back(c);
    }
    return kept;
}

} // namespace

CMarkup::CMarkup() : m_tree(std::make_unique<Tree>()) {}

CMarkup::~CMarkup() = default;

bool CMarkup::SetDoc(std::string_view text) {
    m_tree = std::make_unique<Tree>();
    m_level = 0;
    m_lineCount = text.empty() ? 0
                               : static_cast<int>(std::count(text.begin(), text.end(), '\n')) +
                                     (text.back() == '\n' ? 0 : 1);
    m_wellFormed = false;
    if (text.size() > kMaxDocumentSize)
        return false;
    const pugi::xml_parse_result result =
        m_tree->document.load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_utf8);
    m_tree->parent = m_tree->document;
    if (!result || !m_tree->document.document_element())
        return false;
    m_tree->lineStarts = LineStarts(text);
    m_wellFormed = true;
    return true;
}

bool CMarkup::FindElem(std::string_view name) {
    if (!m_wellFormed)
        return false;
    pugi::xml_node next =
        m_tree->current ? m_tree->current.next_sibling() : m_tree->parent.first_child();
    for (; next; next = next.next_sibling()) {
        if (next.type() != pugi::node_element)
            continue;
        if (name.empty() || name == next.name()) {
            m_tree->current = next;
            return true;
        }
    }
    return false;
}

bool CMarkup::IntoElem() {
    if (!m_tree->current)
        return false;
    m_tree->parent = m_tree->current;
    m_tree->current = pugi::xml_node();
    ++m_level;
    return true;
}

bool CMarkup::OutOfElem() {
    if (m_level == 0)
        return false;
    m_tree->current = m_tree->parent;
    m_tree->parent = m_tree->parent.parent();
    --m_level;
    return true;
}

void CMarkup::ResetMainPos() {
    m_tree->current = pugi::xml_node();
}

std::string CMarkup::GetTagName() const {
    return m_tree->current ? std::string(m_tree->current.name()) : std::string();
}

std::string CMarkup::GetAttrib(std::string_view name) const {
    if (!m_tree->current)
        return {};
    for (pugi::xml_attribute attribute : m_tree->current.attributes()) {
        if (name == attribute.name())
            return WithoutControlCharacters(attribute.value());
    }
    return {};
}

int CMarkup::GetLineNumber() const {
    if (!m_tree->current)
        return 0;
    const ptrdiff_t offset = m_tree->current.offset_debug();
    if (offset < 0)
        return 0;
    const auto& starts = m_tree->lineStarts;
    const auto after = std::upper_bound(starts.begin(), starts.end(), static_cast<size_t>(offset));
    return static_cast<int>(after - starts.begin());
}
