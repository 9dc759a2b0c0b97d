// The research vault's heavy work, each of which runs off the window's thread: writing a library
// of about 100 MB (encoding and the atomic write), reading it back at start-up, importing one
// snapshot file of about 120 MB (reading, decoding, the digest and the library's write), and
// reading large snapshots into what their laboratory shows for a restore. The library is made of
// the snapshots of the fixture library (written by the console itself, tools/library), copied
// with ids of their own until it holds about 100 MB.
#include "NimboLaboratory/NimboLabViewModel.h"
#include "Platform/JsonRecord.h"
#include "SavedResearch/LibraryFileWrite.h"
#include "SavedResearch/SavedResearchStore.h"
#include "ValuationBudget.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>

namespace {

constexpr qint64 libraryBytes = 100'000'000;

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<ResearchArtifactEnvelope> fixtureLibrary()
{
    return Json::decode<QList<ResearchArtifactEnvelope>>(
        Json::Reader::parse(readFile(QStringLiteral(SAVED_RESEARCH_FIXTURES "/library.json")),
                            Json::Reader::Source::ownFile));
}

// The fixture's snapshots again and again, each copy with an id of its own, until the library
// file holds about 100 MB.
const QList<ResearchArtifactEnvelope>& largeLibrary()
{
    static const QList<ResearchArtifactEnvelope> library = [] {
        const QList<ResearchArtifactEnvelope> fixture = fixtureLibrary();
        const qint64 fixtureBytes = Json::encodePretty(fixture).size();
        QList<ResearchArtifactEnvelope> copies;
        for (qint64 copy = 0; copy * fixtureBytes < libraryBytes; ++copy)
            for (ResearchArtifactEnvelope envelope : fixture) {
                envelope.id = QUuid::createUuid();
                copies.append(envelope);
            }
        return copies;
    }();
    return library;
}

// The fixture's forecast snapshot with its analysis padded by an extra member of quotes, which
// the file escapes twice over: about 60 million characters, about 120 MB as a file.
ResearchArtifactEnvelope largeForecastSnapshot()
{
    for (const ResearchArtifactEnvelope& envelope : fixtureLibrary()) {
        if (envelope.laboratoryId != QLatin1String("nimbo_forecast"))
            continue;
        QString response = envelope.responseJSON;
        const qsizetype open = response.indexOf(u'{');
        response.insert(open + 1, QStringLiteral("\n    \"padding\": \"") +
                                      QStringLiteral("\\\"").repeated(30'000'000) +
                                      QStringLiteral("\","));
        return ResearchArtifactEnvelope::make(
            envelope.laboratoryId, envelope.destination, envelope.title, envelope.subtitle,
            envelope.parametersJSON, response, envelope.summaryMetrics);
    }
    return {};
}

void BM_LibraryWrite(benchmark::State& state)
{
    ValuationBudget::setBudget(state, std::nullopt);
    QTemporaryDir folder;
    const LibraryFileWrite::Job job{folder.filePath(QStringLiteral("library.json")), false, false,
                                    largeLibrary()};
    for (auto _ : state) {
        const LibraryFileWrite::Outcome outcome = LibraryFileWrite::write(job);
        if (outcome.failure)
            state.SkipWithError(qPrintable(*outcome.failure));
    }
    state.counters["MB"] = double(QFileInfo(job.path).size()) / 1e6;
    state.counters["snapshots"] = double(job.artifacts.size());
}
BENCHMARK(BM_LibraryWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LibraryRead(benchmark::State& state)
{
    ValuationBudget::setBudget(state, std::nullopt);
    QTemporaryDir folder;
    LibraryFileWrite::write(
        {folder.filePath(QStringLiteral("library.json")), false, false, largeLibrary()});
    for (auto _ : state) {
        const SavedResearchStore store(folder.path());
        benchmark::DoNotOptimize(store.artifacts().size());
        if (store.lastError())
            state.SkipWithError(qPrintable(*store.lastError()));
    }
}
BENCHMARK(BM_LibraryRead)->Unit(benchmark::kMillisecond)->Iterations(3);

// From the file's bytes to the library file that holds the snapshot: decoding, the digest and
// the write, into an empty library.
void BM_ImportOfALargeSnapshot(benchmark::State& state)
{
    ValuationBudget::setBudget(state, std::nullopt);
    const QByteArray file = SavedResearchStore::encodeEnvelope(largeForecastSnapshot());
    for (auto _ : state) {
        QTemporaryDir folder;
        SavedResearchStore store(folder.path());
        const std::optional<ResearchArtifactEnvelope> imported =
            QCoro::waitFor(store.importFile({QStringLiteral("large.json"), file, {}}));
        if (!imported)
            state.SkipWithError(qPrintable(store.lastError().value_or(QString())));
    }
    state.counters["MB"] = double(file.size()) / 1e6;
}
BENCHMARK(BM_ImportOfALargeSnapshot)->Unit(benchmark::kMillisecond)->Iterations(3);

// What a restore reads off the window's thread before the laboratory shows it.
void BM_RestoreReadOfALargeForecast(benchmark::State& state)
{
    ValuationBudget::setBudget(state, std::nullopt);
    const ResearchArtifactEnvelope envelope = largeForecastSnapshot();
    for (auto _ : state)
        if (!NimboLabViewModel::readConsoleArtifact(envelope))
            state.SkipWithError("the forecast snapshot did not read");
}
BENCHMARK(BM_RestoreReadOfALargeForecast)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    return ValuationBudget::runBenchmarks(argc, argv, std::nullopt);
}
