#include "Design/ConsoleSegmentedTabStrip.h"

#include "Design/ConsoleFocus.h"
#include "Design/ConsoleSegmentedTabButton.h"
#include "Design/ConsoleSettledChoice.h"
#include "Design/ConsoleTheme.h"

#include <QApplication>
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
      m_row(new QHBoxLayout(this)), m_navigation(new ConsoleSettledChoice(this))
{
    connect(m_navigation, &ConsoleSettledChoice::settled, this,
            [this](const QVariant& id) { onTabClicked(id.toString()); });
    m_row->setContentsMargins(inset, inset, inset, inset);
    m_row->setSpacing(spacing);
    // As wide as its tabs, or narrower where their titles may be cut (see the tab's minimum).
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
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
    // Tabs made after the controls beside the strip are read in the strip's place all the same.
    ConsoleFocus::chainInPlace(*this);
    showSelection();
}

void ConsoleSegmentedTabStrip::setSelection(const QString& id)
{
    // While the user rests on a choice the strip sends, the screen's own (a reply to a choice
    // sent before) would undo the one shown: the choice rested on goes next, and the screen
    // follows it then.
    if (m_navigation->isResting())
        return;
    select(id);
}

void ConsoleSegmentedTabStrip::select(const QString& id)
{
    if (id == m_selection)
        return;
    m_selection = id;
    // The keyboard on the strip follows its selection, whoever made it (a restore): a ring on a
    // tab not chosen would say the screen shows that tab.
    const QWidget* focus = QApplication::focusWidget();
    const bool keyboardOnTheStrip = focus && isAncestorOf(focus);
    showSelection();
    if (ConsoleSegmentedTabButton* selected = buttonFor(id);
        keyboardOnTheStrip && selected && focus != selected)
        selected->setFocus(Qt::OtherFocusReason);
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
    m_navigation->drop();
    select(id);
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
        if (const auto to = ConsoleFocus::arrowTarget(*key, from, m_tabs.size(), Qt::Horizontal)) {
            if (*to != from)
                chooseByKey(*to);
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            m_navigation->isResting()) {
            m_navigation->settleNow();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && m_navigation->isResting()) {
        // Leaving the strip sends the choice it rests on; moving along it does not.
        QMetaObject::invokeMethod(
            m_navigation,
            [this] {
                const QWidget* focus = QApplication::focusWidget();
                if (!focus || !isAncestorOf(focus))
                    m_navigation->settleNow();
            },
            Qt::QueuedConnection);
    }
    return ConsoleBorderedPlate::eventFilter(watched, event);
}

bool ConsoleSegmentedTabStrip::sendsItsChoice() const
{
    return ConsoleFocus::roleOf(*this) == ConsoleFocus::ControlRole::sends;
}

void ConsoleSegmentedTabStrip::chooseByKey(qsizetype index)
{
    const QString id = m_tabs.at(index).id;
    if (sendsItsChoice()) {
        select(id);
        if (ConsoleSegmentedTabButton* button = buttonFor(id))
            button->setFocus(Qt::TabFocusReason);
        m_navigation->moveTo(id);
        return;
    }
    // The screen may rebuild the tabs, or more, when a tab is chosen.
    const QPointer<ConsoleSegmentedTabStrip> self(this);
    onTabClicked(id);
    if (!self)
        return;
    if (ConsoleSegmentedTabButton* button = buttonFor(id))
        button->setFocus(Qt::TabFocusReason);
}
