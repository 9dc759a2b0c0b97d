#pragma once

#include "Design/ConsoleBorderedPlate.h"
#include "Design/ConsoleSegmentedTabButton.h"

#include <QList>
#include <QString>

class ConsoleSettledChoice;
class QHBoxLayout;

// One tab of a strip: its identity (a screen's section enumeration as text), its title and
// an optional symbol name.
struct ConsoleSegmentedTab
{
    QString id;
    QString title;
    QString systemImage;
};

// A row of exclusive tabs on a recessed plate; it takes the width of its tabs. The selection
// is two-way: setSelection() is the program's side and never emits tabActivated; a click is
// the user's side and emits tabActivated, also when the clicked tab is already selected.
// Each tab's button carries the tab's id as its objectName.
//
// To the keyboard the strip is one stop, as a tab bar is: Tab reaches its selected tab (the
// first one while none is selected) and leaves the strip with the next Tab; Left and Right
// move to the neighbouring tab and select it, Home and End to the first and last, each as the
// user's choice (tabActivated). On a strip whose choice is sent as a request (marked so with
// ConsoleFocus::setRole), they move the selection and the choice goes once the user rests on it
// (ConsoleSettledChoice); Space and a click choose at once, as Return does the tab moved to.
class ConsoleSegmentedTabStrip : public ConsoleBorderedPlate
{
    Q_OBJECT

public:
    using Size = ConsoleSegmentedTabButton::Size;

    explicit ConsoleSegmentedTabStrip(QWidget* parent = nullptr);
    ConsoleSegmentedTabStrip(const QList<ConsoleSegmentedTab>& tabs, const QString& selection,
                             QWidget* parent = nullptr);

    // Compact strips sit inside a panel (radius 7, smaller segments); set before the tabs.
    Size size() const { return m_size; }
    void setSize(Size size);

    QList<ConsoleSegmentedTab> tabs() const { return m_tabs; }
    void setTabs(const QList<ConsoleSegmentedTab>& tabs);

    // The id of the selected tab. A selection that names no tab shows no tab selected.
    QString selection() const { return m_selection; }
    void setSelection(const QString& id);

    ConsoleSegmentedTabButton* buttonFor(const QString& id) const;

signals:
    // The user clicked the tab `id` (the selection is already `id` when this arrives).
    void tabActivated(const QString& id);
    // The selection changed, by the user or by setSelection().
    void selectionChanged(const QString& id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Selects `id`, whoever chose it.
    void select(const QString& id);
    void onTabClicked(const QString& id);
    void chooseByKey(qsizetype index);
    bool sendsItsChoice() const;
    void showSelection();

    QList<ConsoleSegmentedTab> m_tabs;
    QList<ConsoleSegmentedTabButton*> m_buttons;
    QString m_selection;
    Size m_size = Size::regular;
    QHBoxLayout* m_row;
    // A choice moved to by the keys on a strip that sends its choice, until the user rests on it.
    ConsoleSettledChoice* m_navigation;
};
