#include "Design/ConsoleMenuLetters.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSet>

namespace {

// An item's text as shown, and which of its characters is its letter (none: -1).
struct ShownText
{
    QString shown;
    qsizetype letter = -1;
};

// Reads a text as Qt does: "&&" shows "&", the first "&" before another character marks that
// character as the letter and is not shown.
ShownText read(const QString& text)
{
    ShownText item;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at] == u'&' && at + 1 < text.size()) {
            ++at;
            if (text[at] != u'&' && item.letter < 0)
                item.letter = item.shown.size();
        }
        item.shown.append(text[at]);
    }
    return item;
}

QString written(const ShownText& item)
{
    QString text;
    for (qsizetype at = 0; at < item.shown.size(); ++at) {
        if (at == item.letter)
            text.append(u'&');
        text.append(item.shown[at]);
        if (item.shown[at] == u'&')
            text.append(u'&');
    }
    return text;
}

// What the user presses for a letter: QMenu compares them in upper case.
QChar keyOf(QChar letter)
{
    return letter.toUpper();
}

bool isAsciiLetterOrDigit(QChar c)
{
    return c.unicode() < 0x80 && c.isLetterOrNumber();
}

bool startsAWord(const QString& text, qsizetype at)
{
    return at == 0 || !text[at - 1].isLetterOrNumber();
}

// The first character of `text` that is free in `used`, in the order users look for a letter:
// the initials of its words, then its other letters and digits; those any keyboard types come
// before the others.
qsizetype freeLetter(const QString& text, const QSet<QChar>& used)
{
    for (const bool ascii : {true, false})
        for (const bool initial : {true, false})
            for (qsizetype at = 0; at < text.size(); ++at) {
                const QChar c = text[at];
                if (c.isLetterOrNumber() && isAsciiLetterOrDigit(c) == ascii &&
                    startsAWord(text, at) == initial && !used.contains(keyOf(c)))
                    return at;
            }
    return -1;
}

// Letters the items of one menu or menu bar, each time an item is added or changed.
class MenuLetterer : public QObject
{
public:
    explicit MenuLetterer(QObject* application) : QObject(application)
    {
        setObjectName(QStringLiteral("consoleMenuLetters"));
        application->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::ActionAdded || type == QEvent::ActionChanged) && !m_lettering && (qobject_cast<QMenu*>(watched) || qobject_cast<QMenuBar*>(watched)))
            letter(*static_cast<QWidget*>(watched));
        return QObject::eventFilter(watched, event);
    }

private:
    void letter(const QWidget& menu)
    {
        const QList<QAction*> items = menu.actions();
        QStringList texts;
        for (const QAction* item : items)
            texts.append(item->isSeparator() ? QString() : item->text());
        const QStringList lettered = ConsoleMenuLetters::lettered(texts);
        // Renaming an item tells every menu that shows it again; those come back here.
        m_lettering = true;
        for (qsizetype index = 0; index < items.size(); ++index)
            if (!items[index]->isSeparator() && items[index]->text() != lettered[index])
                items[index]->setText(lettered[index]);
        m_lettering = false;
    }

    bool m_lettering = false;
};

} // namespace

namespace ConsoleMenuLetters {

void install()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application != nullptr &&
        application->findChild<QObject*>(QStringLiteral("consoleMenuLetters"),
                                         Qt::FindDirectChildrenOnly) == nullptr)
        new MenuLetterer(application);
}

QStringList lettered(const QStringList& texts)
{
    QList<ShownText> items;
    for (const QString& text : texts)
        items.append(read(text));
    QSet<QChar> used;
    // A letter an item's text gives stays its own, unless an earlier item has it.
    for (ShownText& item : items) {
        if (item.letter < 0)
            continue;
        const QChar letter = item.shown[item.letter];
        if (!letter.isLetterOrNumber() || used.contains(keyOf(letter)))
            item.letter = -1;
        else
            used.insert(keyOf(letter));
    }
    for (ShownText& item : items) {
        if (item.letter >= 0 || item.shown.isEmpty())
            continue;
        item.letter = freeLetter(item.shown, used);
        if (item.letter >= 0)
            used.insert(keyOf(item.shown[item.letter]));
    }
    QStringList result;
    for (qsizetype index = 0; index < items.size(); ++index)
        result.append(texts[index].isEmpty() ? QString() : written(items[index]));
    return result;
}

} // namespace ConsoleMenuLetters
