/*
 * String helpers that work on raw bytes: ASCII-only case folding, 1-based search and extraction,
 * lenient integer parsing that wraps at 32 bits, splitting, replacing, trimming, UTF-8 checking
 * and GBK/UTF-8 conversion through iconv. FindText, TextBetween and StartsWithNoCase all go
 * through the private Find. Case-insensitive matching therefore folds only A to Z and compares
 * every other byte as it is. Positions given back to callers are 1-based, and 0 means not found.
 * Utf8ToGbk checks its input before handing it to iconv.
 */
#include "core/text.hpp"

#include <iconv.h>

#include <cerrno>
#include <cstdio>

namespace qivra {
namespace {

// Only A to Z change. Every other byte, including the bytes of multibyte UTF-8 or GBK characters,
// passes through unchanged.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Returns a 0-based index or npos. The case-sensitive path defers to string_view::find, and the
// other path is a plain scan that folds both sides. Example: text "aBc", needle "bc", from 0: i=0
// fails, i=1 matches both bytes, so it returns 1.
size_t Find(std::string_view text, std::string_view needle, size_t from, bool caseSensitive) {
    if (caseSensitive) return text.find(needle, from);
    if (needle.size() > text.size()) return std::string_view::npos;
    // An empty needle matches at `from` whenever from <= text.size(), just as string_view::find
    // does.
    for (size_t i = from; i + needle.size() <= text.size(); ++i) {
        size_t j = 0;
        while (j < needle.size() && LowerAscii(text[i + j]) == LowerAscii(needle[j])) ++j;
        if (j == needle.size()) return i;
    }
    return std::string_view::npos;
}

// Returns nullopt when iconv cannot open the encoding pair, or when the input holds an invalid or
// truncated sequence. The output starts at twice the input size plus 16 bytes and doubles whenever
// iconv reports it is full.
std::optional<std::string> Convert(const char* to, const char* from, std::string_view in) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out;
    out.resize(in.size() * 2 + 16);
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    bool ok = true;
    while (inLeft > 0) {
        // iconv advances inPtr and outPtr and lowers both counts itself. A successful return with
        // input left over simply loops again.
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1)) continue;
        if (errno == E2BIG) {
            // Resizing may move the storage, so the written length is taken as an offset first and
            // outPtr is rebuilt from it afterwards.
            size_t used = static_cast<size_t>(outPtr - out.data());
            out.resize(out.size() * 2);
            outPtr = out.data() + used;
            outLeft = out.size() - used;
            continue;
        }
        ok = false;  // EILSEQ or EINVAL: an invalid or truncated sequence
        break;
    }
    iconv_close(cd);
    if (!ok) return std::nullopt;
    // Cuts the buffer down to the bytes actually written.
    out.resize(static_cast<size_t>(outPtr - out.data()));
    return out;
}

}  // namespace

// A start below 1 counts as 1. A start more than one past the end gives 0. Example:
// FindText("abcabc", "c", 4, true) searches from index 3, finds index 5 and returns 6.
int FindText(std::string_view text, std::string_view needle, int start, bool caseSensitive) {
    if (start < 1) start = 1;
    // start-1 equal to the size is still allowed. From there only an empty needle can match, and
    // it gives size+1.
    if (static_cast<size_t>(start - 1) > text.size()) return 0;
    size_t p = Find(text, needle, static_cast<size_t>(start - 1), caseSensitive);
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

// Finds the first `left` at or after start, then the first `right` after it, and returns the text
// between them. A missing marker gives empty text, which looks the same as an empty match. "#引号"
// in either marker becomes a double quote. Example: text a="x", left a=#引号, right #引号: a=0,
// from=3, b=4, result "x".
std::string TextBetween(std::string_view text, std::string_view left, std::string_view right, int start,
                        bool caseSensitive) {
    std::string l = ReplaceAll(left, "#引号", "\"");
    std::string r = ReplaceAll(right, "#引号", "\"");
    if (start < 1) start = 1;
    if (static_cast<size_t>(start - 1) > text.size()) return {};
    size_t a = Find(text, l, static_cast<size_t>(start - 1), caseSensitive);
    if (a == std::string_view::npos) return {};
    size_t from = a + l.size();
    size_t b = Find(text, r, from, caseSensitive);
    if (b == std::string_view::npos) return {};
    return std::string(text.substr(from, b - from));
}

// Works like atoi: it skips leading blanks, takes an optional sign, reads digits up to the first
// non-digit and ignores whatever follows; with no digits the result is 0. Overflow wraps modulo
// 2^32, so "4294967297" gives 1 and "2147483648" gives INT32_MIN under C++20's modular conversion.
int32_t IntegerValue(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint32_t value = 0;  // unsigned arithmetic wraps like a 32-bit register, without UB
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    // Negates modulo 2^32, so "-2147483648" gives INT32_MIN with no signed overflow.
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

// Stricter than IntegerValue. It allows only leading spaces (not tabs or newlines), needs at least
// one digit and allows nothing after the digits. It does not check range, so "99999999999" passes
// even though IntegerValue wraps it.
bool IsIntegerText(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++digits;
    return digits > 0 && i == text.size();
}

std::string NumberText(double v) {
    char buf[64];
    // Up to 13 significant digits with trailing zeros dropped, for example 0.1 gives "0.1" and
    // 1e20 gives "1e+20".
    std::snprintf(buf, sizeof buf, "%.13g", v);
    return buf;
}

// Empty text gives no pieces, and an empty separator gives the whole text as one piece. Otherwise
// the text splits at each non-overlapping separator and keeps empty pieces in the middle. Example:
// "a,,b," with "," gives a, (empty), b, (empty), and the last empty piece is dropped.
std::vector<std::string> SplitText(std::string_view text, std::string_view sep) {
    std::vector<std::string> pieces;
    if (text.empty()) return pieces;
    if (sep.empty()) {
        pieces.emplace_back(text);
        return pieces;
    }
    size_t from = 0;
    for (;;) {
        size_t p = text.find(sep, from);
        if (p == std::string_view::npos) {
            pieces.emplace_back(text.substr(from));
            break;
        }
        pieces.emplace_back(text.substr(from, p - from));
        from = p + sep.size();
    }
    // Only one trailing empty piece is removed, so "a,," gives "a" and "". A lone "," gives a
    // single empty piece.
    if (!pieces.empty() && pieces.back().empty()) pieces.pop_back();
    return pieces;
}

// Replaces left to right without overlap, and the replacement text is never searched again:
// ReplaceAll("aaa", "aa", "b") gives "ba". An empty `from` returns the text unchanged, because
// finding it would never advance pos.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    for (;;) {
        size_t p = text.find(from, pos);
        if (p == std::string_view::npos) break;
        out.append(text.substr(pos, p - pos));
        out.append(to);
        pos = p + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

std::string Trim(std::string_view text) {
    // The same four blank bytes that IntegerValue skips.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t a = 0, b = text.size();
    while (a < b && blank(text[a])) ++a;
    while (b > a && blank(text[b - 1])) --b;
    return std::string(text.substr(a, b - a));
}

std::string ToLowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = LowerAscii(c);
    return out;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    // Folds and compares only the first prefix.size() bytes. An empty prefix is always true.
    return text.size() >= prefix.size() && Find(text.substr(0, prefix.size()), prefix, 0, false) == 0;
}

// Accepts 1 to 4 byte sequences. Continuation bytes in lead position and lead bytes 0xF8 and above
// fail at once. Lead bytes 0xC0, 0xC1 and 0xF5 to 0xF7 get through the mask tests but fail the
// range check that follows.
bool IsValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t n;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0) {
            n = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07;
        } else
            return false;
        // The last continuation byte sits at i+n, so it must be inside the string. Example: a
        // 3-byte character ending the text has n=2 and size i+3, and it passes.
        if (i + n >= s.size()) return false;  // truncated sequence
        for (size_t k = 1; k <= n; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Reject overlong forms, surrogates and values past U+10FFFF.
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        // Skips the lead byte and its n continuation bytes.
        i += n + 1;
    }
    return true;
}

// Invalid GBK makes iconv fail, which Convert turns into nullopt.
std::optional<std::string> GbkToUtf8(std::string_view gbk) { return Convert("UTF-8", "GBK", gbk); }
std::optional<std::string> Utf8ToGbk(std::string_view utf8) {
    if (!IsValidUtf8(utf8)) return std::nullopt;
    return Convert("GBK", "UTF-8", utf8);
}

}  // namespace qivra
