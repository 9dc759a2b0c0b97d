/*
 * Builds the navigation rail and keeps it in step with the workspace. The constructor stacks the
 * header, the scrolling groups of items and the account plate, then connects three signals to
 * three show methods and calls each once for the starting state. Clicks and arrow keys do not
 * select an item directly: they set the workspace's active destination, and
 * showActiveDestination() marks the item when the change is announced. m_items, filled while the
 * sections are built, is the flat list on which selection, focus and key handling work.
 */
#include "Shell/InstrumentRail.h"

#include "ConsoleWorkspace.h"
#include "Design/AramidWeaveBackdrop.h"
#include "Design/ConsoleFocus.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleRule.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Identity/ConsoleIdentityStore.h"
#include "SavedResearch/SavedResearchStore.h"
#include "Shell/AccountStatusPlate.h"
#include "Shell/BrandHeader.h"
#include "Shell/RailItemButton.h"

#include <QKeyEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

InstrumentRail::InstrumentRail(ConsoleWorkspace& workspace, QWidget* parent)
    : SurfaceFill(ConsoleTheme::railBackground(), parent), m_workspace(workspace),
      m_backdrop(new AramidWeaveBackdrop(this))
{
    setObjectName(QStringLiteral("instrumentRail"));
    setFixedWidth(railWidth);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new BrandHeader(this));
    column->addWidget(new ConsoleRule(this));

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("railSections"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // scrolls by wheel, no indicator
    // The sections take the viewport's width, which matters because no horizontal scroll bar is
    // offered.
    scroll->setWidgetResizable(true);
    // This has to come before the loop below: setWidget turns on the content's background filling,
    // which the loop switches off again, and scroll->widget() is null until then. It also fills
    // m_items.
    scroll->setWidget(buildSections());
    // The groups scroll over the rail's own background and weave, not over a band of the
    // window colour that a scroll area paints by default.
    for (QWidget* layer : {static_cast<QWidget*>(scroll), scroll->viewport(), scroll->widget()}) {
        QPalette clear = layer->palette();
        clear.setColor(QPalette::Window, Qt::transparent);
        layer->setPalette(clear);
        layer->setAutoFillBackground(false);
    }
    column->addWidget(scroll, 1);
    column->addSpacing(8);

    column->addWidget(new ConsoleRule(this));
    auto* plateHolder = new QVBoxLayout;
    plateHolder->setContentsMargins(12, 12, 12, 12);
    m_accountPlate = new AccountStatusPlate(this);
    // Keeps the plate out of the Tab order; it is still clickable.
    m_accountPlate->setFocusPolicy(Qt::NoFocus);
    plateHolder->addWidget(m_accountPlate);
    column->addLayout(plateHolder);

    // The backdrop shares its parent with the widgets above and has to lie beneath them, or it
    // would paint over them.
    m_backdrop->lower();

    connect(m_accountPlate, &QAbstractButton::clicked, this,
            [this] { m_workspace.setActiveDestination(ConsoleDestination::account); });
    connect(&m_workspace, &ConsoleWorkspace::activeDestinationChanged, this,
            &InstrumentRail::showActiveDestination);
    connect(&m_workspace.savedResearchStore(), &SavedResearchStore::artifactsChanged, this,
            &InstrumentRail::showLibraryCount);
    connect(&m_workspace.identityStore(), &ConsoleIdentityStore::sessionChanged, this,
            &InstrumentRail::showSession);
    // The signals announce only later changes, so the present state is shown here, after the items
    // and the plate these methods use have been created.
    showActiveDestination();
    showLibraryCount();
    showSession();
}

QWidget* InstrumentRail::buildSections()
{
    // Has no parent yet; the scroll area takes ownership in setWidget.
    auto* sections = new QWidget;
    auto* stack = new QVBoxLayout(sections);
    stack->setContentsMargins(10, 14, 10, 14);
    stack->setSpacing(18);
    // The places the console shows, in the order their laboratories were registered, gathered
    // under their rail groups; the groups follow in the order of their first place.
    QList<std::pair<QString, QList<DestinationPresentation>>> groups;
    for (const DestinationPresentation& place : m_workspace.places()) {
        const QString group = place.railGroup.toString();
        // Groups are matched by caption text, so places of one group need not be adjacent. Places
        // A, B and C with captions X, Y and X give X with A and C, followed by Y with B.
        auto found = std::find_if(groups.begin(), groups.end(),
                                  [&group](const auto& entry) { return entry.first == group; });
        // insert() returns an iterator to the new entry; the old one must not be used after the
        // list has grown.
        if (found == groups.end())
            found = groups.insert(groups.end(), {group, {}});
        found->second.append(place);
    }
    for (const auto& [caption, places] : groups)
        stack->addWidget(buildSection(caption, places));
    // Spare height goes below the last group, which keeps the groups together at the top.
    stack->addStretch(1);
    return sections;
}

QWidget* InstrumentRail::buildSection(const QString& caption,
                                      const QList<DestinationPresentation>& places)
{
    auto* section = new QWidget;
    auto* stack = new QVBoxLayout(section);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    auto* captionRow = new QVBoxLayout;
    captionRow->setContentsMargins(8, 0, 8, 2);
    captionRow->addWidget(new ConsoleTextLabel(caption, ConsoleFont::system(11, QFont::DemiBold),
                                               ConsoleTheme::tertiaryInk(), section));
    stack->addLayout(captionRow);
    for (const DestinationPresentation& place : places) {
        auto* item = new RailItemButton(place, section);
        const ConsoleDestination destination = place.destination;
        connect(item, &QAbstractButton::clicked, this,
                [this, destination] { m_workspace.setActiveDestination(destination); });
        // The rail sees an item's key presses before the item does, which is how arrow keys can
        // move between items.
        item->installEventFilter(this);
        // Sections are built from top to bottom, so the index here is the visual order and arrow
        // keys can cross from one group into the next.
        m_items.append(item);
        stack->addWidget(item);
    }
    return section;
}

// Returns null when the console does not show that destination, so callers have to check.
RailItemButton* InstrumentRail::item(ConsoleDestination destination) const
{
    for (RailItemButton* item : m_items)
        if (item->destination() == destination)
            return item;
    return nullptr;
}

void InstrumentRail::showActiveDestination()
{
    RailItemButton* focused = nullptr;
    RailItemButton* active = nullptr;
    for (RailItemButton* item : m_items) {
        const bool selected = item->destination() == m_workspace.activeDestination();
        item->setSelected(selected);
        // Only the selected item can be reached by Tab. Changing the policy does not take the
        // focus from an item that already has it, so the previously selected one is still found by
        // the check below.
        item->setFocusPolicy(selected ? Qt::TabFocus : Qt::NoFocus);
        if (item->hasFocus())
            focused = item;
        if (selected)
            active = item;
    }
    // The rail is one stop, its selected item: a destination chosen elsewhere (a shortcut, the
    // menu, New Session) takes the keyboard and its ring along to the item now selected.
    if (focused && active && focused != active)
        active->setFocus(Qt::OtherFocusReason);
}

bool InstrumentRail::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        // The cast relies on this filter being installed only on rail items, as buildSection()
        // does; the index is then the item that has the keyboard.
        const qsizetype from = m_items.indexOf(static_cast<RailItemButton*>(watched));
        if (const auto to = ConsoleFocus::arrowTarget(*static_cast<QKeyEvent*>(event), from,
                                                      m_items.size(), Qt::Vertical)) {
            // A key that leads back to the same item is still consumed, but the destination is not
            // set again. Keys without a target fall through to the base class.
            if (*to != from)
                chooseByKey(*to);
            return true;
        }
    }
    return SurfaceFill::eventFilter(watched, event);
}

// The index is a position in m_items and must be in range, as at() does not accept any other.
void InstrumentRail::chooseByKey(qsizetype index)
{
    RailItemButton* target = m_items.at(index);
    m_workspace.setActiveDestination(target->destination());
    // The new screen is built by now; the keyboard stays in the rail.
    target->setFocus(Qt::TabFocusReason);
}

void InstrumentRail::showLibraryCount()
{
    // The window does not wait for the library file: the count follows when it has been read.
    const SavedResearchStore& library = m_workspace.savedResearchStore();
    // The saved-research place may be absent from the rail, in which case there is nothing to
    // update. Until the library has been read the badge is given 0; with 12 snapshots loaded it is
    // given 12.
    if (RailItemButton* vault = item(ConsoleDestination::savedResearch))
        vault->setCountBadge(library.isLoaded() ? int(library.artifacts().size()) : 0);
}

void InstrumentRail::showSession()
{
    const auto& session = m_workspace.identityStore().session();
    // The session may be absent, so it is tested before its flag is read; a session that is not
    // authenticated counts as signed out.
    const bool signedIn = session && session->authenticated;
    QString name;
    // Falls back from the display name to the email and then to an empty string, for which the
    // plate shows "Signed In".
    if (signedIn)
        name = session->displayName.value_or(session->email.value_or(QString()));
    m_accountPlate->setSignedIn(signedIn, name);
}

void InstrumentRail::resizeEvent(QResizeEvent* event)
{
    // The backdrop is in no layout, so it has to be fitted to the rail by hand at each resize.
    m_backdrop->setGeometry(rect());
    SurfaceFill::resizeEvent(event);
}
