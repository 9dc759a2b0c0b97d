#pragma once

#include <QString>

// Text that came from a service, a file or the library, made fit to show or to write: it stays
// the text it is wherever it goes (a label, a tool tip, a brief, a CSV cell).
// - Control characters (NUL, the C0 and C1 ranges, DEL) are dropped: a brief with a NUL in it is
//   taken for a binary file, and a screen draws them as boxes or not at all.
// - Direction controls (embeddings, overrides, isolates and the direction marks) reorder only
//   their own span: one left open is closed where its text ends, one that closes what the text
//   never opened is dropped, and the text is set apart as an isolate, so "report\u202Egnp.exe"
//   reverses "gnp.exe" and never what stands after it on the line (a date, "…", another cell).
// Text without direction controls is left as it is, but for the controls dropped.
namespace OutsideText {

// The most characters of a title shown in a card or a list; the tool tip gives the whole.
inline constexpr qsizetype titleCharacters = 160;

// The most characters of a value quoted inside a sentence (a notice, a heading): the rest of
// the sentence, which says what the value is, stays on screen.
inline constexpr qsizetype quotedCharacters = 40;

// Text of any number of lines: each line break ("\r\n", "\r", U+2028, U+2029, U+0085) becomes
// "\n", a tab a space, and every line is set apart on its own.
QString plain(const QString& text);

// The text on one line: line breaks and tabs become spaces.
QString oneLine(const QString& text);

// A title for a card or a list: on one line, and cut after `titleCharacters` with "…" (never
// inside a character drawn as one).
QString title(const QString& text);

// A value from outside quoted inside a sentence of the console's ("valued for <symbol>, not the
// form's SYNTH"): on one line and cut after `quotedCharacters` with "…", so the sentence goes on
// readable after it. The whole value is shown apart (the notice's details, a tool tip).
QString quoted(const QString& value);

// A whole document from outside (a service's Markdown report, a CSV cell): control characters
// dropped but for tabs and line breaks (U+0085 becomes "\n"), each line's direction controls
// set apart, and every line ended as it was.
QString document(const QString& text);

// One line whose direction controls are balanced and set apart; unchanged when it holds none.
// Applying it again changes nothing, and a line cut short (its closing marks lost) is mended.
QString isolated(const QString& line);

bool isDirectionControl(char32_t character);

} // namespace OutsideText
