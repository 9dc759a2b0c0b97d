#pragma once

#include <QString>
#include <QStringView>

// The start of a long text and how many bytes were left out, as "Show Details" shows a failure's
// body: the box lays out all it holds on the window's thread, so it is handed this much and no
// more, whatever the size of the text.
namespace TextExcerpt {

// A text of up to this many UTF-16 units is shown whole.
inline constexpr qsizetype characterLimit = 16 * 1024;

// The text itself when it is whole (`bytesLeftOutAfter` is 0) and no longer than the limit;
// otherwise its first `characterLimit` units (never half a character) and a line that says how
// many bytes of UTF-8 were left out: those of the rest of the text and `bytesLeftOutAfter`, the
// bytes that follow the text and were never read as text. A text that ends with such a line
// counts its bytes as left out after it: an excerpt made where the bytes arrived, read again or
// put after a sentence, reads as the excerpt of the whole text would.
QString of(QStringView text, qint64 bytesLeftOutAfter = 0);

// How many bytes `text` takes in UTF-8 (a lone surrogate as U+FFFD, three bytes), counted fast
// enough for a text of tens of megabytes.
qsizetype utf8Size(QStringView text);

} // namespace TextExcerpt
