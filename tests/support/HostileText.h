#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

// Text as a hostile service, a crafted file or a tampered library may send it: markup that a
// rich-text reader would draw (bold text, a 600 by 300 picture from the disk), NULs and other
// control characters, direction controls left open, and line breaks, around the real text.
namespace HostileText {

inline QString wrapped(const QString& text)
{
    return QStringLiteral("<b>BOLD</b> <img src=\"/usr/share/pixmaps/debian-logo.png\" "
                          "width=600 height=300>\u0000 ") +
           text + QStringLiteral("\u0007\u202Egnp.exe\u0000\n<i>next</i>\r\nline\u2067 \u200F");
}

// The hostile text around a title as long as a page: the text, a line break and a word of 3,000
// letters, as a service may send for a name or a label.
inline QString longWrapped(const QString& text)
{
    return wrapped(text + QStringLiteral("\n") + QString(3000, u'S'));
}

// What shows that a long hostile text got through whole: a good part of its long word.
inline const QString longRun(200, u'S');

using Wrap = std::function<QString(const QString&)>;

// What shows that hostile text got through to a place: its markup, as text.
inline const QString marker = QStringLiteral("<img src=");

// The paths of the document's texts, arrays' items folded into one ("estimators[].method").
inline void collectTextPaths(const QJsonValue& value, const QString& path, QStringList& paths)
{
    if (value.isString()) {
        if (!paths.contains(path))
            paths.append(path);
    } else if (value.isArray()) {
        for (const QJsonValue& item : value.toArray())
            collectTextPaths(item, path + QStringLiteral("[]"), paths);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            collectTextPaths(*it, path + u'.' + it.key(), paths);
    }
}

// The document with every text at one of `paths` wrapped in hostile text. Equal texts stay
// equal, so a reference from one field to another (an estimator's method) still holds.
inline QJsonValue poisoned(const QJsonValue& value, const QSet<QString>& paths,
                           const QString& path = QString(), const Wrap& wrap = wrapped)
{
    if (value.isString())
        return paths.contains(path) ? QJsonValue(wrap(value.toString())) : value;
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue& item : value.toArray())
            array.append(poisoned(item, paths, path + QStringLiteral("[]"), wrap));
        return array;
    }
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            *it = poisoned(*it, paths, path + u'.' + it.key(), wrap);
        return object;
    }
    return value;
}

inline QByteArray bytes(const QJsonValue& value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson()
                           : QJsonDocument(value.toObject()).toJson();
}

// The reply with hostile text in every text field that its reader still reads: a field the
// reader refuses that way (a date, a name from a fixed list) holds no text of the service's to
// show. Fields are taken one at a time onto those already taken, so fields that must agree
// with each other are judged together.
inline QByteArray everyTextField(const QByteArray& reply,
                                 const std::function<bool(const QByteArray&)>& reads,
                                 const Wrap& wrap = wrapped)
{
    const QJsonValue document = QJsonDocument::fromJson(reply).isArray()
                                    ? QJsonValue(QJsonDocument::fromJson(reply).array())
                                    : QJsonValue(QJsonDocument::fromJson(reply).object());
    QStringList paths;
    collectTextPaths(document, QString(), paths);
    QSet<QString> taken;
    for (const QString& path : paths) {
        QSet<QString> trial = taken;
        trial.insert(path);
        if (reads(bytes(poisoned(document, trial, QString(), wrap))))
            taken = trial;
    }
    return bytes(poisoned(document, taken, QString(), wrap));
}

} // namespace HostileText
