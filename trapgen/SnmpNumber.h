#pragma once

#include "trapgen/SnmpValue.h"

// A 32-bit signed number in minimal two's complement: INTEGER, Counter, Gauge and TimeTicks
// all take this rule, so values of 2^31 and more cannot be given.
class CSnmpNumber : public CSnmpValue {
public:
    int32_t GetValue() const { return m_value; }
    void SetValue(int32_t value);

protected:
    CSnmpNumber(uint8_t tag, const char* typeName, int32_t value) : CSnmpValue(tag, typeName) {
        SetValue(value);
    }

private:
    std::string MakeText() const override;

    int32_t m_value = 0;
};

class CSnmpInteger : public CSnmpNumber {
public:
    explicit CSnmpInteger(int32_t value) : CSnmpNumber(kBerInteger, "Integer", value) {}
};

class CSnmpCounter : public CSnmpNumber {
public:
    explicit CSnmpCounter(int32_t value) : CSnmpNumber(kBerCounter, "Counter", value) {}
};

class CSnmpGauge : public CSnmpNumber {
public:
    explicit CSnmpGauge(int32_t value) : CSnmpNumber(kBerGauge, "Gauge", value) {}
};

class CSnmpTimeTick : public CSnmpNumber {
public:
    explicit CSnmpTimeTick(int32_t value) : CSnmpNumber(kBerTimeTicks, "TimeTick", value) {}
};
