#include "DerivativesModeler/ModelerInputs.h"
#include "DerivativesModeler/ModelerMetrics.h"
#include "DerivativesModeler/ModelerSnapshotPayload.h"
#include "Platform/JsonRecord.h"
#include "SavedResearch/SavedResearchStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

// A library file written by an earlier console (fixtures/README.md says how) must read and be
// written back byte for byte, with the digests it was saved with: the reader and the writer of
// the file, and of the modeler's snapshot texts inside it, cannot drift apart unnoticed.

namespace {

const QString fixturePath = QStringLiteral(SAVED_RESEARCH_FIXTURES "/library.json");

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QByteArray fixtureBytes()
{
    return readAll(fixturePath);
}

// The fixture's envelopes as plain JSON, read without the console's own reader.
QJsonArray fixtureElements()
{
    return QJsonDocument::fromJson(fixtureBytes()).array();
}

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

    void fixtureHoldsEveryLaboratory();
    void libraryIsWrittenBackByteForByte();
    void digestsAreTheOnesItWasSavedWith();
    void eachEnvelopeExportsAndImportsUnchanged();
    void modelerSnapshotTextsReadAndWriteBack_data();
    void modelerSnapshotTextsReadAndWriteBack();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    QString libraryPath() const { return m_folder->filePath(QStringLiteral("library.json")); }
};

void tst_ResearchLibraryFixture::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(QFile::copy(fixturePath, libraryPath()));
    QVERIFY(QFile::setPermissions(libraryPath(), QFile::ReadOwner | QFile::WriteOwner));
}

void tst_ResearchLibraryFixture::fixtureHoldsEveryLaboratory()
{
    QSet<QString> laboratories;
    for (const QJsonValue& element : fixtureElements())
        laboratories.insert(text(element.toObject(), "laboratory_id"));
    QCOMPARE(laboratories, (QSet<QString>{QStringLiteral("intelligence_research"),
                                          QStringLiteral("derivatives_modeler"),
                                          QStringLiteral("comparative_valuation"),
                                          QStringLiteral("nimbo_forecast"),
                                          QStringLiteral("position_attribution")}));
}

void tst_ResearchLibraryFixture::libraryIsWrittenBackByteForByte()
{
    SavedResearchStore store(m_folder->path());
    QVERIFY2(!store.lastError(), qPrintable(store.lastError().value_or(QString())));
    QCOMPARE(store.artifacts().size(), fixtureElements().size());

    // Removing an envelope that is not there rewrites the file from the list as read.
    QVERIFY(store.remove(ResearchArtifactEnvelope{}));
    QCOMPARE(readAll(libraryPath()), fixtureBytes());

    // A save and the removal of what it added leave the file as it was.
    const ResearchArtifactEnvelope added = ResearchArtifactEnvelope::make(
        QStringLiteral("derivatives_modeler"), ConsoleDestination::modeler, QStringLiteral("Added"),
        QString(), QStringLiteral("{}"), QStringLiteral("{}"), {});
    QVERIFY(store.saveNewArtifact(added));
    QVERIFY(readAll(libraryPath()) != fixtureBytes());
    QVERIFY(store.remove(added));
    QCOMPARE(readAll(libraryPath()), fixtureBytes());

    SavedResearchStore reopened(m_folder->path());
    QCOMPARE(reopened.artifacts(), store.artifacts());
}

void tst_ResearchLibraryFixture::digestsAreTheOnesItWasSavedWith()
{
    const SavedResearchStore store(m_folder->path());
    const QJsonArray elements = fixtureElements();
    QCOMPARE(store.artifacts().size(), elements.size());
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const QJsonObject stored = elements.at(i).toObject();
        const ResearchArtifactEnvelope& envelope = store.artifacts().at(i);
        // SHA-256 over laboratory, line feed, parameters, line feed, response, taken here from
        // the file's own texts.
        const QByteArray joined =
            (text(stored, "laboratory_id") + u'\n' + text(stored, "parameters_json") + u'\n' +
             text(stored, "response_json"))
                .toUtf8();
        const QString independent = QString::fromLatin1(
            QCryptographicHash::hash(joined, QCryptographicHash::Sha256).toHex());
        QCOMPARE(text(stored, "content_sha256"), independent);
        QCOMPARE(envelope.contentSHA256, independent);
        QVERIFY2(envelope.digestMatches(), qPrintable(envelope.title));
    }
}

void tst_ResearchLibraryFixture::eachEnvelopeExportsAndImportsUnchanged()
{
    const SavedResearchStore store(m_folder->path());
    const QJsonArray elements = fixtureElements();
    QTemporaryDir otherMachine;
    SavedResearchStore importer(otherMachine.path());
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const ResearchArtifactEnvelope& envelope = store.artifacts().at(i);
        const QByteArray exported = SavedResearchStore::encodeEnvelope(envelope);
        QCOMPARE(exported,
                 QJsonDocument(elements.at(i).toObject()).toJson(QJsonDocument::Indented));
        QCOMPARE(importer.importJSONData(exported), envelope);
    }
}

void tst_ResearchLibraryFixture::modelerSnapshotTextsReadAndWriteBack_data()
{
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<QString>("response");

    int withoutMaximumProfit = 0;
    for (const QJsonValue& element : fixtureElements()) {
        const QJsonObject envelope = element.toObject();
        if (text(envelope, "laboratory_id") != QLatin1String("derivatives_modeler"))
            continue;
        const QString response = text(envelope, "response_json");
        if (!response.contains(QLatin1String("maxProfitPerShare")))
            ++withoutMaximumProfit;
        QTest::newRow(qPrintable(text(envelope, "title")))
            << text(envelope, "parameters_json") << response;
    }
    QVERIFY2(withoutMaximumProfit > 0, "the fixture keeps a strategy without a maximum profit");
}

void tst_ResearchLibraryFixture::modelerSnapshotTextsReadAndWriteBack()
{
    QFETCH(QString, parameters);
    QFETCH(QString, response);

    const auto inputs = Json::decode<ModelerInputs>(parameters.toUtf8());
    QCOMPARE(QString::fromUtf8(Json::encodePretty(inputs)), parameters);

    const Json::Reader payloadText = Json::Reader::parse(response.toUtf8());
    const auto payload = Json::decode<ModelerSnapshotPayload>(payloadText);
    QCOMPARE(QString::fromUtf8(Json::encodePretty(payload)), response);
    QCOMPARE(payload.inputs, inputs);

    const Json::Reader metricsText = payloadText.at(QStringLiteral("metrics"));
    QCOMPARE(Json::encode(Json::decode<ModelerMetrics>(metricsText)), metricsText.value());
}

QTEST_GUILESS_MAIN(tst_ResearchLibraryFixture)
#include "tst_ResearchLibraryFixture.moc"
