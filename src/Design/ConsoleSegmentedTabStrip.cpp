#include "Design/ConsoleSegmentedTabStrip.h"

#include "Design/ConsoleSegmentedTabButton.h"
#include "Design/ConsoleTheme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>

namespace {

constexpr int inset = 3;
constexpr int spacing = 4;
constexpr qreal cornerRadius = 8.0;
constexpr qreal compactCornerRadius = 7.0;

} // namespace

ConsoleSegmentedTabStrip::ConsoleSegmentedTabStrip(QWidget* parent)
    : ConsoleBorderedPlate(ConsoleTheme::surfaceRecessed(), cornerRadius, parent),
      m_row(new QHBoxLayout(this))
{
    m_row->setContentsMargins(inset, inset, inset, inset);
    m_row->setSpacing(spacing);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

ConsoleSegmentedTabStrip::ConsoleSegmentedTabStrip(const QList<ConsoleSegmentedTab>& tabs,
                                                   const QString& selection, QWidget* parent)
    : ConsoleSegmentedTabStrip(parent)
{
    m_selection = selection;
    setTabs(tabs);
}

void ConsoleSegmentedTabStrip::setSize(Size size)
{
    if (size == m_size)
        return;
    m_size = size;
    setCornerRadius(size == Size::compact ? compactCornerRadius : cornerRadius);
    setTabs(m_tabs);
}

void ConsoleSegmentedTabStrip::setTabs(const QList<ConsoleSegmentedTab>& tabs)
{
    // A screen may replace the tabs from within a tab's click, so the old buttons leave the
    // row at once but are deleted only when control is back in the event loop.
    for (ConsoleSegmentedTabButton* button : std::as_const(m_buttons)) {
        m_row->removeWidget(button);
        button->hide();
        button->setObjectName(QString());
        button->deleteLater();
    }
    m_buttons.clear();
    m_tabs = tabs;
    for (const ConsoleSegmentedTab& tab : tabs) {
        auto* button = new ConsoleSegmentedTabButton(tab.title, tab.systemImage, m_size, this);
        button->setObjectName(tab.id);
        const QString id = tab.id;
        connect(button, &QAbstractButton::clicked, this, [this, id] { onTabClicked(id); });
        button->installEventFilter(this);
        m_row->addWidget(button, 0, Qt::AlignVCenter);
        m_buttons.append(button);
    }
    showSelection();
}

void ConsoleSegmentedTabStrip::setSelection(const QString& id)
{
    if (id == m_selection)
        return;
    m_selection = id;
    showSelection();
    emit selectionChanged(id);
}

ConsoleSegmentedTabButton* ConsoleSegmentedTabStrip::buttonFor(const QString& id) const
{
    for (qsizetype index = 0; index < m_tabs.size(); ++index) {
        if (m_tabs.at(index).id == id)
            return m_buttons.at(index);
    }
    return nullptr;
}

void ConsoleSegmentedTabStrip::onTabClicked(const QString& id)
{
    setSelection(id);
    emit tabActivated(id);
}

void ConsoleSegmentedTabStrip::showSelection()
{
    const bool anySelected = buttonFor(m_selection) != nullptr;
    for (qsizetype index = 0; index < m_tabs.size(); ++index) {
        const bool selected = m_tabs.at(index).id == m_selection;
        m_buttons.at(index)->setSelected(selected);
        // One tab stop for the whole strip: the selected tab.
        m_buttons.at(index)->setFocusPolicy(selected || (!anySelected && index == 0) ? Qt::TabFocus
                                                                                     : Qt::NoFocus);
    }
}

bool ConsoleSegmentedTabStrip::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const qsizetype from = m_buttons.indexOf(static_cast<ConsoleSegmentedTabButton*>(watched));
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (from >= 0 && plain &&
            (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right ||
             key->key() == Qt::Key_Home || key->key() == Qt::Key_End)) {
            moveByKey(from, key->key());
            return true;
        }
    }
    return ConsoleBorderedPlate::eventFilter(watched, event);
}

void ConsoleSegmentedTabStrip::moveByKey(qsizetype from, int key)
{
    const qsizetype last = m_tabs.size() - 1;
    qsizetype to = from;
    if (key == Qt::Key_Left)
        to = std::max<qsizetype>(0, from - 1);
    else if (key == Qt::Key_Right)
        to = std::min(last, from + 1);
    else if (key == Qt::Key_Home)
        to = 0;
    else if (key == Qt::Key_End)
        to = last;
    if (to == from || to < 0)
        return;
    const QString id = m_tabs.at(to).id;
    // The screen may rebuild the tabs, or more, when a tab is chosen.
    const QPointer<ConsoleSegmentedTabStrip> self(this);
    onTabClicked(id);
    if (!self)
        return;
    if (ConsoleSegmentedTabButton* button = buttonFor(id))
        button->setFocus(Qt::TabFocusReason);
}
