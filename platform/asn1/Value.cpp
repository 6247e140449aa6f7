#include "platform/asn1/Value.h"

namespace asn1 {

const Value& Value::Absent() {
    static const Value absent{};
    return absent;
}

std::string Value::NarrowText() const {
    if (m_kind == TypeKind::BmpString) {
        std::string text;
        text.reserve(m_count);
        for (char16_t c : Chars16())
            text.push_back(static_cast<char>(c & 0xFF));
        return text;
    }
    return std::string(Text());
}

} // namespace asn1
