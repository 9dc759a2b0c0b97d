#include "Design/charts/ChartText.h"

#include "Platform/OutsideText.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QStaticText>
#include <QThread>

namespace ChartText {

namespace {

struct Key
{
    QFont font;
    QString text;

    bool operator==(const Key&) const = default;
};

size_t qHash(const Key& key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.font, key.text);
}

struct Laid
{
    QString shown; // the text as it is drawn and measured
    double width = 0;
    double height = 0;
    QStaticText layout; // prepared on first draw
    bool prepared = false;
};

// Enough for the labels of every chart on a screen; past it the memory starts afresh.
constexpr qsizetype capacity = 512;

QHash<Key, Laid>& threadMemory()
{
    // Per thread: QStaticText and QFont are not to be shared between threads.
    thread_local QHash<Key, Laid> memory;
    return memory;
}

void forgetAtApplicationEnd()
{
    // The application thread's layouts go with the application, not after it, when fonts are
    // gone.
    if (QCoreApplication::instance() &&
        QThread::currentThread() == QCoreApplication::instance()->thread())
        qAddPostRoutine([] { threadMemory().clear(); });
}

Laid& laid(const QFont& font, const QString& text)
{
    QHash<Key, Laid>& memory = threadMemory();
    thread_local const bool registered = (forgetAtApplicationEnd(), true);
    Q_UNUSED(registered);
    Key key{font, text};
    auto found = memory.find(key);
    if (found != memory.end())
        return *found;
    if (memory.size() >= capacity)
        memory.clear();
    const QFontMetricsF metrics(font);
    Laid entry;
    entry.shown = OutsideText::plain(text);
    entry.width = metrics.horizontalAdvance(entry.shown);
    entry.height = metrics.height();
    return *memory.insert(std::move(key), std::move(entry));
}

bool isOneLine(const QString& text)
{
    for (QChar c : text)
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator || c == u'\t')
            return false;
    return true;
}

} // namespace

double width(const QFont& font, const QString& text)
{
    return laid(font, text).width;
}

void draw(QPainter& painter, const QFont& font, const QRectF& box, int flags, const QString& text)
{
    if (text.isEmpty())
        return;
    Laid& entry = laid(font, text);
    if (!isOneLine(entry.shown)) {
        painter.setFont(font);
        painter.drawText(box, flags, entry.shown);
        return;
    }
    if (!entry.prepared) {
        entry.layout.setText(entry.shown);
        entry.layout.setTextFormat(Qt::PlainText);
        entry.layout.prepare(QTransform(), font);
        entry.prepared = true;
    }
    // The offsets QPainter::drawText gives a line within its box.
    double x = box.left();
    double y = box.top();
    if (flags & Qt::AlignRight)
        x += box.width() - entry.width;
    else if (flags & Qt::AlignHCenter)
        x += (box.width() - entry.width) / 2;
    if (flags & Qt::AlignBottom)
        y += box.height() - entry.height;
    else if (flags & Qt::AlignVCenter)
        y += (box.height() - entry.height) / 2;
    if (painter.font() != font)
        painter.setFont(font);
    painter.drawStaticText(QPointF(x, y), entry.layout);
}

} // namespace ChartText
