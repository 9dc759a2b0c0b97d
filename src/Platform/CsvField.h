#pragma once

#include <QString>
#include <QStringView>

// One field of a CSV file that the console writes. Text from a service or a record cannot change
// the file's structure, nor run in a spreadsheet: a field is quoted as RFC 4180 says, and one
// that begins with a character a spreadsheet reads as the start of a formula ("=", "+", "-",
// "@", a tab or a carriage return) is prefixed with an apostrophe and quoted, so it shows as the
// text it is. Invisible marks in front (byte-order marks, zero-width spaces and joiners, the word
// joiner) hide nothing: a program that drops them would see the formula, so the field is judged
// by its first visible character.
namespace CsvField {

QString text(const QString& value);

// Whether the character is drawn as nothing: a format character (byte-order mark, zero-width
// space, zero-width joiner and non-joiner, word joiner, direction marks, ...) or the combining
// grapheme joiner.
bool isInvisibleMark(char32_t character);

// How many UTF-16 units of invisible marks the text begins with.
qsizetype leadingInvisibleMarks(QStringView value);

} // namespace CsvField
