#include "Platform/CsvDocument.h"

#include "Platform/CsvField.h"

#include <QRegularExpression>

namespace CsvDocument {

namespace {

// A number a spreadsheet reads as data, never as a formula. The whole cell must be the number:
// a cell that only begins with one ("-1\n", "2\r\nx") is text, and is written quoted.
bool isPlainNumber(const QString& field)
{
    static const QRegularExpression plainNumber(QRegularExpression::anchoredPattern(
        QStringLiteral("[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?")));
    return plainNumber.match(field).hasMatch();
}

struct Reading
{
    QList<QStringList> records;
    // How the first record ended ("\r\n", "\n" or "\r"); empty when none ended with a break.
    QString firstLineEnd;
    // The last record ended with a line break (outside quotes), not with the end of the text.
    bool endsWithBreak = false;
};

Reading read(QStringView text)
{
    Reading reading;
    QStringList record;
    QString field;
    bool inQuotes = false;
    bool fieldStarted = false; // the field holds text or opened a quote
    const auto endField = [&] {
        record.append(field);
        field.clear();
        fieldStarted = false;
    };
    const auto endRecord = [&] {
        endField();
        reading.records.append(record);
        record.clear();
    };
    // Byte-order marks and other invisible marks before the first cell mark the file, not the
    // cell: a spreadsheet takes them for the encoding's mark or drops them, and reads the cell
    // (a formula, a quoted field) from what follows.
    for (qsizetype at = CsvField::leadingInvisibleMarks(text); at < text.size(); ++at) {
        const QChar c = text[at];
        reading.endsWithBreak = false;
        if (inQuotes) {
            if (c != u'"')
                field += c;
            else if (at + 1 < text.size() && text[at + 1] == u'"')
                field += text[++at];
            else
                inQuotes = false;
            continue;
        }
        if (c == u'"' && !fieldStarted) {
            inQuotes = true;
            fieldStarted = true;
        } else if (c == u',') {
            endField();
        } else if (c == u'\n' || c == u'\r') {
            const bool crlf = c == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n';
            if (reading.firstLineEnd.isEmpty())
                reading.firstLineEnd = crlf ? QStringLiteral("\r\n") : QString(c);
            if (crlf)
                ++at;
            endRecord();
            reading.endsWithBreak = true;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    if (fieldStarted || !record.isEmpty())
        endRecord();
    return reading;
}

} // namespace

QList<QStringList> records(QStringView text)
{
    return read(text).records;
}

QString guarded(QStringView text)
{
    const Reading reading = read(text);
    // A lone carriage return ends a record for the reader, but few programs read it so; the
    // guarded file ends its records as the first record of the text ended, else with "\n".
    const QString lineEnd =
        reading.firstLineEnd == u"\r\n" ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QStringList lines;
    lines.reserve(reading.records.size());
    for (const QStringList& record : reading.records) {
        QStringList fields;
        fields.reserve(record.size());
        for (const QString& field : record)
            fields.append(isPlainNumber(field) ? field : CsvField::text(field));
        lines.append(fields.join(u','));
    }
    QString written = lines.join(lineEnd);
    if (reading.endsWithBreak)
        written += lineEnd;
    return written;
}

} // namespace CsvDocument
