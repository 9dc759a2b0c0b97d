#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// What every fuzz target shares: the input as Qt bytes or text, one QCoreApplication for the
// readers that need one, and a check that stops the run (and keeps the input) when a property
// that must hold does not.
namespace FuzzSupport {

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

inline QString text(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "yarvo-fuzz";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

inline void require(bool holds)
{
    if (!holds)
        std::abort();
}

// A bundled resource read whole as JSON (null when it is missing).
inline QJsonValue resourceDocument(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonValue();
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

// The document with at most `keep` items in every list, so that a large bundled record becomes
// a small base for edits while keeping every record's shape.
inline QJsonValue shrunk(const QJsonValue& value, qsizetype keep)
{
    if (value.isArray()) {
        QJsonArray kept;
        const QJsonArray items = value.toArray();
        for (qsizetype i = 0; i < std::min(keep, items.size()); ++i)
            kept.append(shrunk(items[i], keep));
        return kept;
    }
    if (value.isObject()) {
        QJsonObject kept = value.toObject();
        for (auto it = kept.begin(); it != kept.end(); ++it)
            it.value() = shrunk(it.value(), keep);
        return kept;
    }
    return value;
}

// Structure-aware fuzzing of the strict readers: random bytes rarely stay valid JSON of the
// right shape, so these edits change a valid record where the readers and the code behind them
// must cope with it: a value becomes an edge value (zero, negative, huge, tiny, another kind),
// an item or a key goes, an item is repeated. Each edit is three bytes: what, and which node
// (in a depth-first walk).
namespace JsonEdits {

inline qsizetype nodeCount(const QJsonValue& value)
{
    qsizetype count = 1;
    if (value.isArray())
        for (const QJsonValue& item : value.toArray())
            count += nodeCount(item);
    else if (value.isObject())
        for (const QJsonValue& item : value.toObject())
            count += nodeCount(item);
    return count;
}

inline QJsonValue replaced(const QJsonValue& value, uint8_t what)
{
    switch (what % 20) {
    case 0:
        return 0;
    case 1:
        return -1;
    case 2:
        return 1e308;
    case 3:
        return -1e308;
    case 4:
        return 5e-324;
    case 5:
        return 9007199254740993.0;
    case 6:
        return 1e18;
    case 7:
        return 2147483648.0;
    case 8:
        return QString();
    case 9:
        return QJsonArray();
    case 10:
        return QJsonObject();
    case 11:
        return QJsonValue(QJsonValue::Null);
    case 12:
        return true;
    case 13:
        return QStringLiteral("../") + QChar(0) + QStringLiteral("\n=HYPERLINK(x)");
    case 14:
        return value.isDouble() ? QJsonValue(-value.toDouble()) : value;
    case 15:
        return value.isDouble() ? QJsonValue(value.toDouble() + 1) : value;
    case 16:
        return value.isDouble() ? QJsonValue(value.toDouble() * 1e6) : value;
    case 17:
        return -9.2e18;
    case 18:
        return 0.5;
    default:
        // A long text, but never one that grows without bound over repeated edits.
        return value.toString().size() < 256 ? QJsonValue(value.toString().repeated(64)) : value;
    }
}

// Applies one edit to the node numbered `target` (counted down through the walk).
inline QJsonValue edited(const QJsonValue& value, qsizetype& target, uint8_t what)
{
    if (target-- == 0) {
        // Items and keys are dropped or repeated by the node that holds them.
        if (value.isArray() && !value.toArray().isEmpty() && what % 3 == 0) {
            QJsonArray items = value.toArray();
            const qsizetype index = qsizetype(what / 3) % items.size();
            if (what % 2 == 0)
                items.removeAt(index);
            else
                items.append(items[index]);
            return items;
        }
        if (value.isObject() && !value.toObject().isEmpty() && what % 3 == 0) {
            QJsonObject members = value.toObject();
            members.remove(members.keys().at(qsizetype(what / 3) % members.size()));
            return members;
        }
        return replaced(value, what);
    }
    if (value.isArray()) {
        QJsonArray items = value.toArray();
        for (qsizetype i = 0; i < items.size() && target >= 0; ++i)
            items[i] = edited(items[i], target, what);
        return items;
    }
    if (value.isObject()) {
        QJsonObject members = value.toObject();
        for (auto it = members.begin(); it != members.end() && target >= 0; ++it)
            it.value() = edited(it.value(), target, what);
        return members;
    }
    return value;
}

// Inputs that start with a byte below 8 (which no JSON text does) are edits of one of the
// target's base documents: that byte picks it, the rest spell the edits.
inline bool isEdit(const uint8_t* data, size_t size)
{
    return size > 0 && data[0] < 8;
}

// The document after the edits the bytes spell, as compact JSON text.
inline QByteArray apply(QJsonValue document, const uint8_t* data, size_t size)
{
    // At most 64 edits: a run stays quick however long the input grows.
    for (size_t i = 0; i + 3 <= std::min<size_t>(size, 3 * 64); i += 3) {
        const qsizetype count = nodeCount(document);
        qsizetype target = qsizetype((data[i + 1] << 8) | data[i + 2]) % count;
        document = edited(document, target, data[i]);
    }
    return document.isArray() ? QJsonDocument(document.toArray()).toJson(QJsonDocument::Compact)
                              : QJsonDocument(document.toObject()).toJson(QJsonDocument::Compact);
}

} // namespace JsonEdits

} // namespace FuzzSupport
