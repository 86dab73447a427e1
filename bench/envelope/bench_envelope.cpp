// Building the request envelope (compact JSON, AES-128-CBC, Base64, percent-encoding) beside the raw OpenSSL
// EVP encryption of the same JSON bytes, for field sets of about 100 B, 1 KB and 100 KB.
#include "net/RequestEnvelope.h"

#include "core/AppConfig.h"

#include <QJsonArray>
#include <QJsonObject>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// A scan upload of about the given JSON size: ids, a location and a list of codes.
QJsonObject fieldsOfSize(int bytes) {
    QJsonObject fields{{"userId", "1024"}, {"terminalCode", "T0001"}, {"lat", 39.9042}, {"lng", 116.4074}};
    QJsonArray codes;
    int index = 0;
    while (RequestEnvelope::jsonText(QJsonObject(fields)).size() < bytes) {
        codes.append(QJsonObject{{"code", QString("%1").arg(index++, 20, 10, QLatin1Char('0'))},
                                 {"time", "2024-05-01"}});
        fields.insert("codes", codes);
    }
    return fields;
}

const int Sizes[] = {100, 1024, 100 * 1024};

void BM_Envelope(benchmark::State &state) {
    const QJsonObject fields = fieldsOfSize(int(state.range(0)));
    for (auto _ : state) {
        QByteArray body = RequestEnvelope::formBody(fields);
        benchmark::DoNotOptimize(body);
    }
    state.SetBytesProcessed(state.iterations() * RequestEnvelope::jsonText(fields).size());
}

void BM_RawEvp(benchmark::State &state) {
    const QByteArray plain = RequestEnvelope::jsonText(fieldsOfSize(int(state.range(0))));
    const AppConfig &config = AppConfig::current();
    const auto *key = reinterpret_cast<const unsigned char *>(config.paramKey.constData());
    const auto *iv = reinterpret_cast<const unsigned char *>(config.paramIV.constData());
    std::string out(size_t(plain.size()) + 16, '\0');
    for (auto _ : state) {
        EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
        int length = 0;
        int finalLength = 0;
        EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key, iv);
        EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(out.data()), &length,
                          reinterpret_cast<const unsigned char *>(plain.constData()), int(plain.size()));
        EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(out.data()) + length, &finalLength);
        EVP_CIPHER_CTX_free(ctx);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * plain.size());
}

// Keeps the time per iteration of each run for the summary at the end.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> nanoseconds;

    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                nanoseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
};

} // namespace

int main(int argc, char **argv) {
    for (int size : Sizes) {
        benchmark::RegisterBenchmark("envelope", BM_Envelope)->Arg(size)->Unit(benchmark::kNanosecond);
        benchmark::RegisterBenchmark("raw_evp", BM_RawEvp)->Arg(size)->Unit(benchmark::kNanosecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-10s %14s %14s %8s\n", "fields", "envelope (ns)", "raw EVP (ns)", "ratio");
    for (int size : Sizes) {
        const std::string arg = "/" + std::to_string(size);
        const double envelope = reporter.nanoseconds["envelope" + arg];
        const double raw = reporter.nanoseconds["raw_evp" + arg];
        if (envelope > 0 && raw > 0)
            std::printf("%-10d %14.0f %14.0f %8.2f\n", size, envelope, raw, envelope / raw);
    }
    benchmark::Shutdown();
    return 0;
}
