#include "peerxml/FabricElement.h"

#include "peerxml/XmlText.h"
#include "peerxml/database/MySQLDatabase.h"

CFabricElement::~CFabricElement() {
    DeleteChildren();
}

int CFabricElement::AddChild(std::unique_ptr<CFabricElement> child) {
    if (!child)
        return 0;
    m_children.push_back(std::move(child));
    return static_cast<int>(m_children.size());
}

CFabricElement* CFabricElement::GetFirstChild(Position& position) const {
    position = kNoPosition;
    if (m_children.empty())
        return nullptr;
    position = m_children.size() > 1 ? 1 : kNoPosition;
    return m_children.front().get();
}

CFabricElement* CFabricElement::GetNextChild(Position& position) const {
    if (position == kNoPosition || position >= m_children.size()) {
        position = kNoPosition;
        return nullptr;
    }
    CFabricElement* child = m_children[position].get();
    position = position + 1 < m_children.size() ? position + 1 : kNoPosition;
    return child;
}

void CFabricElement::DeleteChildren() {
    // From the head, each with its subtree, as the tree was built.
    while (!m_children.empty()) {
        std::unique_ptr<CFabricElement> head = std::move(m_children.front());
        m_children.erase(m_children.begin());
    }
}

const CSqlStatement* CFabricElement::SqlText(int64_t, RowTable) {
    return nullptr;
}

bool CFabricElement::WriteToMySQL(CMySQLDatabase& database, int64_t parentId,
                                  RowTable parentTable) {
    int64_t ownId = 0;
    RowTable ownTable = RowTable::None;
    const CSqlStatement* statement = SqlText(parentId, parentTable);
    if (statement != nullptr && !statement->Empty()) {
        if (database.Execute(*statement, &ownId) != CMySQLDatabase::Outcome::Done)
            return false;
        ownTable = GetRowTable();
    }
    for (const auto& child : m_children) {
        if (!child->WriteToMySQL(database, ownId, ownTable))
            return false;
    }
    return true;
}

void CFabricElement::Indent(int count) {
    if (count > 0)
        m_indent.append(static_cast<size_t>(count), ' ');
}

std::string CFabricElement::ChildrenXml() {
    std::string text;
    for (const auto& child : m_children)
        text += child->ToXml();
    return text;
}

const std::string& CFabricElement::WriteContainer(std::string start, const char* endTag) {
    const std::string children = ChildrenXml();
    m_xml = std::move(start);
    if (children.empty()) {
        m_xml += " />";
        m_xml += XmlText::kLineEnd;
        return m_xml;
    }
    m_xml += '>';
    m_xml += XmlText::kLineEnd;
    m_xml += children;
    m_xml += endTag;
    m_xml += XmlText::kLineEnd;
    return m_xml;
}

const std::string& CFabricElement::WriteEnclosing(std::string start, const char* endTag) {
    const std::string children = ChildrenXml();
    m_xml = std::move(start);
    m_xml += '>';
    m_xml += XmlText::kLineEnd;
    m_xml += children;
    m_xml += endTag;
    m_xml += XmlText::kLineEnd;
    return m_xml;
}
