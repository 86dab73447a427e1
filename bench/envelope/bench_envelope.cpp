// Building a request body (compact JSON, AES-128-CBC, Base64, percent-encoding) as the client does, beside
// the same steps done by hand: the JSON written directly, OpenSSL's EVP for the cipher and for Base64, and a
// plain loop for the percent-encoding. Both must give the same bytes; the ratio is the cost of our layers.
// Field sets of about 100 B, 1 KB and 100 KB.
#include "bench/support/BenchReport.h"
#include "core/AppConfig.h"
#include "net/RequestEnvelope.h"

#include <QJsonArray>
#include <QJsonObject>

#include <openssl/evp.h>

#include <charconv>
#include <cstdio>
#include <string>

namespace {

// A scan upload: ids, a location and a list of codes.
struct Upload {
    std::string userId = "1024";
    std::string terminalCode = "T0001";
    double lat = 39.9042;
    double lng = 116.4074;
    std::vector<std::string> codes;
    std::string time = "2024-05-01";
};

// Builds the fields the client encodes; the "codes" key is added only when there are codes, which
// jsonByHand also does, so an empty upload gives the same bytes on both sides.
QJsonObject fieldsOf(const Upload &upload) {
    QJsonArray codes;
    for (const std::string &code : upload.codes)
        codes.append(QJsonObject{{"code", QString::fromStdString(code)},
                                 {"time", QString::fromStdString(upload.time)}});
    QJsonObject fields{{"userId", QString::fromStdString(upload.userId)},
                       {"terminalCode", QString::fromStdString(upload.terminalCode)},
                       {"lat", upload.lat},
                       {"lng", upload.lng}};
    if (!upload.codes.empty())
        fields.insert("codes", codes);
    return fields;
}

// Adds codes until the client's compact JSON reaches at least the requested size, so the result
// can overshoot by up to one entry. Each code is its index zero-padded to 20 digits, so every
// entry has the same length.
Upload uploadOfSize(int bytes) {
    Upload upload;
    while (RequestEnvelope::jsonText(fieldsOf(upload)).size() < bytes) {
        char code[21];
        std::snprintf(code, sizeof code, "%020zu", upload.codes.size());
        upload.codes.emplace_back(code);
    }
    return upload;
}

// std::to_chars gives the shortest text that reads back to the same double, e.g. 39.9042 becomes
// "39.9042"; the equality check in main depends on this matching the client's number text.
void appendNumber(std::string &out, double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, end);
}

// The compact JSON, keys in the order QJsonObject keeps them (sorted); the texts need no escaping.
std::string jsonByHand(const Upload &upload) {
    std::string out = "{";
    // Keys appear in sorted order: codes, lat, lng, terminalCode, userId; inside each entry, code
    // comes before time.
    if (!upload.codes.empty()) {
        out += "\"codes\":[";
        for (size_t i = 0; i < upload.codes.size(); ++i) {
            // Every entry except the first is preceded by a comma.
            out += i ? ",{\"code\":\"" : "{\"code\":\"";
            out += upload.codes[i];
            out += "\",\"time\":\"";
            out += upload.time;
            out += "\"}";
        }
        out += "],";
    }
    out += "\"lat\":";
    appendNumber(out, upload.lat);
    out += ",\"lng\":";
    appendNumber(out, upload.lng);
    out += ",\"terminalCode\":\"" + upload.terminalCode + "\",\"userId\":\"" + upload.userId + "\"}";
    return out;
}

std::string bodyByHand(const Upload &upload) {
    const std::string json = jsonByHand(upload);
    const AppConfig &config = AppConfig::current();
    // Cipher block chaining (CBC) with the default padding adds 1 to 16 bytes, so json.size() + 16
    // always fits: for example, 100 bytes become 112 and 112 bytes become 128. The final block is
    // written just past the update's output.
    std::string cipher(json.size() + 16, '\0');
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int length = 0;
    int finalLength = 0;
    // The key and IV are read straight from the current config's byte arrays; AES-128 reads 16
    // bytes of each.
    EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr,
                       reinterpret_cast<const unsigned char *>(config.paramKey.constData()),
                       reinterpret_cast<const unsigned char *>(config.paramIV.constData()));
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(cipher.data()), &length,
                      reinterpret_cast<const unsigned char *>(json.data()), int(json.size()));
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(cipher.data()) + length, &finalLength);
    EVP_CIPHER_CTX_free(ctx);
    // Cuts the buffer down to the bytes actually written.
    cipher.resize(size_t(length + finalLength));

    // Base64 needs 4 characters per started group of 3 bytes, plus 1 for the terminating NUL that
    // EVP_EncodeBlock writes. For example, 112 bytes need 4 × 38 + 1 = 153. The resize keeps only
    // the returned count, which drops the NUL. No line breaks are inserted.
    std::string base64(4 * ((cipher.size() + 2) / 3) + 1, '\0');
    base64.resize(
        size_t(EVP_EncodeBlock(reinterpret_cast<unsigned char *>(base64.data()),
                               reinterpret_cast<const unsigned char *>(cipher.data()), int(cipher.size()))));

    static const char hex[] = "0123456789ABCDEF";
    std::string body = "parm=";
    // Worst case: every character becomes three.
    body.reserve(body.size() + base64.size() * 3);
    // Only unreserved characters pass through unchanged. Of Base64's other characters, '+', '/'
    // and '=' become %2B, %2F and %3D.
    for (const unsigned char c : base64) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            body += char(c);
        } else {
            body += '%';
            body += hex[c >> 4];
            body += hex[c & 15];
        }
    }
    return body;
}

const int Sizes[] = {100, 1024, 100 * 1024};

std::string runName(const char *side, int size) {
    return std::string(side) + "/" + std::to_string(size);
}

} // namespace

int main(int argc, char **argv) {
    // The benchmarks are registered before Initialize. Each lambda holds its own copy of the
    // upload. The client side builds its fields outside the timed loop, while the hand-written
    // side builds its JSON inside the loop.
    for (int size : Sizes) {
        const Upload upload = uploadOfSize(size);
        benchmark::RegisterBenchmark(runName("client", size).c_str(), [upload](benchmark::State &state) {
            const QJsonObject fields = fieldsOf(upload);
            for (auto _ : state)
                benchmark::DoNotOptimize(RequestEnvelope::formBody(fields));
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(runName("by hand", size).c_str(), [upload](benchmark::State &state) {
            for (auto _ : state)
                benchmark::DoNotOptimize(bodyByHand(upload));
        })->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    BenchReport report("bench_envelope");
    for (int size : Sizes) {
        const Upload upload = uploadOfSize(size);
        // The bodies are compared once per size before any timing, so a mismatch is reported even
        // if the timings look good.
        report.check("same body as by hand, " + std::to_string(size) + " B of fields",
                     RequestEnvelope::formBody(fieldsOf(upload)).toStdString() == bodyByHand(upload));
    }
    // The report takes in the results under the names made by runName, which the lookups below use
    // again.
    benchmark::RunSpecifiedBenchmarks(&report);
    for (int size : Sizes) {
        const double client = report.nanoseconds(runName("client", size));
        const double byHand = report.nanoseconds(runName("by hand", size));
        const std::string name = "envelope of " + std::to_string(size) + " B";
        report.figure(name + " client", client / 1000, "us");
        // The ratio is reported only when both times are positive.
        if (client > 0 && byHand > 0)
            report.figure(name + " vs by hand", client / byHand, "x");
    }
    benchmark::Shutdown();
    return report.finish();
}
