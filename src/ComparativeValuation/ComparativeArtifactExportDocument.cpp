#include "ComparativeValuation/ComparativeArtifactExportDocument.h"

#include "Platform/ExportFileName.h"
#include "Platform/FileExport.h"
#include "Platform/MarkdownText.h"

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

QCoro::Task<std::optional<QString>>
ComparativeArtifactExportDocument::write(const QString& path) const
{
    // The export owns copies of the path and the text: the document may go before it is done.
    // The report is the service's own Markdown: it reaches the file without control characters,
    // no direction control in it reorders more than its own line, and no viewer reads HTML in it.
    const QString written =
        contentType == ContentType::plainText ? MarkdownText::document(content) : content;
    return FileExport::write(path, written.toUtf8());
}
