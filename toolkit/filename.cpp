// SPDX-License-Identifier: MIT
#include "toolkit/filename.h"

#include <cstdint>

namespace tk {

namespace {

// Carries file names between the system's bytes and QString without loss. FileNameFromNative turns
// a stray byte into a lone low surrogate at this base plus the byte, and NativeFileName subtracts
// the base to get it back. DisplayFileName finds the same escapes but replaces them, so its result
// is no longer a name to open.
constexpr char16_t kEscapeBase = 0xDC00;

bool IsEscape(char16_t c)
{
    return c >= 0xDC80 && c <= 0xDCFF;
}

// The length of the valid UTF-8 sequence at `s[i]`, or 0.
int ValidSequence(const QByteArray& s, qsizetype i, char32_t& cp)
{
    const auto b = [&](qsizetype k) { return std::uint8_t(s[k]); };
    const std::uint8_t c = b(i);
    int n = 0;
    // The least value a sequence of this length may encode: C0 80 decodes to 0, below 0x80, so
    // this overlong form is refused.
    char32_t min = 0;
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1F;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0F;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + n > s.size())
        return 0;
    for (int k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Surrogates must fail here: their code units could otherwise be mistaken for escaped bytes.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

} // namespace

QString FileNameFromNative(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const int n = ValidSequence(bytes, i, cp);
        if (n == 0) {
            // Byte 0xFF becomes U+DCFF. Only this byte is consumed, so decoding resumes at the
            // very next one.
            out.append(QChar(char16_t(kEscapeBase + std::uint8_t(bytes[i]))));
            ++i;
            continue;
        }
        out.append(QString::fromUcs4(&cp, 1));
        i += n;
    }
    return out;
}

QByteArray NativeFileName(const QString& name)
{
    QByteArray out;
    out.reserve(name.size());
    qsizetype start = 0; // of the run of ordinary text not yet written
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        // A low surrogate after a high one belongs to a real character: U+10480 is D801 DC80, and
        // its DC80 is no escape.
        const bool pairedLow = i > 0 && QChar::isHighSurrogate(name[i - 1].unicode());
        if (IsEscape(c) && !pairedLow) {
            out.append(name.mid(start, i - start).toUtf8());
            out.append(char(c - kEscapeBase));
            start = i + 1;
        }
    }
    out.append(name.mid(start).toUtf8());
    return out;
}

QString DisplayFileName(const QString& name)
{
    QString out = name;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const bool pairedLow = i > 0 && QChar::isHighSurrogate(name[i - 1].unicode());
        if (IsEscape(out[i].unicode()) && !pairedLow)
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

QString FileNameArgument(const QString& parsed, int argc, char** argv)
{
    // Compares in Qt's decoding, since `parsed` may already have lost the exact bytes; the last
    // match wins, and argv[0] is never tried.
    for (int i = argc - 1; i > 0; --i)
        if (argv[i] && QString::fromLocal8Bit(argv[i]) == parsed)
            return FileNameFromNative(QByteArray(argv[i]));
    return parsed;
}

} // namespace tk
