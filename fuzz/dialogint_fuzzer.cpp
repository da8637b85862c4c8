// The dialogs' integer fields against a reading of the rule written apart:
// blanks (space, tab) around, an optional sign, ASCII digits and nothing
// else; beyond 32 bits the nearest limit.

#include "fuzzinput.h"

#include "platform/window/dataexchange.h"

#include <climits>
#include <cstring>
#include <optional>
#include <vector>

namespace {

std::optional<int> Reference(const QString& text)
{
    qsizetype begin = 0, end = text.size();
    auto blank = [&](qsizetype i) { return text[i] == u' ' || text[i] == u'\t'; };
    while (begin < end && blank(begin))
        ++begin;
    while (end > begin && blank(end - 1))
        --end;
    bool negative = false;
    if (begin < end && (text[begin] == u'-' || text[begin] == u'+'))
        negative = text[begin++] == u'-';
    if (begin == end)
        return std::nullopt;
    // Saturating as it goes: any magnitude past 2^31 gives the same limit.
    __int128 magnitude = 0;
    for (qsizetype i = begin; i < end; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - u'0');
        if (magnitude > (__int128(1) << 40))
            magnitude = __int128(1) << 40;
    }
    const __int128 value = negative ? -magnitude : magnitude;
    return int(value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Odd inputs are read as UTF-16, so that any character reaches the field
    // (digits of other scripts, which must not count); even ones as UTF-8.
    QString text;
    if (size % 2 == 1) {
        std::vector<char16_t> units((size - 1) / 2);
        if (!units.empty())
            std::memcpy(units.data(), data + 1, units.size() * 2);
        text = QString::fromUtf16(units.data(), qsizetype(units.size()));
    } else
        text = QString::fromUtf8(fuzz::Bytes(data, size));
    int value = 12345;
    const bool ok = AfxTextToInt(text, value);
    const std::optional<int> expected = Reference(text);
    if (ok != expected.has_value() || (ok && value != *expected))
        std::abort();
    return 0;
}
