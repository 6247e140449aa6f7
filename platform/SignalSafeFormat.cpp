#include "platform/SignalSafeFormat.h"

#include <cstdint>

namespace {

// The caller's buffer, filled up to one place short of its end (kept for the terminator).
class Output {
public:
    Output(char* out, std::size_t size) : m_out(out), m_size(size) {}

    void Put(char c) {
        if (m_length + 1 < m_size)
            m_out[m_length++] = c;
    }
    void Put(const char* text, std::size_t length) {
        for (std::size_t i = 0; i < length; ++i)
            Put(text[i]);
    }
    void Repeat(char c, int count) {
        for (int i = 0; i < count; ++i)
            Put(c);
    }
    std::size_t Finish() {
        if (m_size > 0)
            m_out[m_length] = '\0';
        return m_length;
    }

private:
    char* m_out;
    std::size_t m_size;
    std::size_t m_length = 0;
};

enum class Length { Int, Char, Short, Long, LongLong, Size, Max, PtrDiff };

struct Spec {
    bool left = false;
    bool zero = false;
    int width = 0;
    int precision = -1; // none
    Length length = Length::Int;
    char conversion = '\0';
};

int ReadNumber(const char*& at) {
    int value = 0;
    while (*at >= '0' && *at <= '9') {
        if (value < 100000)
            value = value * 10 + (*at - '0');
        ++at;
    }
    return value;
}

// Reads flags, width, precision and length after the '%'; `at` ends on the conversion letter.
Spec ReadSpec(const char*& at, va_list& args) {
    Spec spec;
    for (;; ++at) {
        if (*at == '-')
            spec.left = true;
        else if (*at == '0')
            spec.zero = true;
        else
            break;
    }
    if (*at == '*') {
        spec.width = va_arg(args, int);
        if (spec.width < 0) {
            spec.left = true;
            spec.width = -spec.width;
        }
        ++at;
    } else {
        spec.width = ReadNumber(at);
    }
    if (*at == '.') {
        ++at;
        if (*at == '*') {
            spec.precision = va_arg(args, int);
            ++at;
        } else {
            spec.precision = ReadNumber(at);
        }
    }
    switch (*at) {
    case 'h':
        ++at;
        spec.length = *at == 'h' ? (++at, Length::Char) : Length::Short;
        break;
    case 'l':
        ++at;
        spec.length = *at == 'l' ? (++at, Length::LongLong) : Length::Long;
        break;
    case 'z':
        ++at;
        spec.length = Length::Size;
        break;
    case 'j':
        ++at;
        spec.length = Length::Max;
        break;
    case 't':
        ++at;
        spec.length = Length::PtrDiff;
        break;
    default:
        break;
    }
    spec.conversion = *at;
    return spec;
}

std::intmax_t SignedArgument(Length length, va_list& args) {
    switch (length) {
    case Length::Char:
        return static_cast<signed char>(va_arg(args, int));
    case Length::Short:
        return static_cast<short>(va_arg(args, int));
    case Length::Long:
        return va_arg(args, long);
    case Length::LongLong:
        return va_arg(args, long long);
    case Length::Size:
        return static_cast<std::intmax_t>(va_arg(args, std::size_t));
    case Length::Max:
        return va_arg(args, std::intmax_t);
    case Length::PtrDiff:
        return va_arg(args, std::ptrdiff_t);
    case Length::Int:
        break;
    }
    return va_arg(args, int);
}

std::uintmax_t UnsignedArgument(Length length, va_list& args) {
    switch (length) {
    case Length::Char:
        return static_cast<unsigned char>(va_arg(args, unsigned));
    case Length::Short:
        return static_cast<unsigned short>(va_arg(args, unsigned));
    case Length::Long:
        return va_arg(args, unsigned long);
    case Length::LongLong:
        return va_arg(args, unsigned long long);
    case Length::Size:
        return va_arg(args, std::size_t);
    case Length::Max:
        return va_arg(args, std::uintmax_t);
    case Length::PtrDiff:
        return static_cast<std::uintmax_t>(va_arg(args, std::ptrdiff_t));
    case Length::Int:
        break;
    }
    return va_arg(args, unsigned);
}

void PutNumber(Output& out, const Spec& spec, std::uintmax_t magnitude, bool negative) {
    const char* digitSet = spec.conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    unsigned base = spec.conversion == 'x' || spec.conversion == 'X' ? 16 : 10;
    char digits[sizeof(std::uintmax_t) * 3];
    int count = 0;
    do {
        digits[count++] = digitSet[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);
    // printf prints nothing for a zero with a precision of zero.
    if (spec.precision == 0 && count == 1 && digits[0] == '0')
        count = 0;

    int zeros = spec.precision > count ? spec.precision - count : 0;
    int used = count + zeros + (negative ? 1 : 0);
    int padding = spec.width > used ? spec.width - used : 0;
    // A precision turns the '0' flag off, as in printf.
    if (spec.zero && !spec.left && spec.precision < 0) {
        zeros += padding;
        padding = 0;
    }
    if (!spec.left)
        out.Repeat(' ', padding);
    if (negative)
        out.Put('-');
    out.Repeat('0', zeros);
    while (count > 0)
        out.Put(digits[--count]);
    if (spec.left)
        out.Repeat(' ', padding);
}

void PutText(Output& out, const Spec& spec, const char* text) {
    if (!text)
        text = "(null)";
    std::size_t length = 0;
    while (text[length] != '\0' &&
           (spec.precision < 0 || length < static_cast<std::size_t>(spec.precision)))
        ++length;
    int padding = spec.width > static_cast<int>(length) ? spec.width - static_cast<int>(length) : 0;
    if (!spec.left)
        out.Repeat(' ', padding);
    out.Put(text, length);
    if (spec.left)
        out.Repeat(' ', padding);
}

} // namespace

std::size_t SignalSafeFormatV(char* out, std::size_t size, const char* format, va_list args) {
    Output output(out, size);
    va_list rest;
    va_copy(rest, args);
    for (const char* at = format; *at != '\0'; ++at) {
        if (*at != '%') {
            output.Put(*at);
            continue;
        }
        const char* start = at++;
        Spec spec = ReadSpec(at, rest);
        switch (spec.conversion) {
        case '%':
            output.Put('%');
            break;
        case 's':
            PutText(output, spec, va_arg(rest, const char*));
            break;
        case 'c': {
            char text[2] = {static_cast<char>(va_arg(rest, int)), '\0'};
            Spec one = spec;
            one.precision = 1;
            PutText(output, one, text);
            break;
        }
        case 'd':
        case 'i': {
            std::intmax_t value = SignedArgument(spec.length, rest);
            // The magnitude of the most negative value does not fit its own type.
            std::uintmax_t magnitude = value < 0
                                           ? std::uintmax_t{0} - static_cast<std::uintmax_t>(value)
                                           : static_cast<std::uintmax_t>(value);
            PutNumber(output, spec, magnitude, value < 0);
            break;
        }
        case 'u':
        case 'x':
        case 'X':
            PutNumber(output, spec, UnsignedArgument(spec.length, rest), false);
            break;
        default:
            // Not ours to format: copy the directive as written, up to where it ended.
            output.Put(start, static_cast<std::size_t>(at - start) + (*at != '\0' ? 1 : 0));
            if (*at == '\0')
                --at;
            break;
        }
    }
    va_end(rest);
    return output.Finish();
}

std::size_t SignalSafeFormat(char* out, std::size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::size_t length = SignalSafeFormatV(out, size, format, args);
    va_end(args);
    return length;
}
