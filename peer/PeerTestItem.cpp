#include "peer/PeerTestItem.h"

#include "peer/NetLatTest.h"
#include "platform/StrFormat.h"
#include "platform/markup/Markup.h"

#include <algorithm>

namespace {

constexpr char kQuote = 34;
constexpr const char* kLineEnd = "\r\n";
constexpr const char* kChildIndent = "    ";

} // namespace

CPeerTestItem::CPeerTestItem(const char* name, const char* id) {
    SetName(name);
    SetId(id);
}

CPeerTestItem::CPeerTestItem(const CPeerTestItem& other) : CDatamap() {
    CopyFrom(other);
}

CPeerTestItem& CPeerTestItem::operator=(const CPeerTestItem& other) {
    if (this != &other)
        Copy(other);
    return *this;
}

void CPeerTestItem::AddChild(std::unique_ptr<CPeerTestItem> child) {
    if (child)
        m_children.push_back(std::move(child));
}

void CPeerTestItem::AddChildCopy(const CPeerTestItem& item) {
    auto copy = std::make_unique<CPeerTestItem>();
    copy->Copy(item);
    m_children.push_back(std::move(copy));
}

void CPeerTestItem::RemoveChild(CPeerTestItem* item) {
    auto at = std::find_if(m_children.begin(), m_children.end(),
                           [item](const auto& child) { return child.get() == item; });
    if (at != m_children.end()) {
        m_children.erase(at);
        return;
    }
    delete item;
}

CPeerTestItem* CPeerTestItem::GetFirstChild(ChildPosition& position) const {
    position = 0;
    return GetNextChild(position);
}

CPeerTestItem* CPeerTestItem::GetNextChild(ChildPosition& position) const {
    if (position >= m_children.size())
        return nullptr;
    return m_children[position++].get();
}

void CPeerTestItem::CopyFrom(const CPeerTestItem& other) {
    if (this == &other)
        return;
    m_name = other.m_name;
    for (const auto& child : other.m_children)
        m_children.push_back(std::make_unique<CPeerTestItem>(*child));
    Position position;
    std::string key;
    for (const CDatamapItem* item = other.GetFirst(position, key); item;
         item = other.GetNext(position, key))
        SetAt(key, item->value, item->label);
}

bool CPeerTestItem::ToXml(std::string& out, const std::string& indent) const {
    out = m_id.empty() ? StrFormat("%s<%s", indent.c_str(), m_name.c_str())
                       : StrFormat("%s<%s id=%c%s%c", indent.c_str(), m_name.c_str(), kQuote,
                                   m_id.c_str(), kQuote);
    Position position;
    std::string key;
    for (const CDatamapItem* item = GetFirst(position, key); item; item = GetNext(position, key)) {
        if (!item->value.empty())
            out += StrFormat(" %s=%c%s%c", key.c_str(), kQuote, item->value.c_str(), kQuote);
    }
    if (m_children.empty()) {
        out += "/>";
    } else {
        out += ">";
        out += kLineEnd;
        const std::string childIndent = indent + kChildIndent;
        for (const auto& child : m_children) {
            std::string text;
            if (child->ToXml(text, childIndent)) {
                out += text;
                out += kLineEnd;
            }
        }
        out += StrFormat("</%s>", m_name.c_str());
    }
    out += kLineEnd;
    return !out.empty();
}

int CPeerTestItem::FromXml(const std::string& text) {
    CMarkup reader;
    if (reader.SetDoc(text) && reader.FindElem())
        ReadElement(reader);
    return 0;
}

std::unique_ptr<CPeerTestItem> CPeerTestItem::CreateChild(const CMarkup&) {
    return std::make_unique<CPeerTestItem>();
}

void CPeerTestItem::SetEndpointDefaults() {
    SetAt("senderaddress", "", "Sender's Address");
    SetAt("senderport", "", "Sender's Port");
    SetAt("receiveraddress", "", "Receiver's Address");
    SetAt("receiverport", "", "Receiver's Port");
}

std::unique_ptr<CPeerTestItem> CPeerTestItem::CreateTestItem(const CMarkup& reader) {
    if (reader.GetTagName() == "netlat")
        return std::make_unique<CNetLatTest>(nullptr);
    return CreateChild(reader);
}

bool CPeerTestItem::ReadElement(CMarkup& reader) {
    // Only the attributes the item has are read: a plain child learns no names from the text.
    Position position;
    std::string key;
    std::vector<std::pair<std::string, std::string>> found;
    for (const CDatamapItem* item = GetFirst(position, key); item; item = GetNext(position, key)) {
        std::string value = reader.GetAttrib(key);
        if (!value.empty())
            found.emplace_back(key, std::move(value));
    }
    for (const auto& [name, value] : found)
        SetAt(name, value.c_str(), nullptr);
    if (reader.IntoElem()) {
        while (reader.FindElem()) {
            std::unique_ptr<CPeerTestItem> child = CreateChild(reader);
            CPeerTestItem* added = child.get();
            AddChild(std::move(child));
            added->ReadElement(reader);
        }
        reader.OutOfElem();
    }
    return true;
}
