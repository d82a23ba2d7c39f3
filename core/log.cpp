/*
 * Holds the process's one log sink behind a mutex and hands each message to it. It also makes
 * outside text fit for one log line. Log copies the shared_ptr under the lock and writes outside
 * it, so a sink swapped by SetLogSink during a call stays alive until that write ends. LogSafe
 * walks the text one UTF-8 sequence at a time through DecodeUtf8. LogSafeUrl trims a URL before
 * passing it to LogSafe.
 */
#include "core/log.hpp"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

namespace qivra {
namespace {

struct SinkSlot {
    std::mutex mutex;
    std::shared_ptr<LogSink> sink;
};

// Never destroyed: a worker or a static destructor may log while the process ends.
SinkSlot& Slot() {
    static SinkSlot& slot = *new SinkSlot;
    return slot;
}

struct Decoded {
    char32_t code;
    size_t length;
};

// One well-formed UTF-8 sequence at the start of text (no overlong forms, no surrogates,
// nothing past U+10FFFF); nullopt when the first byte does not begin one.
std::optional<Decoded> DecodeUtf8(std::string_view text) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(0);
    if (lead < 0x80) return Decoded{lead, 1};
    size_t length = 0;
    char32_t code = 0;
    char32_t least = 0;
    // least is the smallest code that needs this length: C0 80 decodes to 0, which is below 0x80,
    // so it is refused as overlong.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, least = 0x10000;
    } else {
        return std::nullopt;
    }
    // A sequence cut short by the end of the text is refused, so its lead byte gets escaped on its
    // own.
    if (text.size() < length) return std::nullopt;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    return Decoded{code, length};
}

// Characters that would break the line or make it read in another order than it was written.
bool IsHiddenFormat(char32_t c) {
    return c == 0x200E || c == 0x200F || c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

void AppendHex(std::string& out, const char* prefix, uint32_t value, int digits) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += prefix;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

}  // namespace

void SetLogSink(std::shared_ptr<LogSink> sink) {
    SinkSlot& slot = Slot();
    std::shared_ptr<LogSink> old;
    {
        std::lock_guard lock(slot.mutex);
        old = std::exchange(slot.sink, std::move(sink));
    }
    // Released outside the lock: its destructor may log.
}

void Log(LogLevel level, std::string_view category, std::string_view message) {
    SinkSlot& slot = Slot();
    std::shared_ptr<LogSink> sink;
    {
        std::lock_guard lock(slot.mutex);
        sink = slot.sink;
    }
    if (sink) sink->Write(level, category, message);
}

std::string LogSafe(std::string_view text, size_t maxChars) {
    std::string out;
    out.reserve(std::min(text.size(), maxChars) + 8);
    size_t chars = 0;
    size_t at = 0;
    while (at < text.size()) {
        // Counts characters, with each escaped byte counting as one, not bytes. With maxChars 3,
        // "abcd" gives "abc…", while "abc" ends the loop with no mark.
        if (chars == maxChars) {
            out += "…";
            break;
        }
        ++chars;
        const std::optional<Decoded> d = DecodeUtf8(text.substr(at));
        if (!d) {
            // Only the one bad byte is escaped and the scan resumes at the next, so a broken
            // sequence never swallows the valid text after it.
            AppendHex(out, "\\x", static_cast<uint8_t>(text[at]), 2);
            ++at;
            continue;
        }
        const char32_t c = d->code;
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            AppendHex(out, "\\x", static_cast<uint32_t>(c), 2);
        } else if ((c >= 0x80 && c <= 0x9F) || IsHiddenFormat(c)) {
            AppendHex(out, "\\u", static_cast<uint32_t>(c), 4);
        } else {
            out.append(text.substr(at, d->length));
        }
        at += d->length;
    }
    return out;
}

std::string LogSafeUrl(std::string_view url) {
    std::string_view rest = url;
    std::string shown;
    if (const size_t scheme = rest.find("://"); scheme != std::string_view::npos) {
        shown = std::string(rest.substr(0, scheme + 3));
        rest.remove_prefix(scheme + 3);
        std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
        rest.remove_prefix(authority.size());
        if (const size_t at = authority.rfind('@'); at != std::string_view::npos)
            authority.remove_prefix(at + 1);
        shown += authority;
    }
    // With or without a scheme, the remaining text is kept up to the first ? or #.
    shown += rest.substr(0, rest.find_first_of("?#"));
    return LogSafe(shown);
}

}  // namespace qivra
