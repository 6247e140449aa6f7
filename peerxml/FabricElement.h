#pragma once

#include "core/InstanceCounters.h"
#include "peerxml/database/SqlStatement.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMySQLDatabase;

// The tables that element rows go into. A row points at its parent row, so an element writes
// its row only under a parent row of the table it belongs to.
enum class RowTable {
    None,
    CallSummary,
    CallDetails,
    MediaSummary,
    MediaDetails,
    RtcpSummary,
    RtcpReport
};

// One element of a peer document: it writes itself (and its children) as XML and, for the
// call data elements, as rows of the database. A parent owns its children; a tree belongs to
// the thread that built it.
class CFabricElement : InstanceCounted<InstanceCounter::FabricElementsCreated,
                                       InstanceCounter::FabricElementsDeleted> {
public:
    // A position in the child list; kNoPosition once the walk is over.
    using Position = size_t;
    static constexpr Position kNoPosition = static_cast<size_t>(-1);

    explicit CFabricElement(int line = 0) : m_line(line) {}
    virtual ~CFabricElement();
    CFabricElement(const CFabricElement&) = delete;
    CFabricElement& operator=(const CFabricElement&) = delete;

    // The element's name in documents ("callsummary"); empty for the abstract bases.
    virtual const char* GetElementName() const = 0;
    int GetLine() const { return m_line; }

    // Appends at the tail and returns the number of children; a null child is not added (0).
    int AddChild(std::unique_ptr<CFabricElement> child);
    CFabricElement* GetFirstChild(Position& position) const;
    CFabricElement* GetNextChild(Position& position) const;
    int GetChildCount() const { return static_cast<int>(m_children.size()); }
    void DeleteChildren();

    // The element with its descendants, every line ending in CR LF. The text stays valid until
    // the next call.
    virtual const std::string& ToXml() = 0;

    // The row this element writes under a parent row of `parentTable` whose key is `parentId`,
    // or null when it writes none there.
    virtual const CSqlStatement* SqlText(int64_t parentId, RowTable parentTable);
    // The table of this element's own row.
    virtual RowTable GetRowTable() const { return RowTable::None; }

    // Writes this element's row and then its children's, depth first, each child under this
    // row's key. False as soon as a statement fails: the caller holds the whole call in one
    // transaction and rolls it back, so no row is left pointing at a parent that is not there.
    bool WriteToMySQL(CMySQLDatabase& database, int64_t parentId,
                      RowTable parentTable = RowTable::None);

    // Prefix of the lines a metric writes.
    void Indent(int count);

protected:
    std::string ChildrenXml();
    // The container form: the start text closed by " />" without children, or by ">" with the
    // children and the end tag after them.
    const std::string& WriteContainer(std::string start, const char* endTag);
    // The form that always has its start tag and end tag.
    const std::string& WriteEnclosing(std::string start, const char* endTag);

    std::string m_indent;
    std::string m_xml;
    CSqlStatement m_sql;

private:
    std::vector<std::unique_ptr<CFabricElement>> m_children;
    int m_line = 0;
};
