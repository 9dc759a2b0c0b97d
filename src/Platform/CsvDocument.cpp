#include "Platform/CsvDocument.h"

#include "Platform/CsvField.h"

#include <QRegularExpression>

namespace CsvDocument {

namespace {

// A number a spreadsheet reads as data, never as a formula.
bool isPlainNumber(const QString& field)
{
    static const QRegularExpression plainNumber(
        QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    return plainNumber.match(field).hasMatch();
}

} // namespace

QList<QStringList> records(QStringView text)
{
    QList<QStringList> result;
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
        result.append(record);
        record.clear();
    };
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text[at];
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
            if (c == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n')
                ++at;
            endRecord();
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    if (fieldStarted || !record.isEmpty())
        endRecord();
    return result;
}

QString guarded(QStringView text)
{
    const qsizetype firstBreak = text.indexOf(u'\n');
    const QString lineEnd = firstBreak > 0 && text[firstBreak - 1] == u'\r' ? QStringLiteral("\r\n")
                                                                            : QStringLiteral("\n");
    QStringList lines;
    for (const QStringList& record : records(text)) {
        QStringList fields;
        fields.reserve(record.size());
        for (const QString& field : record)
            fields.append(isPlainNumber(field) ? field : CsvField::text(field));
        lines.append(fields.join(u','));
    }
    QString written = lines.join(lineEnd);
    if (text.endsWith(u'\n') || text.endsWith(u'\r'))
        written += lineEnd;
    return written;
}

} // namespace CsvDocument
