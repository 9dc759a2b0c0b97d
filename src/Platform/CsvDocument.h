#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// A CSV file that someone else wrote (a service's export), read as RFC 4180 and written again
// field by field through CsvField, so none of its cells runs as a formula in a spreadsheet,
// whoever wrote them.
namespace CsvDocument {

// The records of the text. A quoted field may hold commas, line breaks and doubled quotes.
// Read as spreadsheets read it: a quote inside an unquoted field is text, and so is text after
// a closing quote. A final line break ends the last record; it does not start another. Invisible
// marks before the first cell (byte-order marks, however many, zero-width spaces) are no part of
// it.
QList<QStringList> records(QStringView text);

// The text written again through CsvField: the same records with the same number of cells each,
// whatever a cell holds (commas, quotes, line breaks), ended as the text's first record ended
// ("\r\n", else "\n"), with a final line break when the text had one. Which columns hold
// numbers is not known here, so a cell that is a plain number and nothing else ("-12.5",
// "+1.5e-3") stays the number it is; everything else is written as CsvField writes text, judged
// by its first visible character. The marks before the first cell are not written again.
QString guarded(QStringView text);

} // namespace CsvDocument
