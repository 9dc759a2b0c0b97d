#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

// A file the comparative screen exports: the artifact's JSON or the service's Markdown report,
// as UTF-8 text. It is written through a save panel by the console's file export (atomic, never
// through a link standing at the chosen name).
struct ComparativeArtifactExportDocument
{
    enum class ContentType
    {
        json,
        plainText
    };

    QString content;
    ContentType contentType = ContentType::json;

    // The symbol field's text with only letters, digits, "-", "_" and "." kept (no leading
    // dot), then "-comparative-valuation.json" or ".md": the name can never leave the folder
    // the user chooses.
    static QString suggestedFileName(const QString& symbol, ContentType contentType);
    // The save panel's filter for the type.
    static QString nameFilter(ContentType contentType);

    // Writes the text to `path` off the window's thread; the failure in words, naming the file,
    // or none.
    QCoro::Task<std::optional<QString>> write(const QString& path) const;

    friend bool operator==(const ComparativeArtifactExportDocument&,
                           const ComparativeArtifactExportDocument&) = default;
};
