#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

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

// The default arguments name the caller's line, so a finding says which property broke.
inline void require(bool holds, const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    if (holds)
        return;
    std::fprintf(stderr, "FuzzSupport::require failed at %s:%d\n", file, line);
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

// The value that replaces a node; absent when the edit leaves the node as it is (a change of a
// number, on a node that holds none).
inline std::optional<QJsonValue> replacement(const QJsonValue& value, uint8_t what)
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
        return value.isDouble() ? std::optional(QJsonValue(-value.toDouble())) : std::nullopt;
    case 15:
        return value.isDouble() ? std::optional(QJsonValue(value.toDouble() + 1)) : std::nullopt;
    case 16:
        return value.isDouble() ? std::optional(QJsonValue(value.toDouble() * 1e6)) : std::nullopt;
    case 17:
        return -9.2e18;
    case 18:
        return 0.5;
    default:
        // A long text, but never one that grows without bound over repeated edits.
        if (value.toString().size() >= 256)
            return std::nullopt;
        return QJsonValue(value.toString().repeated(64));
    }
}

// The document as the edits see it, made once for each base document: every node knows how
// many nodes it holds, so an edit finds its target without walking the nodes before it. Lists
// are shared until an edit changes them, and a part no edit touched is written back as the
// value it was, so an edit costs only the nodes on the way to it.
struct Node
{
    QJsonValue value;     // the node as it was read; a leaf's value
    QStringList keys;     // an object's keys in its order, one for each child
    QList<Node> children; // a list's items or an object's values
    qsizetype count = 1;  // this node and every node below it
    bool edited = false;  // whether an edit reached this node or below it

    static Node of(const QJsonValue& value)
    {
        Node node;
        node.value = value;
        if (value.isArray()) {
            const QJsonArray items = value.toArray(); // const: a loop over a copy would copy it
            for (const QJsonValue& item : items)
                node.append(of(item));
        } else if (value.isObject()) {
            const QJsonObject members = value.toObject();
            for (auto it = members.constBegin(); it != members.constEnd(); ++it) {
                node.keys.append(it.key());
                node.append(of(it.value()));
            }
        }
        node.edited = false;
        return node;
    }

    QJsonValue json() const
    {
        if (!edited)
            return value;
        if (value.isArray()) {
            QJsonArray items;
            for (const Node& child : children)
                items.append(child.json());
            return items;
        }
        if (value.isObject()) {
            QJsonObject members;
            for (qsizetype i = 0; i < children.size(); ++i)
                members.insert(keys.at(i), children.at(i).json());
            return members;
        }
        return value;
    }

    // By value: the child may be one of this node's own, which the append can move.
    void append(Node child)
    {
        count += child.count;
        children.append(std::move(child));
        edited = true;
    }

    void removeAt(qsizetype index)
    {
        count -= children.at(index).count;
        children.removeAt(index);
        if (value.isObject())
            keys.removeAt(index);
        edited = true;
    }
};

// The edit of the node itself: items and keys are dropped or repeated by the node that holds
// them; any other node becomes an edge value.
inline void editInPlace(Node& node, uint8_t what)
{
    if (!node.children.isEmpty() && what % 3 == 0) {
        const qsizetype index = qsizetype(what / 3) % node.children.size();
        if (node.value.isArray() && what % 2 == 1)
            node.append(node.children.at(index));
        else
            node.removeAt(index);
        return;
    }
    if (const std::optional<QJsonValue> value = replacement(node.value, what))
        node = Node::of(*value);
}

// Applies one edit to the node numbered `target` in a depth-first walk.
inline void edit(Node& node, qsizetype target, uint8_t what)
{
    if (target == 0) {
        editInPlace(node, what);
        return;
    }
    --target; // past this node, into its children
    for (qsizetype i = 0; i < node.children.size(); ++i) {
        const qsizetype count = node.children.at(i).count;
        if (target < count) {
            Node& child = node.children[i];
            node.count -= child.count;
            edit(child, target, what);
            node.count += child.count;
            node.edited = true;
            return;
        }
        target -= count;
    }
}

// Inputs that start with a byte below 8 (which no JSON text does) are edits of one of the
// target's base documents: that byte picks it, the rest spell the edits.
inline bool isEdit(const uint8_t* data, size_t size)
{
    return size > 0 && data[0] < 8;
}

// The document after the edits the bytes spell, as compact JSON text.
inline QByteArray apply(const Node& document, const uint8_t* data, size_t size)
{
    Node tree = document;
    // At most 64 edits: a run stays quick however long the input grows.
    for (size_t i = 0; i + 3 <= std::min<size_t>(size, 3 * 64); i += 3) {
        const qsizetype target = qsizetype((data[i + 1] << 8) | data[i + 2]) % tree.count;
        edit(tree, target, data[i]);
    }
    const QJsonValue edited = tree.json();
    return edited.isArray() ? QJsonDocument(edited.toArray()).toJson(QJsonDocument::Compact)
                            : QJsonDocument(edited.toObject()).toJson(QJsonDocument::Compact);
}

} // namespace JsonEdits

} // namespace FuzzSupport
