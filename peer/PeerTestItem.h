#pragma once

#include "peer/Datamap.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class CMarkup;

// One item of a peer test's definition: an XML element with named attributes (each with a
// label a user interface lists it by) and child items. Items copy themselves, write their own
// XML text and read their values back from it. This text is the definition's own: the orders
// and results that peers exchange are peerxml's `testplan`, `netlat` and `testresult`
// elements, which say "packets" where an item says "packetstosend".
//
// An item owns its children; one thread uses a tree at a time.
class CPeerTestItem : public CDatamap {
public:
    using ChildPosition = size_t;

    explicit CPeerTestItem(const char* name = nullptr, const char* id = nullptr);
    CPeerTestItem(const CPeerTestItem& other);
    CPeerTestItem& operator=(const CPeerTestItem& other);
    ~CPeerTestItem() override = default;

    void SetName(const char* name) { m_name = name ? name : ""; }
    void SetId(const char* id) { m_id = id ? id : ""; }
    const std::string& GetName() const { return m_name; }
    const std::string& GetId() const { return m_id; }

    // The list takes the child over.
    void AddChild(std::unique_ptr<CPeerTestItem> child);
    // Appends a plain item copied from `item`.
    void AddChildCopy(const CPeerTestItem& item);
    // Takes the child out of the list when it is one; the item is deleted either way (the
    // caller hands it over).
    void RemoveChild(CPeerTestItem* item);
    size_t GetChildCount() const { return m_children.size(); }
    CPeerTestItem* GetFirstChild(ChildPosition& position) const;
    CPeerTestItem* GetNextChild(ChildPosition& position) const;

    virtual void Copy(const CPeerTestItem& item) { CopyFrom(item); }
    // Takes the other's name (not its id), appends plain copies of its children and sets its
    // attributes over this item's own: what this item had is kept or updated, never dropped.
    virtual void CopyFrom(const CPeerTestItem& other);
    // The element as text at `indent`, CR LF line ends; true when the text is not empty.
    virtual bool ToXml(std::string& out, const std::string& indent) const;
    // Reads the values of the attributes the item already has (and its children) from the
    // first element of `text`; text that is not well formed changes nothing. Returns 0.
    virtual int FromXml(const std::string& text);
    virtual void SetDefaults() {}
    // The item made for a child element while reading: a plain, empty one.
    virtual std::unique_ptr<CPeerTestItem> CreateChild(const CMarkup& reader);

    // The four endpoint attributes, each with an empty value.
    void SetEndpointDefaults();
    // A `CNetLatTest` for a "netlat" element, else what CreateChild makes.
    std::unique_ptr<CPeerTestItem> CreateTestItem(const CMarkup& reader);
    // Reads the element the reader is on into this item.
    bool ReadElement(CMarkup& reader);

private:
    std::string m_name;
    std::string m_id;
    std::vector<std::unique_ptr<CPeerTestItem>> m_children;
};
