// Every H.225.0, RAS and H.245 message of the shared captures decodes, uses exactly its octets,
// and gives the values that tshark's decode of the same packet shows.
#include "platform/StrFormat.h"
#include "platform/asn1/ObjectIdentifier.h"
#include "platform/asn1/Value.h"
#include "platform/asn1/World.h"
#include "tests/platform/asn1/Fixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using asn1::Decoded;
using asn1::ModuleId;
using asn1::TypeKind;
using asn1::Value;
using asn1::World;

// A field of tshark's decode and the ASN.1 component that holds it: the last names of its path
// ("ipAddress/ip"), and a name that must not be among its ancestors (tshark has fields of
// their own for some places).
struct FieldMap {
    const char* tshark;
    const char* component;
    const char* notUnder = nullptr;
};
const FieldMap kH225Fields[] = {
    {"h225.h323_message_body", "h323-message-body"},
    {"h225.requestSeqNum", "requestSeqNum"},
    {"h225.protocolIdentifier", "protocolIdentifier"},
    {"h225.conferenceID", "conferenceID"},
    {"h225.guid", "guid"},
    {"h225.ipV4", "ipAddress/ip", "h245Address"},
    {"h225.ipV4_port", "ipAddress/port", "h245Address"},
    {"h225.h245Ip", "h245Address/ipAddress/ip"},
    {"h225.h245IpPort", "h245Address/ipAddress/port"},
    {"h225.h323_ID", "h323-ID"},
    {"h225.dialledDigits", "dialledDigits"},
    {"h225.callReferenceValue", "callReferenceValue"},
};
const FieldMap kH245Fields[] = {
    {"h245.request", "request"},
    {"h245.response", "response"},
    {"h245.command", "command"},
    {"h245.indication", "indication"},
    {"h245.forwardLogicalChannelNumber", "forwardLogicalChannelNumber"},
    {"h245.sessionID", "sessionID"},
    {"h245.ip4_network", "iPAddress/network"},
    {"h245.tsapIdentifier", "iPAddress/tsapIdentifier"},
    {"h245.dynamicRTPPayloadType", "dynamicRTPPayloadType"},
    {"h245.protocolIdentifier", "protocolIdentifier"},
    {"h245.dataType", "dataType"},
    {"h245.audioData", "audioData"},
    {"h245.multiplexParameters", "multiplexParameters"},
};

std::vector<std::string> Split(const std::string& path) {
    std::vector<std::string> names;
    size_t start = 0;
    for (size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1)
        names.push_back(path.substr(start, slash - start));
    names.push_back(path.substr(start));
    return names;
}

bool Matches(const std::vector<std::string>& ancestry, const FieldMap& field) {
    auto wanted = Split(field.component);
    if (wanted.size() > ancestry.size())
        return false;
    for (size_t i = 0; i < wanted.size(); ++i)
        if (ancestry[ancestry.size() - wanted.size() + i] != wanted[i])
            return false;
    if (field.notUnder)
        for (const std::string& name : ancestry)
            if (name == field.notUnder)
                return false;
    return true;
}

// Values of the components that match `field`, in the order a depth-first walk meets them.
void Collect(const Value& value, const FieldMap& field, std::vector<std::string>& ancestry,
             std::vector<const Value*>& out) {
    auto visit = [&](const char* name, const Value& child) {
        ancestry.push_back(name);
        if (Matches(ancestry, field))
            out.push_back(&child);
        Collect(child, field, ancestry, out);
        ancestry.pop_back();
    };
    switch (value.Kind()) {
    case TypeKind::Sequence:
        for (uint32_t i = 0; i < value.ComponentCount(); ++i)
            if (value.Component(i).Present())
                visit(asn1::FindItem(value.Type(), i)->name, value.Component(i));
        break;
    case TypeKind::Choice:
        if (const asn1::ItemDesc* item = asn1::FindItem(value.Type(), value.Alternative() - 1))
            visit(item->name, value.Chosen());
        break;
    case TypeKind::SequenceOf:
        for (const Value& element : value.Elements())
            Collect(element, field, ancestry, out);
        break;
    default:
        break;
    }
}

std::vector<const Value*> Collect(const Value& root, const FieldMap& field) {
    std::vector<std::string> ancestry;
    std::vector<const Value*> out;
    Collect(root, field, ancestry, out);
    return out;
}

// The component in tshark's -T fields form.
std::string Format(const std::string& field, const Value& value) {
    auto bytes = value.Bytes();
    if (field.ends_with("protocolIdentifier")) {
        std::string text, dotted;
        asn1::ObjectIdToText(bytes.data(), bytes.size(), text);
        for (char c : text.substr(2, text.size() - 4))
            dotted += c == ' ' ? '.' : c;
        return dotted;
    }
    if (field.ends_with("conferenceID") || field.ends_with("guid")) {
        std::string text;
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (i == 4 || i == 6 || i == 8 || i == 10)
                text += '-';
            StrAppendFormat(text, "%02x", bytes[i]);
        }
        return text;
    }
    if (field.ends_with("ipV4") || field.ends_with("network") || field.ends_with("h245Ip")) {
        std::string text;
        for (size_t i = 0; i < bytes.size(); ++i)
            StrAppendFormat(text, i ? ".%u" : "%u", bytes[i]);
        return text;
    }
    switch (value.Kind()) {
    case TypeKind::Choice:
        return std::to_string(value.Alternative() - 1);
    case TypeKind::BmpString:
    case TypeKind::CharString:
        return value.NarrowText();
    default:
        return std::to_string(value.Int());
    }
}

void AddFields(const Value& root, const FieldMap* begin, const FieldMap* end,
               std::map<std::string, std::string>& fields) {
    for (const FieldMap* f = begin; f != end; ++f) {
        for (const Value* v : Collect(root, *f)) {
            std::string& text = fields[f->tshark];
            text += (text.empty() ? "" : "|") + Format(f->tshark, *v);
        }
    }
}

// Messages that tshark cannot decode either: an ExtendedAliasAddress whose extension number
// claims an impossible length. They must fail cleanly.
const char* const kMalformed[] = {"h323:65#1"};

bool IsMalformed(const std::string& id) {
    for (const char* m : kMalformed)
        if (id == m)
            return true;
    return false;
}

struct Worlds {
    Worlds() {
        h225.Init(ModuleId::H225);
        h245.Init(ModuleId::H245);
    }
    World h225;
    World h245;
};

TEST(CaptureDecode, EveryMessageDecodesWithExactlyItsOctets) {
    Worlds worlds;
    auto messages = asn1test::LoadCaptureMessages();
    ASSERT_GT(messages.size(), 80u);
    for (const auto& message : messages) {
        World& world = message.pdu == "h245" ? worlds.h245 : worlds.h225;
        int pdu = message.pdu == "h245" ? 1 : message.pdu == "ras" ? 10 : 8;
        Decoded decoded;
        int result = world.Decode(pdu, message.bytes.data(), message.bytes.size(), decoded);
        if (IsMalformed(message.id)) {
            EXPECT_NE(result, 0) << message.id;
            EXPECT_EQ(world.ErrorMessage().substr(0, 8), "ASN002: ") << world.ErrorMessage();
            EXPECT_FALSE(decoded);
            continue;
        }
        ASSERT_EQ(result, 0) << message.id << ": " << world.ErrorMessage();
        EXPECT_EQ(decoded.Pdu(), pdu);
        EXPECT_EQ(world.BytesRead(), message.bytes.size()) << message.id;
    }
}

TEST(CaptureDecode, ValuesAgreeWithTshark) {
    Worlds worlds;
    auto expected = asn1test::LoadExpectedFields();
    std::map<std::string, std::map<std::string, std::string>> actual;
    for (const auto& message : asn1test::LoadCaptureMessages()) {
        auto& fields = actual[message.frame];
        if (IsMalformed(message.id)) {
            expected.erase(message.frame);
            continue;
        }
        Decoded decoded;
        if (message.pdu == "h245") {
            ASSERT_EQ(worlds.h245.Decode(1, message.bytes.data(), message.bytes.size(), decoded),
                      0);
            std::string& type = fields["h245.pdu_type"];
            type += (type.empty() ? "" : "|") + std::to_string(decoded.Root().Alternative() - 1);
            AddFields(decoded.Root(), std::begin(kH245Fields), std::end(kH245Fields), fields);
            continue;
        }
        int pdu = message.pdu == "ras" ? 10 : 8;
        ASSERT_EQ(worlds.h225.Decode(pdu, message.bytes.data(), message.bytes.size(), decoded), 0);
        if (pdu == 10)
            fields["h225.RasMessage"] = std::to_string(decoded.Root().Alternative() - 1);
        AddFields(decoded.Root(), std::begin(kH225Fields), std::end(kH225Fields), fields);
        // fastStart and tunnelled H.245 are H.245 encodings of their own, which tshark decodes
        // in the same frame.
        for (const char* name : {"fastStart", "parallelH245Control", "h245Control"}) {
            for (const Value* list : Collect(decoded.Root(), FieldMap{"", name}))
                for (const Value& element : list->Elements()) {
                    Decoded inner;
                    int innerPdu = std::string(name) == "fastStart" ? 2 : 1;
                    auto bytes = element.Bytes();
                    ASSERT_EQ(worlds.h245.Decode(innerPdu, bytes.data(), bytes.size(), inner), 0)
                        << message.id << " " << name << ": " << worlds.h245.ErrorMessage();
                    EXPECT_EQ(worlds.h245.BytesRead(), bytes.size());
                    if (innerPdu == 1) {
                        std::string& type = fields["h245.pdu_type"];
                        type += (type.empty() ? "" : "|") +
                                std::to_string(inner.Root().Alternative() - 1);
                    }
                    AddFields(inner.Root(), std::begin(kH245Fields), std::end(kH245Fields), fields);
                }
        }
    }
    size_t compared = 0;
    for (const auto& [frame, fields] : expected) {
        ASSERT_TRUE(actual.count(frame)) << frame;
        for (const auto& [field, value] : fields) {
            EXPECT_EQ(actual[frame][field], value) << frame << " " << field;
            ++compared;
        }
        for (const auto& [field, value] : actual[frame])
            EXPECT_TRUE(fields.count(field))
                << frame << " " << field << " = " << value << " that tshark does not show";
    }
    EXPECT_GT(compared, 300u);
}

} // namespace
