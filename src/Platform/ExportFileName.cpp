#include "Platform/ExportFileName.h"

namespace ExportFileName {

QString safeStem(const QString& text, Letters letters)
{
    QString stem;
    for (const QChar c : text) {
        if (stem.size() >= longestStem)
            break;
        const bool letterOrDigit =
            c.isLetterOrNumber() && (letters == Letters::anyScript || c.unicode() < 128);
        // A letter outside the first plane comes as two halves, each of which is no letter:
        // such letters are left out with their halves, never one half kept.
        if (letterOrDigit || c == u'-' || c == u'_' || (c == u'.' && !stem.isEmpty()))
            stem.append(c);
    }
    return stem;
}

} // namespace ExportFileName
