#include "ComparativeValuation/ComparativeArtifactExportDocument.h"

#include "Platform/ExportFileName.h"
#include "Platform/FileExport.h"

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
    return FileExport::write(path, content.toUtf8());
}
