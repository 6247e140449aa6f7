#pragma once

#include <string>

namespace asn1 {

class Value;

// Writes a decoded value in ASN.1 value notation, two blanks of indentation per level:
//
//   value RasMessage ::= registrationRequest : {
//     requestSeqNum 2,
//     protocolIdentifier { 0 0 8 2250 0 4 },
//     ...
//   }
//
// OCTET STRINGs print as 'C0A80101'H; those marked as IPv4 addresses go to the hook instead,
// when one is given, which appends its own text to the same output.
class ValuePrinter {
public:
    using IPv4Hook = void (*)(void* context, const char* hexNotation);

    ValuePrinter(std::string& out, IPv4Hook hook = nullptr, void* context = nullptr)
        : m_out(out), m_hook(hook), m_context(context) {}

    // "value <type name> ::= <value>" and a line end.
    void PrintPdu(const Value& value);
    void PrintValue(const Value& value, int indent);

private:
    void Indent(int level);
    void PrintHexString(const unsigned char* data, size_t size);

    std::string& m_out;
    IPv4Hook m_hook;
    void* m_context;
};

} // namespace asn1
