#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// The XML parser the documents and settings files are read with: a loaded text, a current
// position and a level to search. Finding walks the elements of the current level in order;
// entering an element makes its children the level; leaving makes its parent current again.
//
// Texts are taken as bytes: a declared encoding is not applied, so what a writer put into an
// attribute comes back byte for byte. No document type is read and no entity but the five
// predefined ones (and character references) is expanded, so a text can never make the parser
// load a file or grow without bound. Texts above kMaxDocumentSize are refused as not well formed.
//
// One object belongs to one thread.
class CMarkup {
public:
    static constexpr size_t kMaxDocumentSize = 4 * 1024 * 1024;

    CMarkup();
    virtual ~CMarkup();
    CMarkup(const CMarkup&) = delete;
    CMarkup& operator=(const CMarkup&) = delete;

    // Loads and parses the text; false when it is not well formed (no root element, a syntax
    // error, or too large). The level is then the document's top.
    virtual bool SetDoc(std::string_view text);
    bool IsWellFormed() const { return m_wellFormed; }

    // Moves to the next element of the current level (the first after SetDoc, IntoElem or
    // ResetMainPos); with a name, to the next one of that name. False when there is none.
    bool FindElem(std::string_view name = {});
    // Makes the current element's children the level; false when there is no current element.
    bool IntoElem();
    // Makes the parent of the level current again; false at the top.
    bool OutOfElem();
    // Back to before the first element of the current level.
    void ResetMainPos();

    std::string GetTagName() const;
    // The attribute's value with entities decoded; empty when absent.
    virtual std::string GetAttrib(std::string_view name) const;
    // Line (from 1) on which the current element starts; 0 without one.
    int GetLineNumber() const;
    // Lines in the loaded text.
    int GetDocLineCount() const { return m_lineCount; }
    // How deep the level is: 0 at the document's top.
    int GetLevel() const { return m_level; }

private:
    struct Tree;

    std::unique_ptr<Tree> m_tree;
    bool m_wellFormed = false;
    int m_lineCount = 0;
    int m_level = 0;
};
