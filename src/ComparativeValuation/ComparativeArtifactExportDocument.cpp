#include "ComparativeValuation/ComparativeArtifactExportDocument.h"

#include "Platform/AtomicFileWrite.h"
#include "Platform/ExportFileName.h"

#include <QFileInfo>

QString ComparativeArtifactExportDocument::suggestedFileName(const QString& symbol,
                                                             ContentType contentType)
{
    return ExportFileName::safeStem(symbol, ExportFileName::Letters::anyScript) +
           (contentType == ContentType::json ? QStringLiteral("-comparative-valuation.json")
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
