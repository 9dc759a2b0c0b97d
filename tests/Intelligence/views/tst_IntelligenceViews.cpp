/*
 * Drives the assistant's widgets with synthetic keys, clicks and drags and checks what they show,
 * signal, copy and open. Most tests hand a new widget to a Shown, which puts it in an exposed
 * window with a recording clipboard, then act on it and read its state back through its accessors.
 * A UrlRecorder takes the place of the desktop's handlers where links are clicked. Widgets that
 * finish their layout over several turns of the event loop are polled with the QTRY macros, while
 * plain comparisons right after a call demand an immediate result. Methods ending in _data supply
 * the rows for the test of the same name.
 */
#include "DerivativesModeler/ModelerPresets.h"
#include "DerivativesModeler/NativeModelerMath.h"
#include "DerivativesModeler/Views/NativePayoffChartView.h"
#include "DerivativesModeler/Views/NativeSurface3DCanvas.h"
#include "DerivativesModeler/Views/NativeSurface3DView.h"
#include "Design/ConsoleClipboard.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "Design/ConsoleTextLabel.h"
#include "Intelligence/Views/InlineIntelligenceModelExhibit.h"
#include "Intelligence/Views/IntelligenceComposerEditor.h"
#include "Intelligence/Views/IntelligenceMarkdownTable.h"
#include "Intelligence/Views/IntelligenceMarkdownView.h"
#include "UrlRecorder.h"
#include "support/RecordingClipboard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

namespace {

// A widget in a shown window of a desktop size, so clicks land inside it.
template <typename W> struct Shown
{
    // Held by value: adding the widget to this window's layout makes it a child, so the window's
    // destructor deletes it and tests pass a bare new without freeing it.
    QWidget window;
    W* widget;
    // The console's clipboard, as the window installs it over its screens.
    std::shared_ptr<RecordingClipboard> clipboard = std::make_shared<RecordingClipboard>();

    // Returns once the window is exposed, so a test can send input and read geometry straight
    // away.
    explicit Shown(W* w) : widget(w)
    {
        // The pointer is shared, so a test can read the copied texts from its own member while the
        // window uses the same recorder.
        ConsoleClipboard::install(window, clipboard);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(widget);
        // The stretch takes the spare height of the 900 point window, which leaves the widget at
        // about the height it asks for. The composer's height checks need this.
        layout->addStretch(1);
        window.resize(1100, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // Gives null when no descendant has both the name and the type. The default QWidget type
    // matches any widget of that name, which suits checks that something is absent.
    template <typename T = QWidget> T* find(const QString& objectName) const
    {
        return window.findChild<T*>(objectName);
    }
};

// A null point means the widget's centre. QPoint(0, 0) is also null, and linkPosition returns that
// same value where there is no link, so clicking such a result lands in the middle of the widget,
// not on its corner.
void click(QWidget& widget, QPoint at = QPoint())
{
    QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier,
                      at.isNull() ? widget.rect().center() : at);
}

// Everything a surface scene paints: cells, zero plane, cross-sections and marker.
QRectF drawnBounds(const NativeSurface3DGeometry::Scene& scene)
{
    // One polygon collects all corners just for its bounding rectangle, so the order of the points
    // and the lines between them have no meaning.
    QPolygonF points;
    for (const NativeSurface3DGeometry::Quad& quad : scene.quads)
        points += QPolygonF(QList<QPointF>(quad.corners.begin(), quad.corners.end()));
    // The zero plane is optional: a scene without one adds no points here.
    if (scene.zeroPlane)
        points += QPolygonF(QList<QPointF>(scene.zeroPlane->begin(), scene.zeroPlane->end()));
    points += QPolygonF(scene.rowLine);
    points += QPolygonF(scene.columnLine);
    // The marker is a rectangle, not a list of points, so it is united with the bounds afterwards,
    // and only if the scene has one.
    QRectF bounds = points.boundingRect();
    if (scene.marker)
        bounds = bounds.united(*scene.marker);
    return bounds;
}

// Builds the object name under which a preset's button is found: the raw value up to its first
// space, with hyphens removed. A raw value of the form "A-B C" would give "surfaceCameraPresetAB".
// Renaming a preset therefore changes the name searched for here.
QString presetButton(ModelerCameraPreset preset)
{
    return QStringLiteral("surfaceCameraPreset") +
           ModelerCameraPresets::rawValue(preset).section(u' ', 0, 0).replace(u'-', QString());
}

// Builds a priced result from the first preset's inputs, which the exhibit tests also use to work
// out the values they expect. Without a surface, mainSurface stays unset and the exhibit has just
// the payoff to show.
ModelerAuthoritativeOutput outputWithSurface(bool withSurface)
{
    ModelerAuthoritativeOutput output;
    output.title = QStringLiteral("NVDA 140/150 Bull Call Spread");
    output.subtitle = QStringLiteral("Theoretical P&L");
    output.inputs = ModelerPresets::all().first().inputs;
    output.perspective = ModelerPerspective::volatility;
    if (withSurface)
        output.mainSurface = ModelerSurfaceGrid::preview(output.inputs, false, 28, 20);
    output.disclosure = QStringLiteral("Theoretical model.");
    return output;
}

} // namespace

// The assistant's own widgets, offscreen: the composer's keys, the Markdown view's text and links,
// and the inline exhibit.
class tst_IntelligenceViews : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives one key pressed after "Spread?" has been typed, the number of submits it
    // should cause and the whole text the editor should then hold.
    void composerKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("submits");
        QTest::addColumn<QString>("text");

        QTest::newRow("Return submits and inserts nothing")
            << int(Qt::Key_Return) << Qt::KeyboardModifiers() << 1 << "Spread?";
        // The keypad key arrives with its own modifier flag, so a rule that submits only when no
        // modifier is set would fail this row.
        QTest::newRow("keypad Enter submits")
            << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 1 << "Spread?";
        QTest::newRow("Control+Return submits: only Shift breaks the line")
            << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier) << 1 << "Spread?";
        QTest::newRow("Shift+Return breaks the line")
            << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier) << 0 << "Spread?\n";
        // Both flags are set at once: the editor has to look for Shift among the modifiers, since
        // comparing the whole set with Shift alone would miss this case.
        QTest::newRow("Shift+keypad Enter breaks the line")
            << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::KeypadModifier)
            << 0 << "Spread?\n";
        QTest::newRow("other keys edit")
            << int(Qt::Key_A) << Qt::KeyboardModifiers() << 0 << "Spread?a";
    }

    // Types the common start, presses the row's key once, then compares submits, text and the last
    // reported edit.
    void composerKeys()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, submits);
        QFETCH(QString, text);
        Shown shown(new IntelligenceComposerEditor);
        IntelligenceComposerEditor& editor = *shown.widget;
        // Both spies are attached before the typing, so the edit spy holds at least the reports
        // for "Spread?" by the time its last entry is read.
        QSignalSpy submitted(&editor, &IntelligenceComposerEditor::submitRequested);
        QSignalSpy edited(&editor, &IntelligenceComposerEditor::textEdited);
        editor.setFocus();
        QTest::keyClicks(&editor, QStringLiteral("Spread?"));
        QTest::keyClick(&editor, Qt::Key(key), modifiers);
        QCOMPARE(submitted.size(), submits);
        QCOMPARE(editor.text(), text);
        // A submitting key reports no edit of its own that differs: in those rows the last report
        // is still "Spread?", which proves that no line break was slipped in and announced.
        QCOMPARE(edited.last().first().toString(), text);
    }

    // While an input method composes, Return belongs to the composition.
    void returnDuringCompositionDoesNotSubmit()
    {
        Shown shown(new IntelligenceComposerEditor);
        IntelligenceComposerEditor& editor = *shown.widget;
        QSignalSpy submitted(&editor, &IntelligenceComposerEditor::submitRequested);
        editor.setFocus();
        // The character is sent as preedit text, which the input method may still change and which
        // is not yet part of the document.
        QInputMethodEvent composing(QStringLiteral("\u304b"), {});
        QApplication::sendEvent(&editor, &composing);
        QVERIFY(editor.isComposing());
        QTest::keyClick(&editor, Qt::Key_Return);
        QCOMPARE(submitted.size(), 0);

        // An event with a commit string and no preedit text ends the composition. The same key
        // that was swallowed before must now submit, exactly once.
        QInputMethodEvent committed;
        committed.setCommitString(QStringLiteral("\u304b"));
        QApplication::sendEvent(&editor, &committed);
        QVERIFY(!editor.isComposing());
        QTest::keyClick(&editor, Qt::Key_Return);
        QCOMPARE(submitted.size(), 1);
    }

    // The host's text replaces the shown one only when it differs, so the caret survives typing;
    // a read-only editor still reports Return and takes no text.
    void boundTextAndReadOnly()
    {
        Shown shown(new IntelligenceComposerEditor);
        IntelligenceComposerEditor& editor = *shown.widget;
        QSignalSpy edited(&editor, &IntelligenceComposerEditor::textEdited);
        editor.setFocus();
        QTest::keyClicks(&editor, QStringLiteral("abcd"));
        // textCursor() returns a copy, so the moved caret takes effect only when it is set back on
        // the editor.
        QTextCursor caret = editor.textCursor();
        caret.setPosition(2);
        editor.setTextCursor(caret);
        // The count after typing is the baseline: neither of the two setText calls below may raise
        // it.
        const qsizetype edits = edited.size();
        // Setting equal text has to leave the document alone. Replacing it would lose the caret's
        // place between "b" and "c", position 2.
        editor.setText(QStringLiteral("abcd"));
        QCOMPARE(editor.textCursor().position(), 2);
        editor.setText(QString());
        QCOMPARE(editor.text(), QString());
        QCOMPARE(edited.size(), edits); // the host's own change is not an edit

        editor.setDisabledForInput(true);
        // This spy starts once input is disabled, so its count covers the read-only phase.
        // Shift+Return comes first and must add neither a line nor a submit; the plain Return
        // after it accounts for the single one.
        QSignalSpy submitted(&editor, &IntelligenceComposerEditor::submitRequested);
        QTest::keyClicks(&editor, QStringLiteral("x"));
        QTest::keyClick(&editor, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(editor.text(), QString());
        QTest::keyClick(&editor, Qt::Key_Return);
        QCOMPARE(submitted.size(), 1);
        // Enabling input again must restore typing; "y" alone also shows that the refused "x" was
        // not kept back and inserted later.
        editor.setDisabledForInput(false);
        QTest::keyClicks(&editor, QStringLiteral("y"));
        QCOMPARE(editor.text(), QStringLiteral("y"));
    }

    // Starts at the minimum height while empty, grows for two lines and stops at the maximum for
    // eight. The heights are read right after setText with no turn of the event loop, so the
    // editor must resize itself within that call.
    void composerGrowsWithItsText()
    {
        Shown shown(new IntelligenceComposerEditor);
        IntelligenceComposerEditor& editor = *shown.widget;
        QCOMPARE(editor.height(), IntelligenceComposerEditor::minimumHeight);
        // Two lines fit without a scroll bar.
        editor.setText(QStringLiteral("1\n2"));
        QVERIFY(editor.height() > IntelligenceComposerEditor::minimumHeight);
        // A scroll bar maximum of 0 means the whole document fits in the viewport.
        QCOMPARE(editor.verticalScrollBar()->maximum(), 0);
        editor.setText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8"));
        QCOMPARE(editor.height(), IntelligenceComposerEditor::maximumHeight);
    }

    // Covers in one source how each kind of block is read, which of them count as texts, and where
    // they are placed.
    void markdownBlocksShowTheirText()
    {
        // The source holds several edge cases: raw HTML, which stays as literal text; a row with a
        // third cell under two headers; a row with one cell; and a "---" directly after the rows,
        // which must end the table and become a divider.
        const QString source = QStringLiteral("## Greeks\n- **Delta** <b>0.42</b>\n\n| Leg | "
                                              "Strike |\n|---|---|\n| Long | 140 | x |\n"
                                              "| Short |\n---\nDone.");
        Shown shown(new IntelligenceMarkdownView(source));
        IntelligenceMarkdownView& view = *shown.widget;
        // Bold markers are gone, and neither table cells nor the divider appear in this list. The
        // indexes given to textRect below follow it, so 2 is "Done." although a table and a
        // divider stand before it.
        QCOMPARE(view.texts(),
                 (QStringList{QStringLiteral("Greeks"), QStringLiteral("Delta <b>0.42</b>"),
                              QStringLiteral("Done.")}));
        // Laid out in slices of the window's time: a slow machine takes more turns of the loop.
        QTRY_VERIFY(view.isComplete());
        // The surplus cell "x" is dropped without being reported as an omission.
        QVERIFY(view.omissions().isEmpty());
        // A table is one drawn grid: the headers, then each row's cells, as many as there are
        // headers.
        QTRY_COMPARE(view.tables().size(), 1);
        const IntelligenceMarkdownTable& table = *view.tables().first();
        QCOMPARE(table.columnCount(), 2);
        // The header row is not counted, so row 0 is "Long".
        QCOMPARE(table.rowCount(), 2);
        QCOMPARE(table.headerText(0), QStringLiteral("Leg"));
        QCOMPARE(table.headerText(1), QStringLiteral("Strike"));
        QCOMPARE(table.cellText(0, 0), QStringLiteral("Long"));
        QCOMPARE(table.cellText(0, 1), QStringLiteral("140"));
        QCOMPARE(table.cellText(1, 0), QStringLiteral("Short"));
        // The short row is filled up to the header count with empty text.
        QCOMPARE(table.cellText(1, 1), QString());
        // One under another, in reading order, none overlapping: heading, list item, table,
        // divider and the last paragraph below the table.
        const QRect heading = view.textRect(0);
        const QRect item = view.textRect(1);
        const QRect done = view.textRect(2);
        QVERIFY(heading.bottom() < item.top());
        QVERIFY(item.left() > heading.left()); // after its marker
        // textRect is in the view's coordinates, so the table's rectangle is mapped into them
        // before the two are compared.
        const QRect grid(table.mapTo(&view, QPoint(0, 0)), table.size());
        QVERIFY2(item.bottom() < grid.top() && grid.bottom() < done.top(),
                 qPrintable(QStringLiteral("item %1, table %2 to %3, last %4")
                                .arg(item.bottom())
                                .arg(grid.top())
                                .arg(grid.bottom())
                                .arg(done.top())));
        // The window's layout gives the view the height of its new content at its next turn.
        QTRY_VERIFY(view.textRect(2).bottom() < view.height());
    }

    // Code shows as written, line by line in the monospaced font; the fence's language word is
    // no content, and inline code stays within its paragraph.
    void fencedCodeShowsItsLines()
    {
        // The sample puts inline code and a fenced block in one answer, so both ways of showing
        // code are checked against the same list of texts.
        Shown shown(new IntelligenceMarkdownView(
            QStringLiteral("The net premium is `9.85 - 5.60`:\n```python\npremium = 9.85 - 5.60\n"
                           "print(premium)\n```")));
        IntelligenceMarkdownView& view = *shown.widget;
        QCOMPARE(view.texts(), (QStringList{QStringLiteral("The net premium is 9.85 - 5.60:"),
                                            QStringLiteral("premium = 9.85 - 5.60\n"
                                                           "print(premium)")}));
        // Two lines, however wide the block: the line break is kept, nothing is joined.
        const int lineHeight = QFontMetrics(ConsoleFont::monospaced(12.5)).lineSpacing();
        const int height = view.textRect(1).height();
        // The range accepts two lines and rules out one or three, with 2 points of slack below. At
        // a line spacing of 16, for example, heights from 30 to 47 pass.
        QVERIFY2(height >= 2 * lineHeight - 2 && height < 3 * lineHeight,
                 qPrintable(QString::number(height)));
        // A drag over the block copies its lines as written.
        const QRect code = view.textRect(1);
        // The press is just inside the first line's start. The release is on the last line, half
        // the block's width across, which must lie past the end of the short "print(premium)" for
        // that line to be selected whole.
        QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, code.topLeft() + QPoint(1, 3));
        QTest::mouseMove(&view, code.bottomLeft() + QPoint(code.width() / 2, -3));
        QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier,
                            code.bottomLeft() + QPoint(code.width() / 2, -3));
        QCOMPARE(view.selectedText(), QStringLiteral("premium = 9.85 - 5.60\nprint(premium)"));
    }

    // Cells are drawn, yet their web links open and their rows copy as tab-separated lines.
    void tableLinksOpenAndRowsCopy()
    {
        // Declared before the window so that the handler is in place before any click and is
        // removed only after the widgets are gone.
        UrlRecorder desktop({QStringLiteral("https")});
        Shown shown(new IntelligenceMarkdownView(
            QStringLiteral("| Note | Strike |\n|---|---|\n| [primer](https://cboe.com/x) | 140 "
                           "|\n| *short* | 150 |")));
        QTRY_COMPARE(shown.widget->tables().size(), 1);
        IntelligenceMarkdownTable* table = shown.widget->tables().first();
        // Cells have no widgets of their own, so the table itself is clicked at the point it gives
        // for the link in row 0, column 0.
        click(*table, table->linkPosition(0, 0));
        QCOMPARE(desktop.opened, (QList<QUrl>{QUrl(QStringLiteral("https://cboe.com/x"))}));
        // The cell has emphasis but no link, and a null point is how the table says so.
        QCOMPARE(table->linkPosition(1, 0), QPoint());

        table->setFocus();
        // Row indexes leave out the header, so this selects the row with strike 150. Press and
        // release at one spot pick a row without dragging across others.
        QTest::mousePress(table, Qt::LeftButton, Qt::NoModifier, table->rowRect(1).center());
        QTest::mouseRelease(table, Qt::LeftButton, Qt::NoModifier, table->rowRect(1).center());
        QTest::keySequence(table, QKeySequence::Copy);
        // The header line is copied along with the selected row, and "*short*" loses its markers.
        // value(0) yields an empty string if nothing was recorded, so a missing copy fails the
        // comparison and does not stop the program.
        QCOMPARE(shown.clipboard->texts.value(0), QStringLiteral("Note\tStrike\nshort\t150"));
        QTest::keySequence(table, QKeySequence::SelectAll);
        QTest::keySequence(table, QKeySequence::Copy);
        // The recorder keeps every text it is given, so the first copy is still expected ahead of
        // the second.
        QCOMPARE(shown.clipboard->texts,
                 (QStringList{QStringLiteral("Note\tStrike\nshort\t150"),
                              QStringLiteral("Note\tStrike\nprimer\t140\nshort\t150")}));
    }

    // A click opens a web link and nothing else; the other links are plain text.
    void onlyWebLinksOpen()
    {
        // The refused schemes are registered too: if the view did pass one on, it would land in
        // the recorder and fail the test.
        UrlRecorder desktop({QStringLiteral("http"), QStringLiteral("https"),
                             QStringLiteral("javascript"), QStringLiteral("file"),
                             QStringLiteral("yarvo-mac")});
        Shown shown(new IntelligenceMarkdownView(QStringLiteral(
            "[js](javascript:alert(1)) [key](file:///etc/passwd) [sign](yarvo-mac://auth?ticket=x) "
            "then [the primer](https://www.cboe.com/education/) and [plain](http://sec.gov/)")));
        IntelligenceMarkdownView& view = *shown.widget;
        // Refused links keep their labels, so the sentence reads whole and all five labels stay in
        // a single text.
        QCOMPARE(view.texts(),
                 QStringList{QStringLiteral("js key sign then the primer and plain")});
        // A refused address has no position, which shows that the view does not treat it as a link
        // at all.
        for (const char* refused :
             {"javascript:alert(1)", "file:///etc/passwd", "yarvo-mac://auth?ticket=x"})
            QCOMPARE(view.linkPosition(QUrl(QString::fromLatin1(refused))), QPoint());

        const QRect paragraph = view.textRect(0);
        // Aimed by hand at the first letters of the paragraph, because linkPosition gives no point
        // for this label.
        click(view, paragraph.topLeft() + QPoint(3, paragraph.height() / 2)); // on "js"
        QVERIFY(desktop.opened.isEmpty());
        click(view, view.linkPosition(QUrl(QStringLiteral("https://www.cboe.com/education/"))));
        click(view, view.linkPosition(QUrl(QStringLiteral("http://sec.gov/"))));
        QCOMPARE(desktop.opened,
                 (QList<QUrl>{QUrl(QStringLiteral("https://www.cboe.com/education/")),
                              QUrl(QStringLiteral("http://sec.gov/"))}));

        // The gate itself refuses what is not a web address, whoever asks.
        QVERIFY(!IntelligenceMarkdownView::openLink(QUrl(QStringLiteral("javascript:alert(1)"))));
        QVERIFY(!IntelligenceMarkdownView::openLink(QUrl(QStringLiteral("file:///etc/passwd"))));
        // Still the two addresses from the clicks above: the refused calls reached no handler.
        QCOMPARE(desktop.opened.size(), 2);
    }

    // A drag selects within a paragraph and on across the next; Copy takes what was selected.
    void textIsSelectableAndCopied()
    {
        Shown shown(new IntelligenceMarkdownView(
            QStringLiteral("Delta is **positive**.\n\n- Gamma is small.")));
        IntelligenceMarkdownView& view = *shown.widget;
        // The drag runs along the vertical middle of this rectangle, which covers the full text
        // because the sentence fits on one line in the 1100 point window.
        const QRect first = view.textRect(0);
        const int middle = first.center().y();
        QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, QPoint(first.left() + 1, middle));
        QTest::mouseMove(&view, QPoint(first.right() - 2, middle));
        QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier,
                            QPoint(first.right() - 2, middle));
        QCOMPARE(view.selectedText(), QStringLiteral("Delta is positive."));
        // Through the console's clipboard; the desktop's is never reached for directly.
        QApplication::clipboard()->setText(QStringLiteral("earlier"));
        QTest::keySequence(&view, QKeySequence::Copy);
        QCOMPARE(shown.clipboard->texts, QStringList{QStringLiteral("Delta is positive.")});
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("earlier"));

        const QRect second = view.textRect(1);
        // A fresh press starts a new selection, so the first sentence appears once in the result.
        // The blocks are joined by one line break, and the list marker is not part of the copied
        // text.
        QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, QPoint(first.left() + 1, middle));
        QTest::mouseMove(&view, QPoint(second.right() - 2, second.center().y()));
        QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier,
                            QPoint(second.right() - 2, second.center().y()));
        QCOMPARE(view.selectedText(), QStringLiteral("Delta is positive.\nGamma is small."));
    }

    void anAnswerBackAtItsWidthKeepsItsHeight_data()
    {
        // The changes are relative to the width the view gets in its window. They cover a small
        // loss, a large loss that rewraps most long paragraphs, and a gain.
        QTest::addColumn<int>("change"); // points added to the width, then taken away again
        QTest::newRow("narrowed by a scroll bar and back") << -15;
        QTest::newRow("half as wide and back") << -540;
        QTest::newRow("wider and back") << 300;
    }

    // An answer made narrower or wider and given its width back before it was measured again (a
    // scroll bar that came and went, a screen built again) has the heights it was measured at
    // there: never an estimate of an estimate, so it stands as the user left it.
    void anAnswerBackAtItsWidthKeepsItsHeight()
    {
        QFETCH(int, change);
        QString source;
        // Paragraph n has 7 × n filler words, from 7 up to 168, so the blocks wrap to very
        // different heights and a rough estimate would show. Every fourth one is followed by a
        // short list item, six in all.
        for (int paragraph = 1; paragraph <= 24; ++paragraph) {
            source += QStringLiteral("Paragraph %1: ").arg(paragraph);
            for (int word = 0; word < 7 * paragraph; ++word)
                source += QStringLiteral("vega%1 ").arg(word % 13);
            source += paragraph % 4 == 0 ? QStringLiteral("\n- a shorter item of a list\n\n")
                                         : QStringLiteral("\n\n");
        }
        Shown shown(new IntelligenceMarkdownView(source));
        IntelligenceMarkdownView& view = *shown.widget;
        QTRY_VERIFY(view.isComplete());
        const int width = view.width();
        const int height = view.heightForWidth(width);
        // The last text lies below everything else, so its rectangle shifts if the height of any
        // block above it changes.
        const QRect lastText = view.textRect(int(view.texts().size()) - 1);

        // No event loop runs between the two resizes, so the view gets no chance to measure itself
        // at the changed width and holds only estimates there.
        view.resize(width + change, view.height());
        QVERIFY(!view.isComplete()); // estimated at that width
        view.resize(width, view.height());
        // Checked without waiting: the heights measured at this width must be taken up again
        // within the resize itself, not worked out anew over later turns.
        QVERIFY(view.isComplete());
        QCOMPARE(view.heightForWidth(width), height);
        QCOMPARE(view.textRect(int(view.texts().size()) - 1), lastText);
    }

    // A table past the reading's row limit shows its first rows, and a note above the answer says
    // how many were left out; the answer, long enough to be read on a worker, arrives whole.
    void answerPastALimitSaysWhatIsLeftOut()
    {
        QString source = QStringLiteral("Rows follow.\n\n| n |\n|---|\n");
        // Five rows more than the default limit allows. With the 20000 named in the note below,
        // that makes 20005 rows, numbered 0 to 20004, of which the last five are left out.
        const int rows = IntelligenceMarkdownLimits().tableRows + 5;
        for (int row = 0; row < rows; ++row)
            source += QStringLiteral("| %1 |\n").arg(row);
        Shown shown(new IntelligenceMarkdownView(source));
        IntelligenceMarkdownView& view = *shown.widget;
        QTRY_VERIFY(view.isComplete());
        QCOMPARE(view.texts(), QStringList{QStringLiteral("Rows follow.")});
        // The cut is made in the parsed block itself, not just in what is drawn. The table is the
        // last block because nothing follows it in the source.
        QCOMPARE(view.blocks().last().rows.size(), IntelligenceMarkdownLimits().tableRows);
        // The number is written out in the expected sentence, so changing the default limit means
        // changing this text too.
        QCOMPARE(view.omissions(),
                 QStringList{QStringLiteral("Only the first 20000 table rows are shown; left "
                                            "out: 5 rows.")});
        auto* note = shown.find<ConsoleTextLabel>(QStringLiteral("markdownOmission"));
        QVERIFY(note && note->isVisible());
        QCOMPARE(note->text(), view.omissions().first());
        // The note stands above the answer's first text.
        QVERIFY(note->mapTo(&view, QPoint(0, note->height())).y() < view.textRect(0).top());
    }

    // Follows one exhibit through opening, inspecting, switching to the payoff and back, and the
    // button that opens the modeler.
    void exhibitOpensOnTheSurfaceAndKeepsItsPoint()
    {
        // The callback captures this counter by reference, so it is declared before the window and
        // outlives the exhibit that calls it.
        int opened = 0;
        Shown shown(new InlineIntelligenceModelExhibit(outputWithSurface(true), std::nullopt,
                                                       std::nullopt, [&opened] { ++opened; }));
        InlineIntelligenceModelExhibit& exhibit = *shown.widget;
        auto* modes = shown.find<ConsoleSegmentedTabStrip>(QStringLiteral("exhibitModePicker"));
        QVERIFY(modes);
        QCOMPARE(modes->selection(), QStringLiteral("3D Surface"));
        NativeSurface3DView* surface = exhibit.surfaceView();
        QVERIFY(surface);
        // Inspection starts at the middle column, 28 / 2 = 14, and at the first row.
        QCOMPARE(surface->inspectCol(), 14);
        QCOMPARE(surface->inspectRow(), 0);
        const ModelerInputs& inputs = ModelerPresets::all().first().inputs;
        QCOMPARE(surface->spot(), inputs.underlying);
        QCOMPARE(surface->breakevens(), NativeModelerMath::computeMetrics(inputs).breakevens);
        QCOMPARE(surface->canvasMinHeight(), 230.0);
        QCOMPARE(surface->canvasMaxHeight(), 265.0);

        // The user inspects another column, looks at the payoff and comes back.
        auto* spotSlider = surface->findChild<QSlider*>(QStringLiteral("surfaceSpotSlider"));
        QVERIFY(spotSlider);
        spotSlider->setFocus();
        // Each key press moves the slider by one column: 14 to 15 to 16.
        QTest::keyClick(spotSlider, Qt::Key_Right);
        QTest::keyClick(spotSlider, Qt::Key_Right);
        // Read from the exhibit and not from the surface view, since the exhibit has to remember
        // the column while no surface is shown.
        QCOMPARE(exhibit.inspectCol(), 16);
        // The tab buttons are found by their label, which is also their object name.
        click(*modes->findChild<QAbstractButton*>(QStringLiteral("2D Payoff")));
        QVERIFY(exhibit.viewPayoff());
        QVERIFY(!exhibit.surfaceView());
        NativePayoffChartView* payoff = exhibit.payoffChart();
        QVERIFY(payoff);
        QCOMPARE(payoff->curves(), ModelerPayoffCurveSet::preview(inputs, 60));
        QCOMPARE(payoff->unitMultiplier(), 1.0);
        click(*modes->findChild<QAbstractButton*>(QStringLiteral("3D Surface")));
        // The surface view is asked for again: the exhibit had none while the payoff was shown, so
        // the earlier pointer must not be used from here on.
        QVERIFY(exhibit.surfaceView());
        QCOMPARE(exhibit.surfaceView()->inspectCol(), 16);

        auto* open = shown.find<QAbstractButton>(QStringLiteral("exhibitOpenInModelerButton"));
        QVERIFY(open);
        click(*open);
        click(*open);
        // Two clicks make two calls, so the button still works after its first use.
        QCOMPARE(opened, 2);
    }

    // The narrow window leaves the least width for the scene, and the falling days check that the
    // fit does not depend on the order of the rows.
    void exhibitSurfaceFitsItsCanvasInEveryPreset_data()
    {
        QTest::addColumn<bool>("daysDescending");
        QTest::addColumn<int>("windowWidth");
        QTest::newRow("days rising, narrowest card") << false << 620;
        QTest::newRow("days rising, wide card") << false << 1100;
        QTest::newRow("days falling as the service may send them") << true << 620;
    }

    // The service's own 17 x 15 grid, turned to every camera preset: every cell, the zero plane,
    // the cross-sections and the marker stay inside the 230 to 265 point canvas.
    void exhibitSurfaceFitsItsCanvasInEveryPreset()
    {
        QFETCH(bool, daysDescending);
        QFETCH(int, windowWidth);
        ModelerAuthoritativeOutput output = outputWithSurface(true);
        ModelerSurfaceGrid grid = ModelerSurfaceGrid::preview(output.inputs, false, 17, 15);
        if (daysDescending) {
            // Days and value rows are reversed together, so each row stays with its day: days 0,
            // 30 with rows a, b become 30, 0 with b, a. The surface is the same and only its order
            // differs.
            std::reverse(grid.ys.begin(), grid.ys.end());
            std::reverse(grid.z.begin(), grid.z.end());
        }
        output.mainSurface = grid;
        Shown shown(new InlineIntelligenceModelExhibit(output, std::nullopt, std::nullopt, {}));
        shown.window.resize(windowWidth, 900);
        auto* canvas = shown.find<NativeSurface3DCanvas>(QStringLiteral("surfaceCanvas"));
        QVERIFY(canvas);
        for (const ModelerCameraPreset preset : ModelerCameraPresets::allCases) {
            auto* button = shown.find<QAbstractButton>(presetButton(preset));
            QVERIFY(button);
            click(*button);
            // The camera eases to the preset in 0.2 s.
            QTRY_COMPARE(canvas->pose().azimuth, ModelerCameraPresets::azimuth(preset));
            QVERIFY(canvas->height() >= 230 && canvas->height() <= 265);
            // Grown by 0.01 on each side, so rounding in the projection of a point on the very
            // edge does not count as drawing outside.
            const QRectF inside = QRectF(canvas->rect()).adjusted(-0.01, -0.01, 0.01, 0.01);
            const QRectF drawn = drawnBounds(canvas->scene());
            // On failure the message names the preset and gives the drawn bounds beside the canvas
            // size, since the loop runs through all presets under one test row.
            QVERIFY2(inside.contains(drawn),
                     qPrintable(QStringLiteral("%1: drawn %2,%3 to %4,%5 on %6 x %7")
                                    .arg(ModelerCameraPresets::rawValue(preset))
                                    .arg(drawn.left())
                                    .arg(drawn.top())
                                    .arg(drawn.right())
                                    .arg(drawn.bottom())
                                    .arg(canvas->width())
                                    .arg(canvas->height())));
        }
    }

    // With no surface in the output the payoff is there from the start and stays through both
    // tabs.
    void exhibitWithoutSurfaceShowsThePayoffUnderBothTabs()
    {
        Shown shown(new InlineIntelligenceModelExhibit(outputWithSurface(false), std::nullopt,
                                                       std::nullopt, {}));
        InlineIntelligenceModelExhibit& exhibit = *shown.widget;
        QVERIFY(exhibit.payoffChart());
        auto* modes = shown.find<ConsoleSegmentedTabStrip>(QStringLiteral("exhibitModePicker"));
        click(*modes->findChild<QAbstractButton*>(QStringLiteral("2D Payoff")));
        QVERIFY(exhibit.payoffChart());
        click(*modes->findChild<QAbstractButton*>(QStringLiteral("3D Surface")));
        QVERIFY(exhibit.payoffChart());
        QVERIFY(!exhibit.surfaceView());
        // The strip still moves to the chosen tab although the content below does not change.
        QCOMPARE(modes->selection(), QStringLiteral("3D Surface"));
    }

    // A structure the modeler cannot price shows the service's surface and says why there is no
    // payoff; it never shows the fallback scenario's curves.
    void unknownStructureShowsOnlyTheServicesExhibit()
    {
        // The exhibit gets this structure together with a priced output that has its own 28 by 20
        // surface, so the checks show which of the two is used.
        IntelligenceUnknownStructure unknown;
        unknown.strategy = QStringLiteral("butterfly");
        unknown.title = QStringLiteral("Long Call Butterfly");
        unknown.explanation = QStringLiteral("Pinned near 180.");
        ModelerSurfaceGrid grid;
        grid.xs = {170, 180, 190};
        grid.ys = {0, 30};
        // One inner list per day and one value per price: 3 is the value at price 180 on day 0,
        // and 1 the value there at 30 days.
        grid.z = {{-1, 3, -1}, {-0.5, 1, -0.5}};
        unknown.surface = grid;
        unknown.spot = 180;
        Shown shown(new InlineIntelligenceModelExhibit(outputWithSurface(true), unknown,
                                                       std::nullopt, [] {}));
        InlineIntelligenceModelExhibit& exhibit = *shown.widget;
        // With no payoff to switch to, there is no mode picker either.
        QVERIFY(!shown.find(QStringLiteral("exhibitModePicker")));
        QVERIFY(!exhibit.payoffChart());
        QVERIFY(exhibit.surfaceView());
        // The small 3 by 2 grid is shown, not the priced output's surface.
        QCOMPARE(exhibit.surfaceView()->grid(), grid);
        QCOMPARE(exhibit.surfaceView()->spot(), 180.0);
        // No breakevens are shown, although a spot price is known: none are borrowed from the
        // priced inputs handed in alongside.
        QVERIFY(exhibit.surfaceView()->breakevens().isEmpty());
        QCOMPARE(shown.find<ConsoleTextLabel>(QStringLiteral("exhibitTitle"))->text(),
                 QStringLiteral("Long Call Butterfly"));
        QCOMPARE(shown.find<ConsoleTextLabel>(QStringLiteral("exhibitExplanation"))->text(),
                 QStringLiteral("Pinned near 180."));
        // The note quotes the service's own strategy word, in curly quotes, and not the title.
        QVERIFY(shown.find<ConsoleTextLabel>(QStringLiteral("exhibitUnpricedNote"))
                    ->text()
                    .contains(QStringLiteral("\u201cbutterfly\u201d")));

        // Without a surface of its own the structure shows neither view, even though the priced
        // output still has a surface that could have been drawn. A second window is built because
        // the first exhibit was made with the surface present.
        unknown.surface.reset();
        Shown bare(new InlineIntelligenceModelExhibit(outputWithSurface(true), unknown,
                                                      std::nullopt, [] {}));
        QVERIFY(!bare.widget->surfaceView());
        QVERIFY(!bare.widget->payoffChart());
    }
};

// Supplies main with a QApplication, which widgets need, and runs the private slots as tests. The
// moc file is included below because the Q_OBJECT class is declared in a source file and not in a
// header.
QTEST_MAIN(tst_IntelligenceViews)
#include "tst_IntelligenceViews.moc"
