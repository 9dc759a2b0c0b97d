#pragma once

#include <QString>

class QFontMetricsF;

// Short texts that give up room in a narrow bar (a badge, a status) are cut with "…" at the
// width they are given, but never narrower than their first word: "Live Service · 127.0.0.1"
// may end as "Live S…", and at the least reads "Live…".
namespace ConsoleElision {

// The first word and "…" (the whole text when it is one word): the narrowest such a text goes.
QString firstWord(const QString& text);
// As firstWord(), but a first word longer than `maximumCharacters` (a service's snake_case code
// is one long word) is itself cut after that many: "Educational_…". A badge elides at any
// character down to this.
QString firstWordWithin(const QString& text, int maximumCharacters);
// The text cut to `width` with "…" after its last whole word that fits, so no word is left
// half-written ("… did not…", never "… did not c…"); the whole text when it fits. A first word
// that does not fit by itself is cut where the width ends, as a text of one long word must be.
QString atWord(const QString& text, const QFontMetricsF& metrics, qreal width);

} // namespace ConsoleElision
