#include "Platform/ExportFileName.h"

namespace ExportFileName {

QString safeStem(const QString& text, Letters letters)
{
    QString stem;
    for (const QChar c : text) {
        const bool letterOrDigit =
            c.isLetterOrNumber() && (letters == Letters::anyScript || c.unicode() < 128);
        if (letterOrDigit || c == u'-' || c == u'_' || c == u'.')
            stem.append(c);
    }
    while (stem.startsWith(u'.'))
        stem.remove(0, 1);
    return stem;
}

} // namespace ExportFileName
