#pragma once

#include "NimboLaboratory/NimboLabAnalysisResponse.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <optional>

// Small analyses for the forecast laboratory's tests, and edits of JSON documents by key path.
namespace NimboTestAnalyses {

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

#ifdef NIMBO_TEST_DATA_DIR
// Two cards, one disagreement entry, three origins whose text fields need CSV quoting.
inline QByteArray smallAnalysisDocument()
{
    return readFile(QStringLiteral(NIMBO_TEST_DATA_DIR "/small_analysis.json"));
}

inline NimboLabAnalysisResponse smallAnalysis()
{
    return NimboLabAnalysis::decode(smallAnalysisDocument());
}
#endif

namespace detail {

inline QJsonValue edited(const QJsonValue& node, QStringList path,
                         const std::optional<QJsonValue>& value)
{
    const QString head = path.takeFirst();
    if (node.isArray()) {
        QJsonArray array = node.toArray();
        const int index = head.toInt();
        if (path.isEmpty())
            array.replace(index, *value);
        else
            array.replace(index, edited(array.at(index), path, value));
        return array;
    }
    QJsonObject object = node.toObject();
    if (path.isEmpty()) {
        if (value)
            object.insert(head, *value);
        else
            object.remove(head);
    } else {
        object.insert(head, edited(object.value(head), path, value));
    }
    return object;
}

} // namespace detail

// The document with the member at a dotted path ("estimators.0.horizons.21") set to a value,
// or removed when the value is absent. Numbers in the path index arrays.
inline QByteArray withMember(const QByteArray& document, const QString& path,
                             const std::optional<QJsonValue>& value)
{
    const QJsonValue root = QJsonDocument::fromJson(document).object();
    const QJsonValue result = detail::edited(root, path.split(u'.'), value);
    return QJsonDocument(result.toObject()).toJson(QJsonDocument::Compact);
}

} // namespace NimboTestAnalyses
