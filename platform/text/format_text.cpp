// The layer's one formatting engine, with the Windows conventions that the programs' formats follow:
// "%lu", "%ld", "%u", "%d", "%lx" are 32-bit (long is 32-bit on Windows), "%I64u", "%I64d" and "%llu"
// 64-bit, precision gives the least number of digits ("%.5lu" pads with zeros). The arguments are read
// with the widths Windows callers pass; the C library's printf never sees these formats.
#include <cstdint>
#include <cstring>

#include "layer/text/text.h"

namespace {

// wsprintfA's buffer holds at most this many bytes, the zero included.
const size_t WSPRINTF_LIMIT = 1024;
// Widths and precisions beyond this are taken as this; no text of the programs comes near it.
const int MAX_FIELD = 65536;

struct FormatOutput {
    char* buffer;
    size_t size;    // bytes available, the zero included
    size_t length;  // bytes produced so far, also those that did not fit
};

void Put(FormatOutput* out, char c)
{
    if (out->length + 1 < out->size)
        out->buffer[out->length] = c;
    out->length++;
}

void PutRepeated(FormatOutput* out, char c, int count)
{
    for (int i = 0; i < count; ++i)
        Put(out, c);
}

void PutText(FormatOutput* out, const char* text, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        Put(out, text[i]);
}

enum class ArgumentSize : uint8_t { Char, Short, Int32, Int64, Size };

struct FieldFormat {
    uint8_t leftAlign = 0;
    uint8_t zeroPad = 0;
    uint8_t plusSign = 0;
    uint8_t spaceSign = 0;
    uint8_t alternate = 0;
    int width = 0;
    int precision = -1;  // -1: none given
    ArgumentSize size = ArgumentSize::Int32;
};

int ReadNumber(const char** cursor)
{
    int value = 0;
    while (**cursor >= '0' && **cursor <= '9') {
        if (value < MAX_FIELD)
            value = value * 10 + (**cursor - '0');
        ++*cursor;
    }
    return value < MAX_FIELD ? value : MAX_FIELD;
}

int Clamp(int value)
{
    return value < MAX_FIELD ? value : MAX_FIELD;
}

// Pads text (already cut to its length) to the field's width with spaces.
void PutField(FormatOutput* out, const FieldFormat* field, const char* text, size_t length)
{
    int padding = field->width > static_cast<int>(length) ? field->width - static_cast<int>(length) : 0;
    if (field->leftAlign == 0)
        PutRepeated(out, ' ', padding);
    PutText(out, text, length);
    if (field->leftAlign == 1)
        PutRepeated(out, ' ', padding);
}

void PutNumber(FormatOutput* out, const FieldFormat* field, uint64_t magnitude, uint8_t negative, uint8_t isSigned,
               unsigned base, uint8_t upper)
{
    const char* digitSet = upper == 1 ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[32];
    int digitCount = 0;
    for (uint64_t rest = magnitude; rest != 0; rest /= base)
        digits[digitCount++] = digitSet[rest % base];
    int precision = field->precision < 0 ? 1 : field->precision;
    int zeros = precision > digitCount ? precision - digitCount : 0;

    char prefix[2];
    int prefixLength = 0;
    if (isSigned == 1) {
        if (negative == 1)
            prefix[prefixLength++] = '-';
        else if (field->plusSign == 1)
            prefix[prefixLength++] = '+';
        else if (field->spaceSign == 1)
            prefix[prefixLength++] = ' ';
    } else if (field->alternate == 1 && magnitude != 0) {
        if (base == 16) {
            prefix[prefixLength++] = '0';
            prefix[prefixLength++] = upper == 1 ? 'X' : 'x';
        } else if (base == 8 && zeros == 0) {
            zeros = 1;
        }
    }

    int length = prefixLength + zeros + digitCount;
    int padding = field->width > length ? field->width - length : 0;
    // Zero padding fills the width only when no precision was given, as in C.
    if (field->leftAlign == 0 && field->zeroPad == 1 && field->precision < 0) {
        zeros += padding;
        padding = 0;
    }
    if (field->leftAlign == 0)
        PutRepeated(out, ' ', padding);
    PutText(out, prefix, static_cast<size_t>(prefixLength));
    PutRepeated(out, '0', zeros);
    while (digitCount > 0)
        Put(out, digits[--digitCount]);
    if (field->leftAlign == 1)
        PutRepeated(out, ' ', padding);
}

int64_t ReadSigned(va_list* args, ArgumentSize size)
{
    switch (size) {
    case ArgumentSize::Char:
        return static_cast<signed char>(va_arg(*args, int));
    case ArgumentSize::Short:
        return static_cast<short>(va_arg(*args, int));
    case ArgumentSize::Int64:
        return va_arg(*args, long long);
    case ArgumentSize::Size:
        return va_arg(*args, ptrdiff_t);
    case ArgumentSize::Int32:
    default:
        return va_arg(*args, int);
    }
}

uint64_t ReadUnsigned(va_list* args, ArgumentSize size)
{
    switch (size) {
    case ArgumentSize::Char:
        return static_cast<unsigned char>(va_arg(*args, unsigned int));
    case ArgumentSize::Short:
        return static_cast<unsigned short>(va_arg(*args, unsigned int));
    case ArgumentSize::Int64:
        return va_arg(*args, unsigned long long);
    case ArgumentSize::Size:
        return va_arg(*args, size_t);
    case ArgumentSize::Int32:
    default:
        return va_arg(*args, unsigned int);
    }
}

// Reads the size prefix of a conversion: h, hh, l (32-bit), ll, I64, I32, I, z, t, j.
void ReadSizePrefix(const char** cursor, FieldFormat* field)
{
    const char* c = *cursor;
    if (c[0] == 'h' && c[1] == 'h') {
        field->size = ArgumentSize::Char;
        c += 2;
    } else if (c[0] == 'h') {
        field->size = ArgumentSize::Short;
        c += 1;
    } else if (c[0] == 'l' && c[1] == 'l') {
        field->size = ArgumentSize::Int64;
        c += 2;
    } else if (c[0] == 'l') {
        field->size = ArgumentSize::Int32;
        c += 1;
    } else if (c[0] == 'I' && c[1] == '6' && c[2] == '4') {
        field->size = ArgumentSize::Int64;
        c += 3;
    } else if (c[0] == 'I' && c[1] == '3' && c[2] == '2') {
        field->size = ArgumentSize::Int32;
        c += 3;
    } else if (c[0] == 'I' || c[0] == 'z' || c[0] == 't') {
        field->size = ArgumentSize::Size;
        c += 1;
    } else if (c[0] == 'j') {
        field->size = ArgumentSize::Int64;
        c += 1;
    }
    *cursor = c;
}

void FormatInto(FormatOutput* out, const char* format, va_list* args)
{
    const char* cursor = format;
    while (*cursor != '\0') {
        if (*cursor != '%') {
            Put(out, *cursor++);
            continue;
        }
        const char* specStart = cursor++;
        FieldFormat field;
        for (;; ++cursor) {
            if (*cursor == '-')
                field.leftAlign = 1;
            else if (*cursor == '0')
                field.zeroPad = 1;
            else if (*cursor == '+')
                field.plusSign = 1;
            else if (*cursor == ' ')
                field.spaceSign = 1;
            else if (*cursor == '#')
                field.alternate = 1;
            else
                break;
        }
        if (*cursor == '*') {
            int width = va_arg(*args, int);
            ++cursor;
            if (width < 0) {
                field.leftAlign = 1;
                width = width == INT32_MIN ? MAX_FIELD : -width;
            }
            field.width = Clamp(width);
        } else {
            field.width = ReadNumber(&cursor);
        }
        if (*cursor == '.') {
            ++cursor;
            if (*cursor == '*') {
                int precision = va_arg(*args, int);
                ++cursor;
                field.precision = precision < 0 ? -1 : Clamp(precision);
            } else {
                field.precision = ReadNumber(&cursor);
            }
        }
        ReadSizePrefix(&cursor, &field);

        char conversion = *cursor;
        if (conversion == '\0') {
            // A format that ends inside a conversion keeps its text.
            PutText(out, specStart, static_cast<size_t>(cursor - specStart));
            break;
        }
        ++cursor;
        switch (conversion) {
        case '%':
            Put(out, '%');
            break;
        case 'd':
        case 'i': {
            int64_t value = ReadSigned(args, field.size);
            uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
            PutNumber(out, &field, magnitude, value < 0 ? 1 : 0, 1, 10, 0);
            break;
        }
        case 'u':
            PutNumber(out, &field, ReadUnsigned(args, field.size), 0, 0, 10, 0);
            break;
        case 'x':
            PutNumber(out, &field, ReadUnsigned(args, field.size), 0, 0, 16, 0);
            break;
        case 'X':
            PutNumber(out, &field, ReadUnsigned(args, field.size), 0, 0, 16, 1);
            break;
        case 'o':
            PutNumber(out, &field, ReadUnsigned(args, field.size), 0, 0, 8, 0);
            break;
        case 'p': {
            // As the Windows run-time library shows pointers: all hexadecimal digits, upper case.
            FieldFormat pointerSpec = field;
            pointerSpec.precision = static_cast<int>(2 * sizeof(void*));
            pointerSpec.alternate = 0;
            PutNumber(out, &pointerSpec, reinterpret_cast<uintptr_t>(va_arg(*args, void*)), 0, 0, 16, 1);
            break;
        }
        case 'c': {
            char c = static_cast<char>(va_arg(*args, int));
            PutField(out, &field, &c, 1);
            break;
        }
        case 's': {
            const char* text = va_arg(*args, const char*);
            if (text == nullptr)
                text = "(null)";
            size_t length = field.precision < 0 ? strlen(text) : strnlen(text, static_cast<size_t>(field.precision));
            PutField(out, &field, text, length);
            break;
        }
        default:
            // Unknown conversions are shown as written; nothing is read for them.
            PutText(out, specStart, static_cast<size_t>(cursor - specStart));
            break;
        }
    }
}

}  // namespace

int LayerFormatV(char* buffer, size_t size, const char* format, va_list args)
{
    if (buffer == nullptr || size == 0 || format == nullptr)
        return -1;
    FormatOutput out = {buffer, size, 0};
    va_list copy;
    va_copy(copy, args);
    FormatInto(&out, format, &copy);
    va_end(copy);
    buffer[out.length < size ? out.length : size - 1] = '\0';
    // As the Windows run-time library's _vsnprintf: -1 when the text had to be cut.
    return out.length < size ? static_cast<int>(out.length) : -1;
}

int wvsprintfA(LPSTR buffer, LPCSTR format, va_list args)
{
    if (buffer == nullptr || format == nullptr)
        return 0;
    FormatOutput out = {buffer, WSPRINTF_LIMIT, 0};
    va_list copy;
    va_copy(copy, args);
    FormatInto(&out, format, &copy);
    va_end(copy);
    size_t stored = out.length < WSPRINTF_LIMIT ? out.length : WSPRINTF_LIMIT - 1;
    buffer[stored] = '\0';
    return static_cast<int>(stored);
}

int WINAPIV wsprintfA(LPSTR buffer, LPCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    int stored = wvsprintfA(buffer, format, args);
    va_end(args);
    return stored;
}
