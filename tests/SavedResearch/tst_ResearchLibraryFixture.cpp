/*
 * Checks that saved library files pass through the console's code unchanged: read by the store,
 * written back, digested, exported and imported. Each test runs once per fixture or once per
 * modeler snapshot in it, and sets what the console's code gives against the file's raw bytes or a
 * plain QJsonDocument reading. The store works on a copy in a temporary folder made anew for each
 * row, so the fixtures themselves are not written to. The modeler test goes without a store and
 * sends the texts inside the envelopes straight through the record decoder and encoder.
 */
#include "DerivativesModeler/ModelerInputs.h"
#include "DerivativesModeler/ModelerMetrics.h"
#include "DerivativesModeler/ModelerSnapshotPayload.h"
#include "Platform/JsonRecord.h"
#include "SavedResearch/SavedResearchStore.h"
#include "support/TestCoroutines.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

// Library files written by the console (fixtures/README.md says which and how) must read and be
// written back byte for byte, with the digests they were saved with: the reader and the writer of
// the file, and of the modeler's snapshot texts inside it, cannot drift apart unnoticed. One
// fixture was written before the records were declared in field tables and is never written
// again; the other is the generator's current output.

namespace {

// The fixtures by the row names of every test.
const QList<std::pair<const char*, QString>> fixtures{
    {"written before the field tables",
     QStringLiteral(SAVED_RESEARCH_FIXTURES "/library-before-field-tables.json")},
    {"written by the current generator", QStringLiteral(SAVED_RESEARCH_FIXTURES "/library.json")},
};

// A file that cannot be opened gives empty bytes, which elementsOf() turns into an empty array
// rather than an error. Tests that go through copyToLibrary() fail earlier, at the copy.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The fixture's envelopes as plain JSON, read without the console's own reader.
QJsonArray elementsOf(const QString& fixture)
{
    return QJsonDocument::fromJson(readAll(fixture)).array();
}

void addFixtureRows()
{
    QTest::addColumn<QString>("fixture");
    for (const auto& [name, path] : fixtures)
        QTest::newRow(name) << path;
}

// A missing key or a value that is not a string reads as empty text.
QString text(const QJsonObject& envelope, const char* key)
{
    return envelope.value(QLatin1String(key)).toString();
}

} // namespace

class tst_ResearchLibraryFixture : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void fixtureHoldsEveryLaboratory_data() { addFixtureRows(); }
    void fixtureHoldsEveryLaboratory();
    void libraryIsWrittenBackByteForByte_data() { addFixtureRows(); }
    void libraryIsWrittenBackByteForByte();
    void digestsAreTheOnesItWasSavedWith_data() { addFixtureRows(); }
    void digestsAreTheOnesItWasSavedWith();
    void eachEnvelopeExportsAndImportsUnchanged_data() { addFixtureRows(); }
    void eachEnvelopeExportsAndImportsUnchanged();
    void modelerSnapshotTextsReadAndWriteBack_data();
    void modelerSnapshotTextsReadAndWriteBack();

private:
    // Copies `fixture` as the library of the test's fresh folder.
    bool copyToLibrary(const QString& fixture) const;
    QString libraryPath() const { return m_folder->filePath(QStringLiteral("library.json")); }

    // Replaced by init(), which Qt Test runs before each data row, so no row sees the library an
    // earlier one wrote.
    std::unique_ptr<QTemporaryDir> m_folder;
};

void tst_ResearchLibraryFixture::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
}

bool tst_ResearchLibraryFixture::copyToLibrary(const QString& fixture) const
{
    // QFile::copy refuses to overwrite, which the fresh folder allows for, and carries the
    // source's permissions along. A fixture checked out read-only would give a library the store
    // cannot rewrite, hence the owner's write permission.
    return QFile::copy(fixture, libraryPath()) &&
           QFile::setPermissions(libraryPath(), QFile::ReadOwner | QFile::WriteOwner);
}

void tst_ResearchLibraryFixture::fixtureHoldsEveryLaboratory()
{
    QFETCH(QString, fixture);
    QVERIFY(copyToLibrary(fixture));
    QSet<QString> laboratories;
    for (const QJsonValue& element : elementsOf(fixture))
        laboratories.insert(text(element.toObject(), "laboratory_id"));
    // Compared as sets: several envelopes of one laboratory count once, while a laboratory that is
    // absent, or one not named here, fails. This keeps the other tests from passing on a fixture
    // that covers too little.
    QCOMPARE(laboratories, (QSet<QString>{QStringLiteral("intelligence_research"),
                                          QStringLiteral("derivatives_modeler"),
                                          QStringLiteral("comparative_valuation"),
                                          QStringLiteral("nimbo_forecast"),
                                          QStringLiteral("position_attribution")}));
}

void tst_ResearchLibraryFixture::libraryIsWrittenBackByteForByte()
{
    QFETCH(QString, fixture);
    QVERIFY(copyToLibrary(fixture));
    const QByteArray fixtureBytes = readAll(fixture);
    SavedResearchStore store(m_folder->path());
    QVERIFY2(!store.lastError(), qPrintable(store.lastError().value_or(QString())));
    QCOMPARE(store.artifacts().size(), elementsOf(fixture).size());

    // Removing an envelope that is not there rewrites the file from the list as read.
    QVERIFY(await(store.remove(ResearchArtifactEnvelope{})));
    QCOMPARE(readAll(libraryPath()), fixtureBytes);

    // A save and the removal of what it added leave the file as it was.
    const ResearchArtifactEnvelope added = ResearchArtifactEnvelope::make(
        QStringLiteral("derivatives_modeler"), ConsoleDestination::modeler, QStringLiteral("Added"),
        QString(), QStringLiteral("{}"), QStringLiteral("{}"), {});
    QVERIFY(await(store.saveNewArtifact(added)));
    // Shows that the save did reach the file; without it the comparison after the removal would
    // also hold for a store that wrote nothing.
    QVERIFY(readAll(libraryPath()) != fixtureBytes);
    QVERIFY(await(store.remove(added)));
    QCOMPARE(readAll(libraryPath()), fixtureBytes);

    // A second store on the same folder knows only the file, so equal lists mean that the file
    // holds what the first store has in memory, in the same order.
    SavedResearchStore reopened(m_folder->path());
    QCOMPARE(reopened.artifacts(), store.artifacts());
}

void tst_ResearchLibraryFixture::digestsAreTheOnesItWasSavedWith()
{
    QFETCH(QString, fixture);
    QVERIFY(copyToLibrary(fixture));
    const SavedResearchStore store(m_folder->path());
    const QJsonArray elements = elementsOf(fixture);
    QCOMPARE(store.artifacts().size(), elements.size());
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const QJsonObject stored = elements.at(i).toObject();
        // Element i of the file is paired with artifact i of the store, so the loop also relies on
        // the store keeping the file's order; the size check above keeps the index in range.
        const ResearchArtifactEnvelope& envelope = store.artifacts().at(i);
        // SHA-256 over laboratory, line feed, parameters, line feed, response, taken here from
        // the file's own texts.
        const QByteArray joined =
            (text(stored, "laboratory_id") + u'\n' + text(stored, "parameters_json") + u'\n' +
             text(stored, "response_json"))
                .toUtf8();
        const QString independent = QString::fromLatin1(
            QCryptographicHash::hash(joined, QCryptographicHash::Sha256).toHex());
        // Three digests have to agree: the one stored in the file, the one the store read, and the
        // one computed here without the envelope's own code.
        QCOMPARE(text(stored, "content_sha256"), independent);
        QCOMPARE(envelope.contentSHA256, independent);
        QVERIFY2(envelope.digestMatches(), qPrintable(envelope.title));
    }
}

void tst_ResearchLibraryFixture::eachEnvelopeExportsAndImportsUnchanged()
{
    QFETCH(QString, fixture);
    QVERIFY(copyToLibrary(fixture));
    const SavedResearchStore store(m_folder->path());
    const QJsonArray elements = elementsOf(fixture);
    QTemporaryDir otherMachine;
    SavedResearchStore importer(otherMachine.path());
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const ResearchArtifactEnvelope& envelope = store.artifacts().at(i);
        const QByteArray exported = SavedResearchStore::encodeEnvelope(envelope);
        // QJsonObject keeps its keys sorted, so the export has to be indented JSON with sorted
        // keys and hold exactly the fields the file has for this envelope.
        QCOMPARE(exported,
                 QJsonDocument(elements.at(i).toObject()).toJson(QJsonDocument::Indented));
        // The importer starts from an empty folder of its own, so what it returns can come only
        // from the exported bytes.
        QCOMPARE(await(importer.importJSONData(exported)), envelope);
    }
}

void tst_ResearchLibraryFixture::modelerSnapshotTextsReadAndWriteBack_data()
{
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<QString>("response");

    for (const auto& [name, path] : fixtures) {
        // Counts this fixture's modeler responses without a maxProfitPerShare key. The writer has
        // to leave the key out again for them, which a fixture with the key in each response would
        // not test.
        int withoutMaximumProfit = 0;
        for (const QJsonValue& element : elementsOf(path)) {
            const QJsonObject envelope = element.toObject();
            if (text(envelope, "laboratory_id") != QLatin1String("derivatives_modeler"))
                continue;
            const QString response = text(envelope, "response_json");
            if (!response.contains(QLatin1String("maxProfitPerShare")))
                ++withoutMaximumProfit;
            // The fixture's name goes in front because both fixtures may hold a snapshot of the
            // same title, and row names should tell them apart.
            QTest::addRow("%s: %s", name, qPrintable(text(envelope, "title")))
                << text(envelope, "parameters_json") << response;
        }
        QVERIFY2(withoutMaximumProfit > 0, name);
    }
}

void tst_ResearchLibraryFixture::modelerSnapshotTextsReadAndWriteBack()
{
    QFETCH(QString, parameters);
    QFETCH(QString, response);

    const auto inputs = Json::decode<ModelerInputs>(parameters.toUtf8());
    // Compares text, not values: key order, indentation and number formatting all have to come
    // back as they were saved.
    QCOMPARE(QString::fromUtf8(Json::encodePretty(inputs)), parameters);

    const Json::Reader payloadText = Json::Reader::parse(response.toUtf8());
    const auto payload = Json::decode<ModelerSnapshotPayload>(payloadText);
    QCOMPARE(QString::fromUtf8(Json::encodePretty(payload)), response);
    QCOMPARE(payload.inputs, inputs);

    // Decodes the metrics alone as well, from their place inside the payload, and compares them as
    // JSON values, so layout plays no part here.
    const Json::Reader metricsText = payloadText.at(QStringLiteral("metrics"));
    QCOMPARE(Json::encode(Json::decode<ModelerMetrics>(metricsText)), metricsText.value());
}

QTEST_GUILESS_MAIN(tst_ResearchLibraryFixture)
#include "tst_ResearchLibraryFixture.moc"
