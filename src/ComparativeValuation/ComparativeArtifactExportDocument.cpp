#include "ComparativeValuation/ComparativeArtifactExportDocument.h"

#include "Platform/AtomicFileWrite.h"

#include <QFileInfo>

QString ComparativeArtifactExportDocument::suggestedFileName(const QString& symbol,
                                                             ContentType contentType)
{
    QString safe;
    for (const QChar c : symbol)
        if (c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'.')
            safe += c;
    while (safe.startsWith(u'.'))
        safe.remove(0, 1);
    return safe + (contentType == ContentType::json ? QStringLiteral("-comparative-valuation.json")
                                                    : QStringLiteral("-comparative-valuation.md"));
}

QString ComparativeArtifactExportDocument::nameFilter(ContentType contentType)
{
    return contentType == ContentType::json ? QStringLiteral("JSON (*.json)")
                                            : QStringLiteral("Markdown text (*.md *.txt)");
}

std::optional<QString> ComparativeArtifactExportDocument::write(const QString& path) const
{
    if (const std::optional<QString> failure = AtomicFileWrite::write(path, content.toUtf8()))
        return QStringLiteral("Could not export ") + QFileInfo(path).fileName() +
               QStringLiteral(": ") + *failure;
    return std::nullopt;
}
