#pragma once

#include <QString>

// One field of a CSV file that the console writes. Text from a service or a record cannot change
// the file's structure, nor run in a spreadsheet: a field is quoted as RFC 4180 says, and one
// that begins with a character a spreadsheet reads as the start of a formula ("=", "+", "-",
// "@", a tab or a carriage return) is prefixed with an apostrophe and quoted, so it shows as the
// text it is.
namespace CsvField {

QString text(const QString& value);

} // namespace CsvField
