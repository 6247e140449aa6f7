#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The pieces every peer document line is made of: " name=\"value\"" attributes in the value
// formats of the documents, and the CR LF line end.
//
// A text value is escaped as every attribute value of the documents is (EscapeXmlAttribute),
// so a name or a Call-ID taken from a packet can neither break a document nor add elements to
// it.
namespace XmlText {

inline constexpr const char* kLineEnd = "\r\n";

void Text(std::string& out, const char* name, std::string_view value);
void Int(std::string& out, const char* name, int64_t value);
void UInt(std::string& out, const char* name, uint32_t value);
// "%0.<decimals>f"; 6 decimals is the "%f" form.
void Real(std::string& out, const char* name, double value, int decimals);
// "y" or "n".
void YesNo(std::string& out, const char* name, bool value);
// "true" or "false".
void TrueFalse(std::string& out, const char* name, bool value);

} // namespace XmlText
