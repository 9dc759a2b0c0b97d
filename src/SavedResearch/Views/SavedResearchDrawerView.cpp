/*
 * Shows the library of saved snapshots as a filtered, scrolling list of cards, with an empty page
 * and a reading page in the same place. Store signals drive it: a change of the list refreshes the
 * picker's total, filters the snapshots anew and matches the cards to them, and a change of the
 * error sets the banner. Cards are built lazily, so the built ones stand for the first entries of
 * the shown list, in the same order, and more follow on scrolling or resizing. Reading the list or
 * the error would block until the file is read, so the handlers first ask whether it is loaded.
 * Deletes and imports go to the store, and the list follows from its signals.
 */
#include "SavedResearch/Views/SavedResearchDrawerView.h"

#include "Design/ConsoleBannerArea.h"
#include "Design/ConsoleBannerBar.h"
#include "Design/ConsoleBusyIndicator.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleLayouts.h"
#include "Design/ConsoleModuleControlBar.h"
#include "Design/ConsoleRule.h"
#include "Design/ConsoleScrollPage.h"
#include "Design/ConsoleSymbol.h"
#include "Design/ConsoleSymbolView.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "SavedResearch/SavedResearchDrawerModel.h"
#include "SavedResearch/SavedResearchStore.h"
#include "SavedResearch/Views/SavedResearchArtifactCard.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMultiHash>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int filterSpacing = 10;
constexpr int filterPickerWidth = 240;
constexpr int emptyStateSpacing = 12;
constexpr qreal emptyStateSymbolPoints = 34.0;
constexpr int emptyStateHintWidth = 480;
constexpr int listInset = 22;
constexpr int cardSpacing = 14;
// Cards are built this many at a time, until the list reaches a screen's height below the
// visible part.
constexpr qsizetype cardsPerBatch = 8;
constexpr qreal importSymbolPoints = 13.0;

// Qt spells the shortcut the way the platform does: "Ctrl+S" on Linux and Windows, the Command
// sign with S on macOS, where Qt::CTRL stands for the Command key.
QString saveShortcutText()
{
    return QKeySequence(Qt::CTRL | Qt::Key_S).toString(QKeySequence::NativeText);
}

} // namespace

// The store is held by reference and must outlive the drawer. The filter entries are made from
// m_places because places has been moved from by then; members are initialised in the order of
// their declaration, so m_places has to be declared before m_filterEntries.
SavedResearchDrawerView::SavedResearchDrawerView(
    SavedResearchStore& store, QList<DestinationPresentation> places,
    std::function<void(const ResearchArtifactEnvelope&)> onRestore, MetricOrder metricOrder,
    QWidget* parent)
    : SurfaceFill(ConsoleTheme::canvasBackground(), parent), m_store(store),
      m_places(std::move(places)),
      m_filterEntries(SavedResearchDrawerModel::filterEntries(m_places)),
      m_onRestore(std::move(onRestore)), m_metricOrder(std::move(metricOrder))
{
    setObjectName(QStringLiteral("savedResearchWorkspace"));

    m_errorBanner = new ConsoleBannerBar(QStringLiteral("exclamationmark.triangle.fill"),
                                         ConsoleTheme::crimson(), QString(), this);
    m_errorBanner->setObjectName(QStringLiteral("savedResearchErrorBanner"));

    // A stacked layout shows the first page added to it, here the empty state, until another is
    // made current. The pages must exist before the first refresh at the end of the constructor,
    // which fills and switches them.
    m_content = new QStackedLayout;
    m_content->addWidget(buildEmptyState());
    m_content->addWidget(buildReadingState());
    m_content->addWidget(buildCardList());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildControlBar());
    auto* controlBarRule = new ConsoleRule(this);
    layout->addWidget(controlBarRule);
    layout->addLayout(m_content, 1);
    (new ConsoleBannerArea(this, controlBarRule))->addBanner(m_errorBanner);

    // The signals are connected before startReading() is called, so nothing the read announces can
    // be missed.
    connect(&m_store, &SavedResearchStore::artifactsChanged, this,
            &SavedResearchDrawerView::artifactsChanged);
    connect(&m_store, &SavedResearchStore::lastErrorChanged, this,
            &SavedResearchDrawerView::lastErrorChanged);
    // A library still being read is not waited for: the list shows once it has been read.
    connect(&m_store, &SavedResearchStore::loaded, this, [this] {
        // The two handlers below hold back while the library is unread, so they are run again here
        // to fill in what they skipped.
        m_busyIndicator->hide();
        artifactsChanged();
        lastErrorChanged();
    });
    m_store.startReading(); // the drawer shows the list: it is read now if it was not yet
    if (!m_store.isLoaded()) {
        // Until the library is read the drawer says so, with no count and no list rather than
        // an empty library.
        m_filterPicker->setItemText(0, QStringLiteral("All Modules"));
        m_content->setCurrentWidget(m_readingState);
        m_busyIndicator->show();
    }
    // Both calls are made in either case. With the library read they fill the drawer at once;
    // without it the first returns early and the second merely hides the banner.
    artifactsChanged();
    lastErrorChanged();
}

QWidget* SavedResearchDrawerView::buildControlBar()
{
    auto* bar = new ConsoleModuleControlBar(this);

    auto* filter = new QWidget(bar);
    auto* filterRow = new QHBoxLayout(filter);
    filterRow->setContentsMargins(0, 0, 0, 0);
    filterRow->setSpacing(filterSpacing);
    auto* filterLabel = new ConsoleTextLabel(QStringLiteral("Module Filter"), ConsoleFont::kicker(),
                                             ConsoleTheme::secondaryInk(), filter);
    filterLabel->setMaximumLineCount(1);
    filterLabel->setAllowsTruncation(false);
    m_filterPicker = new QComboBox(filter);
    m_filterPicker->setObjectName(QStringLiteral("savedResearchModuleFilter"));
    m_filterPicker->setAccessibleName(QStringLiteral("Module Filter"));
    m_filterPicker->setFixedWidth(filterPickerWidth);
    // Entry 0 stands for all modules, and the places follow from index 1, an offset
    // onFilterActivated relies on. The 0 is a placeholder that the constructor or
    // artifactsChanged() replaces.
    m_filterPicker->addItem(SavedResearchDrawerModel::allModulesEntry(0));
    for (const DestinationPresentation& entry : m_filterEntries)
        m_filterPicker->addItem(entry.title.toString());
    // QComboBox emits activated for a choice made by the user and not when code changes the
    // current entry, so refreshing the picker cannot start a new filtering.
    connect(m_filterPicker, &QComboBox::activated, this,
            &SavedResearchDrawerView::onFilterActivated);
    filterRow->addWidget(filterLabel, 0, Qt::AlignVCenter);
    filterRow->addWidget(m_filterPicker, 0, Qt::AlignVCenter);
    bar->addLeading(filter);

    m_countLabel = new ConsoleTextLabel(QString(), ConsoleFont::numericReadout(),
                                        ConsoleTheme::secondaryInk(), bar);
    m_countLabel->setObjectName(QStringLiteral("savedResearchArtifactCount"));
    m_countLabel->setMaximumLineCount(1);
    m_countLabel->setAllowsTruncation(false);
    bar->addTrailing(m_countLabel);

    m_busyIndicator = new ConsoleBusyIndicator(bar);
    m_busyIndicator->setObjectName(QStringLiteral("savedResearchBusyIndicator"));
    bar->addShrinkingTrailing(m_busyIndicator);

    auto* importButton = new QPushButton(QStringLiteral("Import JSON"), bar);
    importButton->setObjectName(QStringLiteral("importSavedResearchButton"));
    importButton->setFont(ConsoleFont::control());
    importButton->setIcon(ConsoleSymbol::tintedIcon(QStringLiteral("square.and.arrow.down"),
                                                    ConsoleTheme::primaryInk()));
    importButton->setIconSize(ConsoleSymbol::symbolSize(importSymbolPoints));
    // The slot is a coroutine whose task is dropped here. A QCoro task starts at once and runs on
    // without its handle, so the import still completes.
    connect(importButton, &QAbstractButton::clicked, this,
            &SavedResearchDrawerView::onImportClicked);
    bar->addTrailing(importButton);
    return bar;
}

QWidget* SavedResearchDrawerView::buildEmptyState()
{
    // The message stays blank here because it depends on the library and the filter;
    // showArtifacts() sets it. The hint does not change and is set once.
    m_emptyState = new QWidget(this);
    m_emptyState->setObjectName(QStringLiteral("savedResearchEmptyState"));
    auto* symbol = new ConsoleSymbolView(QStringLiteral("tray"), ConsoleTheme::secondaryInk(),
                                         emptyStateSymbolPoints, m_emptyState);
    m_emptyMessage = new ConsoleTextLabel(QString(), ConsoleFont::panelTitle(),
                                          ConsoleTheme::primaryInk(), m_emptyState);
    m_emptyMessage->setObjectName(QStringLiteral("savedResearchEmptyMessage"));
    m_emptyMessage->setAlignment(Qt::AlignCenter);
    auto* hint =
        new ConsoleTextLabel(SavedResearchDrawerModel::emptyStateHint(saveShortcutText()),
                             ConsoleFont::body(), ConsoleTheme::secondaryInk(), m_emptyState);
    hint->setObjectName(QStringLiteral("savedResearchEmptyHint"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setMaximumWidth(emptyStateHintWidth);

    // A row lays out the hint's wrapped lines for its own width (at most 480), where a column
    // would measure them for the column's full width.
    auto* hintRow = new QHBoxLayout;
    hintRow->addStretch(1);
    hintRow->addWidget(hint);
    hintRow->addStretch(1);

    auto* column = new QVBoxLayout(m_emptyState);
    column->setSpacing(emptyStateSpacing);
    column->addStretch(1);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    column->addWidget(m_emptyMessage, 0, Qt::AlignHCenter);
    column->addLayout(hintRow);
    column->addStretch(1);
    return m_emptyState;
}

QWidget* SavedResearchDrawerView::buildReadingState()
{
    m_readingState = new QWidget(this);
    m_readingState->setObjectName(QStringLiteral("savedResearchReadingState"));
    auto* message =
        new ConsoleTextLabel(SavedResearchDrawerModel::readingMessage(), ConsoleFont::secondary(),
                             ConsoleTheme::secondaryInk(), m_readingState);
    message->setObjectName(QStringLiteral("savedResearchReadingMessage"));
    message->setAlignment(Qt::AlignCenter);
    auto* column = new QVBoxLayout(m_readingState);
    column->addStretch(1);
    column->addWidget(message, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return m_readingState;
}

QWidget* SavedResearchDrawerView::buildCardList()
{
    auto* scroller = new ConsoleScrollPage(this);
    scroller->setObjectName(QStringLiteral("savedResearchCardScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    // The list widget follows the width of the viewport, so cards are laid out to fit it and no
    // horizontal scroll bar is needed.
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The drawer paints the canvas; the list lets it show through.
    scroller->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget(scroller);
    list->setAutoFillBackground(false);
    m_cards = new QVBoxLayout(list);
    m_cards->setContentsMargins(listInset, listInset, listInset, listInset);
    m_cards->setSpacing(cardSpacing);
    // The stretch keeps a few cards at the top instead of spreading them over the height. It has
    // to stay the last item: rebuildCards() and buildCardsToFillView() count on it when they clear
    // the layout and insert cards.
    m_cards->addStretch(1);
    scroller->setWidget(list);
    m_cardScroller = scroller;
    // More cards as the user scrolls towards the end, or the view grows.
    connect(scroller->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &SavedResearchDrawerView::buildCardsToFillView);
    // A taller viewport exposes more of the list without necessarily moving the scroll bar, so
    // valueChanged alone would leave a gap below the last built card.
    scroller->viewport()->installEventFilter(this);
    return scroller;
}

// Only looks at the event: it is passed on to the base class, so the viewport still handles its
// own resize. The check for null covers events that arrive before the card list is built.
bool SavedResearchDrawerView::eventFilter(QObject* watched, QEvent* event)
{
    if (m_cardScroller && watched == m_cardScroller->viewport() && event->type() == QEvent::Resize)
        buildCardsToFillView();
    return SurfaceFill::eventFilter(watched, event);
}

void SavedResearchDrawerView::onFilterActivated(int index)
{
    // Picker index 3 is entry 2 of m_filterEntries. With four places, 1 to 4 select a place; 0, a
    // negative index or one past the end clears the filter and shows all modules.
    if (index <= 0 || index > m_filterEntries.size())
        m_filterDestination.reset();
    else
        m_filterDestination = m_filterEntries.at(index - 1).destination;
    showArtifacts();
}

QCoro::Task<> SavedResearchDrawerView::onImportClicked()
{
    // The store reports a failed or cancelled import through lastError; only a snapshot that
    // was verified and stored is restored, and only while the drawer is still on the screen.
    const QPointer<SavedResearchDrawerView> self(this);
    // The window keeps running while this waits, and the drawer may be destroyed meanwhile. After
    // this line no member may be touched until self has been tested.
    const std::optional<ResearchArtifactEnvelope> imported = co_await m_store.importWithOpenPanel();
    if (self && imported && m_onRestore)
        m_onRestore(*imported);
}

void SavedResearchDrawerView::artifactsChanged()
{
    if (!m_store.isLoaded())
        return; // the picker, the count and the list follow the library's read
    // Renaming the current entry makes a combo box emit currentTextChanged; the blocker keeps the
    // picker silent until this method returns.
    const QSignalBlocker blocker(m_filterPicker);
    m_filterPicker->setItemText(
        0, SavedResearchDrawerModel::allModulesEntry(m_store.artifacts().size()));
    showArtifacts();
}

void SavedResearchDrawerView::lastErrorChanged()
{
    // Asking for lastError() too early would wait for the read on the window's thread, so an
    // unread library counts as having no error yet.
    const std::optional<QString> error =
        m_store.isLoaded() ? m_store.lastError() : std::optional<QString>();
    m_errorBanner->setText(error.value_or(QString()));
    m_errorBanner->setVisible(error.has_value());
}

// Replacing m_shown breaks its match with m_builtCards until rebuildCards() has run, so that call
// must come before buildCardsToFillView(), which continues from the number of built cards. The
// rebuild starts from the cards built before, but at least 8 and at most what is shown: 3 built
// and 30 shown gives 8, 20 built and 5 shown gives 5.
void SavedResearchDrawerView::showArtifacts()
{
    if (!m_store.isLoaded())
        return;
    m_shown = SavedResearchDrawerModel::filtered(m_store.artifacts(), m_filterDestination);
    // This counts the filtered list, while the picker's first entry counts the whole library: with
    // 12 snapshots and 3 in the chosen module, the label gets 3 and the picker 12.
    m_countLabel->setText(SavedResearchDrawerModel::artifactCount(m_shown.size()));
    // As many cards as were on show, so the part of the list the user looked at stays built.
    rebuildCards(std::min(m_shown.size(), std::max(cardsPerBatch, m_builtCards.size())));
    // Tops up the list where the cards just rebuilt do not reach far enough below the visible
    // part.
    buildCardsToFillView();

    // The message is given the size of the whole library, not of the filtered list, so that a
    // filter without matches can be told from an empty library, and both from a file that could
    // not be read.
    m_emptyMessage->setText(SavedResearchDrawerModel::emptyStateMessage(m_store.artifacts().size(),
                                                                        m_store.fileUnread()));
    m_content->setCurrentWidget(m_shown.isEmpty() ? m_emptyState : m_cardScroller);
}

// Makes the layout hold cards for the first count entries of m_shown, which must have at least
// that many. Reusing cards saves building them again when the filter or the library changes.
void SavedResearchDrawerView::rebuildCards(qsizetype count)
{
    // The cards of snapshots still shown move to their new places; the others go. A card may be
    // the sender of the click that changed the list, so it is only taken out of view here and
    // deleted once control is back in the event loop.
    QMultiHash<QUuid, BuiltCard> spare;
    for (const BuiltCard& built : std::as_const(m_builtCards))
        spare.insert(built.envelope.id, built);
    // Stops at one item, the stretch. Deleting what takeAt returns removes the layout's item and
    // not the card, which remains a child of the list widget and can be inserted again.
    while (m_cards->count() > 1)
        delete m_cards->takeAt(0);
    QList<BuiltCard> next;
    next.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const ResearchArtifactEnvelope& envelope = m_shown.at(i);
        auto reused = spare.find(envelope.id);
        // Several cards may share an id, so this walks through them to one whose whole envelope is
        // equal. The same id with other content does not match: the old card would show, restore
        // and export the outdated snapshot.
        while (reused != spare.end() && reused.key() == envelope.id &&
               !(reused->envelope == envelope))
            ++reused;
        if (reused != spare.end() && reused.key() == envelope.id) {
            next.append(*reused);
            // A card taken is struck from the spares, so that two equal snapshots in the list
            // never end up with the same widget.
            spare.erase(reused);
        } else {
            next.append({envelope, makeCard(envelope)});
        }
        // At step i the layout holds i cards and the stretch, so position i is just ahead of the
        // stretch.
        m_cards->insertWidget(i, next.last().card);
    }
    // What is left among the spares has no place in the new list: it was filtered out, deleted,
    // replaced, or lies beyond count.
    for (const BuiltCard& gone : std::as_const(spare))
        ConsoleLayouts::retire(gone.card);
    m_builtCards = std::move(next);
    // A layout shows a widget added to a visible parent only later; the list is complete now.
    for (const BuiltCard& built : std::as_const(m_builtCards))
        built.card->show();
}

void SavedResearchDrawerView::buildCardsToFillView()
{
    const QScrollBar* scroll = m_cardScroller->verticalScrollBar();
    // The visible part ends at the scroll value plus one viewport height, and one more height is
    // built ahead. Scrolled to 300 in a viewport 700 high, the view ends at 1000 and cards are
    // built until the list wants 1700.
    const int wanted = scroll->value() + 2 * m_cardScroller->viewport()->height();
    // The size hint is asked again after each batch. A round adds at least one card, so the loop
    // ends when the list is tall enough or, at the latest, when all shown snapshots have cards.
    while (m_builtCards.size() < m_shown.size() &&
           m_cards->parentWidget()->sizeHint().height() < wanted) {
        // The last batch may be short: with 16 of 20 built, end is 20 rather than 24.
        const qsizetype end = std::min(m_shown.size(), m_builtCards.size() + cardsPerBatch);
        for (qsizetype i = m_builtCards.size(); i < end; ++i) {
            SavedResearchArtifactCard* card = makeCard(m_shown.at(i));
            m_builtCards.append({m_shown.at(i), card});
            m_cards->insertWidget(m_cards->count() - 1, card);
            // A layout gives a hidden widget no height. Without showing the card now, the size
            // hint would not grow and the loop would build the whole list.
            card->show();
        }
    }
}

// The slots capture the envelope by value, since m_shown, where it usually comes from, is replaced
// on the next change while the card may live on. Without a metric order function the card gets an
// empty order.
SavedResearchArtifactCard*
SavedResearchDrawerView::makeCard(const ResearchArtifactEnvelope& envelope)
{
    auto* card = new SavedResearchArtifactCard(
        envelope, ConsolePlaces::title(m_places, envelope.destination),
        m_metricOrder ? m_metricOrder(envelope.destination) : QStringList(),
        m_cards->parentWidget());
    connect(card, &SavedResearchArtifactCard::restoreRequested, this, [this, envelope] {
        if (m_onRestore)
            m_onRestore(envelope);
    });
    connect(card, &SavedResearchArtifactCard::exportRequested, this,
            [this, envelope] { m_store.exportWithSavePanel(envelope); });
    // The store writes the library first and then announces the change, which retires this card
    // through artifactsChanged(). If the write fails the card stays and the banner gives the
    // reason.
    connect(card, &SavedResearchArtifactCard::deleteRequested, this,
            [this, envelope] { m_store.remove(envelope); });
    return card;
}
