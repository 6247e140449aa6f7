#include "tests/kit/LoopbackReceiver.h"
#include "tests/trapgen/HexBytes.h"
#include "tests/trapgen/SignalcastLibrary.h"
#include "trapgen/VexSignalcast.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

using testkit::HexBytes;
using testkit::HexText;
using testkit::LoopbackReceiver;
using testkit::SignalcastLibrary;

namespace {

bool Contains(const std::vector<uint8_t>& bytes, const char* hex) {
    auto wanted = HexBytes(hex);
    return std::search(bytes.begin(), bytes.end(), wanted.begin(), wanted.end()) != bytes.end();
}

class SignalcastTest : public ::testing::Test {
protected:
    // An object aimed at the receiver with the settings of the worked examples.
    ComPtr<IVexSignalcast> ExampleObject() {
        auto object = m_library.CreateExample(m_receiver.Port());
        if (object) {
            EXPECT_EQ(object->AddStringVarbind("1.3.6.1.4.1.32473.1", "probe"), S_OK);
        }
        return object;
    }

    SignalcastLibrary m_library;
    LoopbackReceiver m_receiver;
};

} // namespace

TEST_F(SignalcastTest, RegistrationRecordsTheLibrarysAbsolutePath) {
    auto path = m_library.Registry().Find(CLSID_VexSignalcast);
    ASSERT_TRUE(path.has_value());
    EXPECT_TRUE(path->is_absolute());
    EXPECT_EQ(*path, std::filesystem::canonical(SIGNALCAST_LIBRARY));
}

TEST_F(SignalcastTest, SendsTheWorkedExamplesByteForByte) {
    auto object = ExampleObject();
    ASSERT_TRUE(object);
    ASSERT_EQ(object->SendV1Trap(), S_OK) << object->ErrorText();
    auto v1 = m_receiver.Receive();
    ASSERT_TRUE(v1.has_value());
    EXPECT_EQ(HexText(*v1),
              "30 3D 02 01 00 04 06 70 75 62 6C 69 63 A4 30 06 08 2B 06 01 04 01 81 FD 59 40 04 "
              "C0 00 02 0A 02 01 06 02 01 01 43 02 30 39 30 14 30 12 06 09 2B 06 01 04 01 81 FD "
              "59 01 04 05 70 72 6F 62 65");

    auto fresh = ExampleObject();
    ASSERT_TRUE(fresh);
    ASSERT_EQ(fresh->SendV2cTrap(), S_OK) << fresh->ErrorText();
    auto v2c = m_receiver.Receive();
    ASSERT_TRUE(v2c.has_value());
    EXPECT_EQ(HexText(*v2c),
              "30 56 02 01 01 04 06 70 75 62 6C 69 63 A7 49 02 01 01 02 01 00 02 01 00 30 3E 30 "
              "0E 06 08 2B 06 01 02 01 01 03 00 43 02 30 39 30 18 06 0A 2B 06 01 06 03 01 01 04 "
              "01 00 06 0A 2B 06 01 04 01 81 FD 59 00 01 30 12 06 09 2B 06 01 04 01 81 FD 59 01 "
              "04 05 70 72 6F 62 65");
}

TEST_F(SignalcastTest, RepeatedSendsCarryTheSameTrap) {
    auto object = ExampleObject();
    ASSERT_TRUE(object);
    ASSERT_EQ(object->SendV2cTrap(), S_OK);
    ASSERT_EQ(object->SendV2cTrap(), S_OK);
    auto first = m_receiver.Receive();
    auto second = m_receiver.Receive();
    ASSERT_TRUE(first && second);
    // Each v2c trap has its own single sysUpTime.0 / snmpTrapOID.0 pair.
    EXPECT_EQ(*first, *second);

    ASSERT_EQ(object->SendV1Trap(), S_OK);
    ASSERT_EQ(object->SendV1Trap(), S_OK);
    auto v1a = m_receiver.Receive();
    auto v1b = m_receiver.Receive();
    ASSERT_TRUE(v1a && v1b);
    EXPECT_EQ(*v1a, *v1b);
    EXPECT_EQ(v1a->size(), 63u) << "no leftover v2c bindings in a v1 trap";
}

TEST_F(SignalcastTest, DefaultsMakeAnEnterpriseSpecificV1Trap) {
    auto object = m_library.Create();
    ASSERT_TRUE(object);
    ASSERT_EQ(object->put_DestinationIP("127.0.0.1"), S_OK);
    ASSERT_EQ(object->put_DestinationPort(m_receiver.Port()), S_OK);
    ASSERT_EQ(object->SendV1Trap(), S_OK) << object->ErrorText();
    auto trap = m_receiver.Receive();
    ASSERT_TRUE(trap.has_value());
    // Version 0, community "public", the default enterprise, generic 6, specific 1, and an
    // empty varbind list at the end.
    EXPECT_TRUE(Contains(*trap, "02 01 00 04 06 70 75 62 6C 69 63 A4"));
    EXPECT_TRUE(Contains(*trap, "06 08 2B 06 01 04 01 81 FD 59 40 04"));
    EXPECT_TRUE(Contains(*trap, "02 01 06 02 01 01 43"));
    EXPECT_EQ(HexText({trap->end() - 2, trap->end()}), "30 00");
}

TEST_F(SignalcastTest, TrapsGoOnlyToAUsableDestination) {
    struct Case {
        const char* destination;
        int32_t port;
    };
    const Case cases[] = {
        {"", 162},
        {nullptr, 162},
        {"255.255.255.255", 162},
        {"0.0.0.0", 162},
        // A group reaches every member: refused before any socket is made.
        {"224.0.0.1", 162},
        {"239.255.255.250", 162},
        {"127.0.0.1", 0},
        {"127.0.0.1", 65698},
        {"127.0.0.1", -1},
        {"no-such-host.invalid", 162},
    };
    for (const Case& c : cases) {
        auto object = m_library.Create();
        ASSERT_TRUE(object);
        ASSERT_EQ(object->put_DestinationIP(c.destination), S_OK);
        ASSERT_EQ(object->put_DestinationPort(c.port), S_OK);
        EXPECT_EQ(object->SendV1Trap(), E_FAIL) << (c.destination ? c.destination : "null");
        EXPECT_STRNE(object->ErrorText(), "");
        EXPECT_EQ(object->SendV2cTrap(), E_FAIL);
    }
    auto broadcast = m_library.Create();
    ASSERT_TRUE(broadcast);
    broadcast->put_DestinationIP("255.255.255.255");
    broadcast->SendV1Trap();
    EXPECT_NE(std::string(broadcast->ErrorText()).find("255.255.255.255"), std::string::npos);
    EXPECT_FALSE(m_receiver.Receive(std::chrono::milliseconds(100)).has_value());
}

TEST_F(SignalcastTest, AHostNameIsResolved) {
    auto object = m_library.Create();
    ASSERT_TRUE(object);
    object->put_DestinationIP("localhost");
    object->put_DestinationPort(m_receiver.Port());
    ASSERT_EQ(object->SendV1Trap(), S_OK) << object->ErrorText();
    EXPECT_TRUE(m_receiver.Receive().has_value());
}

TEST_F(SignalcastTest, MalformedArgumentsAreRefusedAndLeaveNoTrace) {
    auto object = ExampleObject();
    ASSERT_TRUE(object);
    struct Case {
        const char* what;
        HRESULT (*call)(IVexSignalcast&);
    };
    const Case cases[] = {
        {"one-arc name", [](IVexSignalcast& o) { return o.AddStringVarbind("1", "x"); }},
        {"empty name", [](IVexSignalcast& o) { return o.AddIntegerVarbind("", 1); }},
        {"null name", [](IVexSignalcast& o) { return o.AddCounterVarbind(nullptr, 1); }},
        {"negative arc", [](IVexSignalcast& o) { return o.AddGaugeVarbind("1.3.-1", 1); }},
        {"arc beyond 2^32-1",
         [](IVexSignalcast& o) { return o.AddTimetickVarbind("1.3.4294967296", 1); }},
        {"short address",
         [](IVexSignalcast& o) { return o.AddIpAddressVarbind("1.3.6", "10.1.1"); }},
        {"oid value", [](IVexSignalcast& o) { return o.AddOidVarbind("1.3.6", "7"); }},
        {"long string",
         [](IVexSignalcast& o) {
             return o.AddStringVarbind("1.3.6", std::string(65536, 's').c_str());
         }},
        {"senders oid", [](IVexSignalcast& o) { return o.put_SendersOID(""); }},
        {"senders ip", [](IVexSignalcast& o) { return o.put_SendersIP("192.0.2"); }},
        {"community",
         [](IVexSignalcast& o) { return o.put_Community(std::string(70000, 'c').c_str()); }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(*object), E_INVALIDARG) << c.what;
        EXPECT_STRNE(object->ErrorText(), "") << c.what;
    }
    // Nothing of the above reached the trap: it is still the worked example.
    ASSERT_EQ(object->SendV1Trap(), S_OK);
    EXPECT_STREQ(object->ErrorText(), "");
    auto trap = m_receiver.Receive();
    ASSERT_TRUE(trap.has_value());
    EXPECT_EQ(trap->size(), 63u);
}

TEST_F(SignalcastTest, EmptyTextsAreEmptyValues) {
    auto object = ExampleObject();
    ASSERT_TRUE(object);
    ASSERT_EQ(object->put_Community(""), S_OK);
    ASSERT_EQ(object->AddStringVarbind("1.3.6.1", ""), S_OK);
    ASSERT_EQ(object->AddStringVarbind("1.3.6.2", nullptr), S_OK);
    ASSERT_EQ(object->AddIpAddressVarbind("1.3.6.3", ""), S_OK);
    ASSERT_EQ(object->AddOctetVarbind("1.3.6.4", "0xABC"), S_OK);
    ASSERT_EQ(object->SendV1Trap(), S_OK);
    auto trap = m_receiver.Receive();
    ASSERT_TRUE(trap.has_value());
    EXPECT_TRUE(Contains(*trap, "02 01 00 04 00 A4"));
    EXPECT_TRUE(Contains(*trap, "30 07 06 03 2B 06 01 04 00 30 07 06 03 2B 06 02 04 00"));
    EXPECT_TRUE(Contains(*trap, "30 0B 06 03 2B 06 03 40 04 00 00 00 00"));
    EXPECT_TRUE(Contains(*trap, "30 09 06 03 2B 06 04 04 02 0A BC"));
}

TEST_F(SignalcastTest, AnswersOnlyItsOwnInterfaces) {
    auto object = m_library.Create();
    ASSERT_TRUE(object);
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(object.As(IID_IUnknown, unknown), S_OK);
    EXPECT_TRUE(unknown);
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(object.As(IID_IClassFactory, factory), E_NOINTERFACE);
    EXPECT_FALSE(factory);
}

TEST_F(SignalcastTest, DefaultTimeStampIsTheProcessAgeInHundredths) {
    int32_t before = ProcessUptimeHundredths();
    auto object = m_library.Create();
    ASSERT_TRUE(object);
    object->put_DestinationIP("127.0.0.1");
    object->put_DestinationPort(m_receiver.Port());
    ASSERT_EQ(object->SendV2cTrap(), S_OK) << object->ErrorText();
    int32_t after = ProcessUptimeHundredths();
    auto trap = m_receiver.Receive();
    ASSERT_TRUE(trap.has_value());
    // sysUpTime.0's value follows its name: 43 len big-endian ticks.
    auto name = HexBytes("06 08 2B 06 01 02 01 01 03 00 43");
    auto at = std::search(trap->begin(), trap->end(), name.begin(), name.end());
    ASSERT_NE(at, trap->end());
    at += static_cast<long>(name.size());
    size_t length = *at++;
    ASSERT_LE(length, 4u);
    int64_t ticks = 0;
    for (size_t i = 0; i < length; ++i)
        ticks = (ticks << 8) | *at++;
    EXPECT_LE(before, ticks);
    EXPECT_LE(ticks, after);
}
