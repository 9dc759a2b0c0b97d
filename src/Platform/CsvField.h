#pragma once

#include <QString>
#include <QStringView>

// One field of a CSV file that the console writes. Text from a service or a record cannot change
// the file's structure, nor run in a spreadsheet: a field is quoted as RFC 4180 says, and one
// that begins with a character a spreadsheet reads as the start of a formula ("=", "+", "-",
// "@", a tab or a carriage return) is prefixed with an apostrophe and quoted, so it shows as the
// text it is.
// - Invisible marks and blanks in front (byte-order marks, zero-width spaces and joiners, any
//   Unicode space, a no-break space, U+3000, line and paragraph separators) hide nothing: a
//   program that drops or trims them would see the formula, so the field is judged by its first
//   character that is neither.
// - A list separator inside the field (";" where the comma is the decimal mark, ",", a tab) is
//   where a spreadsheet that splits at it starts a cell, out of reach of the field's quotes: a
//   formula start after one gets its apostrophe there too ("x;=1+1" is written "x;'=1+1").
// - Control characters are dropped, line breaks and tabs become spaces, and direction controls are
//   set apart (OutsideText::oneLine), so a cell holds one line and reorders nothing outside
//   itself.
namespace CsvField {

QString text(const QString& value);

// Whether the character is drawn as nothing: a format character (byte-order mark, zero-width
// space, zero-width joiner and non-joiner, word joiner, direction marks, ...) or the combining
// grapheme joiner.
bool isInvisibleMark(char32_t character);

// How many UTF-16 units of invisible marks the text begins with.
qsizetype leadingInvisibleMarks(QStringView value);

} // namespace CsvField
