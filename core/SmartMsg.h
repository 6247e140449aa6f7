#pragma once

#include "core/Dictionary.h"

#include <string>

// A message template whose "{.KEY.}" placeholders take their values from the message's
// dictionaries (the first that knows a key wins). The text is expanded once and kept until the
// template changes or ClearText is called.
//
// Values are inserted as they are, never expanded again. In the header part of the template
// (everything before its first empty line) a value's carriage returns and line feeds become
// blanks: a value such as a peer's display name must not add header lines to a message. The
// body (after the empty line) takes values unchanged, so a payload keeps its lines.
class CSmartMsg : public CDictionaries {
public:
    CSmartMsg() = default;
    virtual ~CSmartMsg() = default;

    // A different template empties the expanded text; the same one keeps it.
    void SetTemplate(const std::string& text);
    const std::string& GetTemplate() const { return m_template; }
    // Expands first when the expanded text is empty.
    const std::string& GetText();
    // Makes the next GetText expand again (after dictionary values changed).
    void ClearText() { m_text.clear(); }

    // Appends the expansion of the template to the expanded text. A placeholder without its
    // closing ".}" leaves the expanded text empty.
    virtual void Expand();

private:
    std::string m_template;
    std::string m_text;
};
