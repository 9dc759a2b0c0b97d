#include "Platform/TextExcerpt.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace TextExcerpt {

namespace {

const QString notePrefix = QStringLiteral("\n\n\u2026 ");
const QString noteSuffix = QStringLiteral(" more bytes not shown.");

// The count of the note that ends a text made by of(), and where the note begins; none when the
// text ends otherwise.
std::optional<std::pair<qsizetype, qint64>> endingNote(QStringView text)
{
    if (!text.endsWith(noteSuffix))
        return std::nullopt;
    const QStringView counted = text.first(text.size() - noteSuffix.size());
    qsizetype digits = counted.size();
    while (digits > 0 && counted[digits - 1] >= u'0' && counted[digits - 1] <= u'9')
        --digits;
    const qsizetype countLength = counted.size() - digits;
    if (countLength == 0 || countLength > 18 || !counted.first(digits).endsWith(notePrefix))
        return std::nullopt;
    return std::pair{digits - notePrefix.size(), counted.sliced(digits).toLongLong()};
}

} // namespace

QString of(QStringView text, qint64 bytesLeftOutAfter)
{
    // An excerpt's own note: what it left out follows what is cut here. So an excerpt read again,
    // or put after a sentence, reads as the excerpt of the whole text would.
    if (const auto note = endingNote(text)) {
        text = text.first(note->first);
        bytesLeftOutAfter += note->second;
    }
    if (bytesLeftOutAfter == 0 && text.size() <= characterLimit)
        return text.toString();
    qsizetype cut = std::min(text.size(), characterLimit);
    if (cut < text.size() && cut > 0 && text[cut - 1].isHighSurrogate())
        --cut;
    const qint64 leftOut = utf8Size(text.sliced(cut)) + bytesLeftOutAfter;
    return text.first(cut).toString() + notePrefix + QString::number(leftOut) + noteSuffix;
}

// Counted without a branch per unit, so that a page of 32 MB is counted in a few milliseconds: a
// unit takes one byte, one more from U+0080 and one more from U+0800, and a surrogate one less,
// since a pair of them is one four-byte character. Only a text that holds a surrogate is counted
// again, a character at a time, for one without its partner is written as U+FFFD.
qsizetype utf8Size(QStringView text)
{
    const char16_t* units = text.utf16();
    qsizetype bytes = text.size();
    qsizetype surrogates = 0;
    // Counted in runs short enough for 16-bit sums, which the compiler packs eight to a register.
    constexpr qsizetype run = 16384;
    for (qsizetype start = 0; start < text.size(); start += run) {
        const qsizetype end = std::min(text.size(), start + run);
        quint16 extra = 0;
        quint16 pairHalves = 0;
        for (qsizetype at = start; at < end; ++at) {
            const char16_t unit = units[at];
            extra += quint16(unit >= 0x80) + quint16(unit >= 0x800);
            pairHalves += quint16((unit & 0xF800) == 0xD800);
        }
        bytes += extra;
        surrogates += pairHalves;
    }
    if (surrogates == 0)
        return bytes;
    bytes = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char16_t unit = units[at];
        if (unit < 0x80)
            bytes += 1;
        else if (unit < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(unit) && at + 1 < text.size() &&
                 QChar::isLowSurrogate(units[at + 1])) {
            bytes += 4;
            ++at;
        } else
            bytes += 3;
    }
    return bytes;
}

} // namespace TextExcerpt
