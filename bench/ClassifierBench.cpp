// The field classifier on a form of 1000 fields: the journeys' collected forms one after
// another, again and again, as one page (the collector's bound is lower; a page may hold
// more). Reports the time per field and its target.

#include <algorithm>
#include <chrono>
#include <cstdio>

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "browser/FieldClassifier.h"

using namespace mizuka;

namespace {

constexpr int Fields = 1000;
constexpr double TargetMicros = 50; // per field; the fill's budget is a few ms in all

std::vector<FieldDescriptor> BigForm() {
    std::vector<FieldDescriptor> form;
    const QDir dir(QStringLiteral(FORMS_DIR));
    const QStringList files = dir.entryList({QStringLiteral("*.collected.json")}, QDir::Files, QDir::Name);
    if (files.isEmpty()) qFatal("%s: no collected forms", FORMS_DIR);
    double top = 0;
    while (form.size() < std::size_t(Fields))
        for (const QString& name : files) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly)) qFatal("%s: cannot be read", qPrintable(name));
            const QJsonArray fields =
                QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("fields")).toArray();
            QString error;
            const auto read = FieldsFromJson(fields, error);
            if (!read) qFatal("%s: %s", qPrintable(name), qPrintable(error));
            double bottom = top;
            for (FieldDescriptor f : *read) {
                if (form.size() == std::size_t(Fields)) break;
                f.index = int(form.size());
                f.y += top;
                bottom = std::max(bottom, f.y + f.h);
                form.push_back(std::move(f));
            }
            top = bottom + 100;
        }
    return form;
}

double g_perField = 0; // microseconds, the mean of the last run

void BM_Classify(benchmark::State& state) {
    const std::vector<FieldDescriptor> form = BigForm();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(Classify(form));
    const double elapsed =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    g_perField = elapsed / double(state.iterations()) / double(form.size());
    state.counters["us_per_field"] = g_perField;
}
BENCHMARK(BM_Classify)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nclassify %d fields: %.1f µs per field (target < %.0f µs)\n", Fields, g_perField,
                TargetMicros);
    return g_perField < TargetMicros ? 0 : 1;
}
