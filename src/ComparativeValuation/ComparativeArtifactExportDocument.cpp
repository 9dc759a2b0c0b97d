#include "ComparativeValuation/ComparativeArtifactExportDocument.h"

#include <QFileInfo>
#include <QSaveFile>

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
    QSaveFile file(path);
    const QString name = QFileInfo(path).fileName();
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Could not export ") + name + QStringLiteral(": ") +
               file.errorString();
    const QByteArray bytes = content.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return QStringLiteral("Could not export ") + name + QStringLiteral(": ") + reason;
    }
    if (!file.commit())
        return QStringLiteral("Could not export ") + name + QStringLiteral(": ") +
               file.errorString();
    return std::nullopt;
}
