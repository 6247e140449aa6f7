#include "platform/asn1/ValuePrinter.h"

#include "platform/StrFormat.h"
#include "platform/asn1/ObjectIdentifier.h"
#include "platform/asn1/Value.h"

namespace asn1 {

namespace {

void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (unsigned char c : text) {
        if (c == '"')
            out += "\"\"";
        else if (c < 0x20 || c == 0x7F)
            out += '.';
        else
            out += static_cast<char>(c);
    }
    out += '"';
}

void AppendUtf8(std::string& out, char16_t c) {
    if (c < 0x20 || c == 0x7F) {
        out += '.';
    } else if (c == '"') {
        out += "\"\"";
    } else if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c >= 0xD800 && c <= 0xDFFF) {
        out += '?'; // half of a pair, not a character of its own
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

void ValuePrinter::Indent(int level) {
    m_out.append(static_cast<size_t>(level) * 2, ' ');
}

void ValuePrinter::PrintHexString(const unsigned char* data, size_t size) {
    static const char kDigits[] = "0123456789ABCDEF";
    m_out += '\'';
    for (size_t i = 0; i < size; ++i) {
        m_out += kDigits[data[i] >> 4];
        m_out += kDigits[data[i] & 0x0F];
    }
    m_out += "'H";
}

void ValuePrinter::PrintPdu(const Value& value) {
    const TypeDesc* desc = FindType(value.Type());
    m_out += "value ";
    m_out += desc && desc->name ? desc->name : "PDU";
    m_out += " ::= ";
    PrintValue(value, 0);
    m_out += '\n';
}

void ValuePrinter::PrintValue(const Value& value, int indent) {
    if (!value.Present()) {
        m_out += "-- absent --";
        return;
    }
    if (value.IsRaw() && value.Kind() != TypeKind::Enumerated) {
        auto bytes = value.Bytes();
        PrintHexString(bytes.data(), bytes.size());
        return;
    }
    const TypeDesc* desc = FindType(value.Type());
    switch (value.Kind()) {
    case TypeKind::Null:
        m_out += "NULL";
        return;
    case TypeKind::Boolean:
        m_out += value.Bool() ? "TRUE" : "FALSE";
        return;
    case TypeKind::Integer:
        StrAppendFormat(m_out, "%lld", static_cast<long long>(value.Int()));
        return;
    case TypeKind::Enumerated: {
        if (!value.IsRaw() && desc) {
            for (uint32_t i = 0; i < uint32_t(desc->rootCount) + desc->extCount; ++i) {
                const ItemDesc* item = FindItem(value.Type(), i);
                if (item && item->value == value.Int()) {
                    m_out += item->name;
                    return;
                }
            }
        }
        m_out += "-- unknown item --";
        return;
    }
    case TypeKind::BitString: {
        m_out += '\'';
        auto bytes = value.Bytes();
        for (uint32_t i = 0; i < value.BitLength(); ++i)
            m_out += ((bytes[i / 8] >> (7 - i % 8)) & 1) ? '1' : '0';
        m_out += "'B";
        return;
    }
    case TypeKind::OctetString: {
        auto bytes = value.Bytes();
        PrintHexString(bytes.data(), bytes.size());
        return;
    }
    case TypeKind::CharString:
    case TypeKind::OctetCharString:
        AppendQuoted(m_out, value.Text());
        return;
    case TypeKind::BmpString:
        m_out += '"';
        for (char16_t c : value.Chars16())
            AppendUtf8(m_out, c);
        m_out += '"';
        return;
    case TypeKind::ObjectId: {
        auto bytes = value.Bytes();
        std::string text;
        if (ObjectIdToText(bytes.data(), bytes.size(), text))
            m_out += text;
        else
            PrintHexString(bytes.data(), bytes.size());
        return;
    }
    case TypeKind::Sequence: {
        bool any = false;
        for (uint32_t i = 0; i < value.ComponentCount(); ++i) {
            const Value& component = value.Component(i);
            if (!component.Present())
                continue;
            const ItemDesc* item = FindItem(value.Type(), i);
            m_out += any ? ",\n" : "{\n";
            any = true;
            Indent(indent + 1);
            m_out += item ? item->name : "?";
            m_out += ' ';
            if (item && (item->flags & kIPv4Address) && m_hook &&
                component.Kind() == TypeKind::OctetString) {
                std::string hex;
                ValuePrinter(hex).PrintValue(component, 0);
                m_hook(m_context, hex.c_str());
            } else {
                PrintValue(component, indent + 1);
            }
        }
        if (!any) {
            m_out += "{ }";
            return;
        }
        m_out += '\n';
        Indent(indent);
        m_out += '}';
        return;
    }
    case TypeKind::SequenceOf: {
        if (value.Count() == 0) {
            m_out += "{ }";
            return;
        }
        m_out += "{\n";
        for (uint32_t i = 0; i < value.Count(); ++i) {
            if (i)
                m_out += ",\n";
            Indent(indent + 1);
            PrintValue(value.Element(i), indent + 1);
        }
        m_out += '\n';
        Indent(indent);
        m_out += '}';
        return;
    }
    case TypeKind::Choice: {
        const ItemDesc* item = FindItem(value.Type(), value.Alternative() - 1);
        const Value& chosen = value.Chosen();
        if (!item) {
            StrAppendFormat(m_out, "-- alternative %u, not known here -- ", value.Alternative());
            PrintValue(chosen, indent);
            return;
        }
        m_out += item->name;
        m_out += " : ";
        PrintValue(chosen, indent);
        return;
    }
    case TypeKind::OpenType: {
        auto bytes = value.Bytes();
        PrintHexString(bytes.data(), bytes.size());
        return;
    }
    }
}

} // namespace asn1
