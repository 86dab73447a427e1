/*
 * Installs the development back end's terminal profile handlers on a FakeBackend. Each seeded
 * account that names a licence path gets a drawn picture at that path, and each uploaded photo is
 * re-encoded as PNG and served at a new path. A shared set of served paths links the upload
 * handler to the update and fill handlers, which only accept a licence path found in that set. The
 * query handler builds its record from the account, its franchisee, the details object DemoData
 * keeps for it and the first account of the superior kind. Update and fill write into that same
 * account and details object, so a later query reflects them.
 */
#include "ProfileEndpoints.h"

#include "DemoData.h"
#include "EndpointHelpers.h"

#include "core/LegacyNumber.h"
#include "tests/support/backend/FakeBackend.h"

#include <QBuffer>
#include <QDebug>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QSet>

#include <memory>

using namespace EndpointHelpers;

namespace {

// Counter shared through a shared_ptr by the upload handler; it is incremented before use, so
// stored files are named u1.png, u2.png and so on, and no path repeats while the server runs.
struct ProfileState {
    int uploads = 0;
};

QByteArray pngOf(const QImage &image) {
    QByteArray data;
    QBuffer buffer(&data);
    // The buffer writes straight into data, so the returned array holds whatever save produced.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// A stand-in licence: a framed page with a seal and lines where the text would be.
QByteArray demoLicence(quint32 seed) {
    // The drawing depends only on the seed, so the same user id always yields the same picture.
    QImage image(600, 420, QImage::Format_RGB32);
    image.fill(QColor(250, 246, 232));
    QPainter painter(&image);
    painter.setPen(QPen(QColor(170, 40, 40), 8));
    painter.drawRect(12, 12, 576, 396);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(60, 60, 60));
    for (int line = 0; line < 7; ++line)
        painter.drawRect(60, 80 + line * 40, 260 + int((seed >> line) % 5) * 30, 10);
    painter.setBrush(QColor(200, 30, 30, 200));
    painter.drawEllipse(QPoint(470, 300), 70, 70);
    // Painting is ended before the image is read for encoding.
    painter.end();
    return pngOf(image);
}

QJsonObject queriedShopRecord(const DemoData &data, const DemoAccount &account, const QJsonObject &details) {
    const DemoFranchisee *franchisee = data.findFranchisee(account.franchiseeId);
    // The region is sent as one string, joining province, city and county names with no separator.
    QJsonObject record{
        {QStringLiteral("id"), account.userId},
        {QStringLiteral("uniqueId"), account.uniqueId},
        {QStringLiteral("shopType"), account.type},
        {QStringLiteral("shopName"), account.name},
        {QStringLiteral("registZone"), account.province + account.city + account.county},
        {QStringLiteral("shopAddress"), account.address},
        {QStringLiteral("licenceImg"), account.licenceImg},
        {QStringLiteral("franchiseesId"), account.franchiseeId},
        {QStringLiteral("realname"), franchisee ? franchisee->realname : QString()},
    };
    // Stored details go in after the account fields, so a detail with the same key as an account
    // field replaces it in the reply.
    for (auto it = details.begin(); it != details.end(); ++it)
        record.insert(it.key(), it.value());
    // A chain store names its headquarters, a village health room its township health centre.
    const QString superiorType = account.type == QLatin1String("3")   ? QStringLiteral("2")
                                 : account.type == QLatin1String("5") ? QStringLiteral("4")
                                                                      : QString();
    // The superior is the first terminal account (userType "2") of the needed kind in DemoData's
    // order, not matched by region or by master code. If the kind has no superior, or no such
    // account exists, the three terminal keys are left out.
    for (const DemoAccount &other : data.accounts()) {
        if (!superiorType.isEmpty() && other.userType == QLatin1String("2") && other.type == superiorType) {
            record.insert(QStringLiteral("terminalMobile"), other.phone);
            record.insert(QStringLiteral("terminalCode"), other.terminalCode);
            record.insert(QStringLiteral("terminalName"), other.name);
            break;
        }
    }
    return record;
}

// "/mt/queryShopInfo" comes either in the usual envelope or with the encrypted user id itself in "id".
std::optional<qint64> queriedUser(const BackendCrypto &crypto, const RecordedRequest &request) {
    // A request without a valid signature of the logged-in variant yields no user, and the handler
    // then replies with its failure.
    if (!request.signValid() || request.signVariant != RecordedRequest::SignVariant::LoginSuccess)
        return std::nullopt;
    // When the envelope was decrypted, "id" is read as plain text from the fields. Otherwise the
    // raw form value is decrypted here, and an empty decryption result counts as no user.
    if (request.envelopeDecrypted)
        return LegacyNumber::longLongValue(text(request, QStringLiteral("id")));
    if (!request.form.contains(QStringLiteral("id")))
        return std::nullopt;
    const QByteArray plain = crypto.decrypt(request.form.value(QStringLiteral("id")));
    if (plain.isEmpty())
        return std::nullopt;
    return LegacyNumber::longLongValue(QString::fromUtf8(plain));
}

// Only a photo this back end stores may stand in a record.
bool validLicencePath(const QString &path, const QSet<QString> &served) {
    // An empty path is never valid, so a caller that lets the photo be omitted must test for
    // emptiness before calling this.
    return !path.isEmpty() && served.contains(path);
}

} // namespace

void installProfileEndpoints(FakeBackend &backend, DemoData &data) {
    // Both shared_ptrs are captured by the handlers, which keeps the counter and the served set
    // alive while any copy of those handlers exists.
    auto state = std::make_shared<ProfileState>();
    auto served = std::make_shared<QSet<QString>>();
    // The lambdas hold this raw pointer and a reference to data, so both the backend and data must
    // outlive every handler installed here.
    FakeBackend *server = &backend;

    // Records the path as valid for licence fields and installs a handler answering with the PNG
    // bytes captured in it.
    auto serveImage = [server, served](const QString &path, const QByteArray &png) {
        served->insert(path);
        server->setHandler(path, [png, path](const RecordedRequest &) {
            qInfo().noquote() << QStringLiteral("%1 200 image").arg(path);
            return BackendReply::raw(200, png, "image/png");
        });
    };
    // Seeded licence paths are served from the start, so records that already name one pass the
    // licence check without any upload.
    for (const DemoAccount &account : data.accounts()) {
        if (!account.licenceImg.isEmpty())
            serveImage(account.licenceImg, demoLicence(quint32(account.userId)));
    }

    backend.setHandler(
        QStringLiteral("/primaryRigisterController/checkRequiredOptions"), [](const RecordedRequest &) {
            const QJsonArray options{
                QJsonObject{{QStringLiteral("dicName"), QStringLiteral("identity_terminal")},
                            {QStringLiteral("dicValue"), QStringLiteral("0")}},
                QJsonObject{{QStringLiteral("dicName"), QStringLiteral("identity_person")},
                            {QStringLiteral("dicValue"), QStringLiteral("0")}}};
            // The options array is sent as compact JSON text inside "msg", not as a nested array.
            return success(
                QJsonObject{{QStringLiteral("msg"),
                             QString::fromUtf8(QJsonDocument(options).toJson(QJsonDocument::Compact))}});
        });

    // The photo is kept and served back at the path the reply names.
    backend.setHandler(
        QStringLiteral("/mt/fileUpload"), [server, state, serveImage](const RecordedRequest &request) {
            // Only parts named licenceFileName are considered. The first such part decides the
            // result: if it does not decode as an image, the loop stops and the upload fails
            // without looking at later parts.
            for (const MultipartPart &part : request.parts) {
                if (part.name != QLatin1String("licenceFileName"))
                    continue;
                const QImage image = QImage::fromData(part.data);
                if (image.isNull())
                    break;
                // The counter grows only for a decodable image, so failed uploads use up no
                // number.
                const QString path = QStringLiteral("/upload/licence/u%1.png").arg(++state->uploads);
                // Re-encoding means any format QImage can read is served back as image/png.
                const QByteArray png = pngOf(image);
                // Registered after this request is answered (the handler table is in use now).
                QMetaObject::invokeMethod(
                    server, [serveImage, path, png] { serveImage(path, png); }, Qt::QueuedConnection);
                qInfo().noquote() << QStringLiteral("/mt/fileUpload 200 stored %1").arg(path);
                return success(QJsonObject{{QStringLiteral("msg"), path}});
            }
            qInfo("/mt/fileUpload 200 fail");
            return fail(QStringLiteral("上传文件不是图片"));
        });

    backend.setHandler(QStringLiteral("/mt/queryShopInfo"), [&data, server](const RecordedRequest &request) {
        // A missing or undecryptable id gets the same failure reply as an unknown account.
        const std::optional<qint64> userId = queriedUser(server->crypto(), request);
        const DemoAccount *account = userId ? data.findById(*userId) : nullptr;
        // Only terminal accounts (userType "2") have a shop record, so a shop assistant's id fails
        // too.
        if (!account || account->userType != QLatin1String("2")) {
            qInfo("/mt/queryShopInfo 200 fail");
            return fail(QStringLiteral("终端信息不存在"));
        }
        qInfo("/mt/queryShopInfo 200 record");
        const DemoFranchisee *franchisee = data.findFranchisee(account->franchiseeId);
        // The reply is a bare object, not the success envelope. "race" is "close" when the
        // franchisee id resolves to a known franchisee and "open" otherwise.
        return BackendReply::json(QJsonObject{
            {QStringLiteral("result"), queriedShopRecord(data, *account, data.shopDetails(*account))},
            {QStringLiteral("race"), franchisee ? QStringLiteral("close") : QStringLiteral("open")},
            {QStringLiteral("msg"), QString()}});
    });

    backend.setHandler(
        QStringLiteral("/mt/psCode"),
        signedEndpointFailing(afterLogin(), [&data](const RecordedRequest &request) {
            const QString phone = text(request, QStringLiteral("phone"));
            // Only the length, eleven, and the leading 1 are checked here; the update handler
            // later compares the code stored in data.smsCodes under this phone.
            if (phone.size() != 11 || !phone.startsWith(QLatin1Char('1')))
                return fail(QStringLiteral("手机号不正确!"));
            data.issueSmsCode(phone);
            return success(QJsonObject{{QStringLiteral("msg"), QStringLiteral("验证码已发送")}});
        }));

    backend.setHandler(QStringLiteral("/mt/updateShopInfo"),
                       signedEndpointFailing(afterLogin(), [&data, served](const RecordedRequest &request) {
                           // The id comes as plain text from the request fields, unlike the query
                           // handler's encrypted form.
                           DemoAccount *account = data.findById(
                               LegacyNumber::longLongValue(text(request, QStringLiteral("id"))));
                           if (!account || account->userType != QLatin1String("2"))
                               return fail(QStringLiteral("终端信息不存在"));
                           // The code went to the phone the form names.
                           const QString phone = text(request, QStringLiteral("entityMobile"));
                           const QString code = text(request, QStringLiteral("checkCode"));
                           if (code.isEmpty() || data.smsCodes.value(phone) != code)
                               return fail(QStringLiteral("验证码错误!"));
                           // The code is used up as soon as it matches, before the licence check,
                           // so a request that then fails on its photo needs a new code.
                           data.smsCodes.remove(phone);
                           const QString image = text(request, QStringLiteral("licenceImg"));
                           // An empty licenceImg is allowed here and clears the account's stored
                           // licence path further down.
                           if (!image.isEmpty() && !validLicencePath(image, *served))
                               return fail(QStringLiteral("营业执照照片不存在,请重新上传"));
                           QJsonObject &details = data.shopDetails(*account);
                           // Only keys present in the request are overwritten; absent keys keep
                           // their earlier values in details.
                           for (const char *key : {"entityMobile", "licence", "taxId", "orgCode",
                                                   "businessLicence", "legalEntity", "entityIdentity"}) {
                               if (request.fields.contains(QLatin1String(key)))
                                   details.insert(QLatin1String(key), text(request, QLatin1String(key)));
                           }
                           // Name and address are written unconditionally, taking whatever text()
                           // gives for a missing field.
                           account->name = text(request, QStringLiteral("shopName"));
                           account->address = text(request, QStringLiteral("shopAddress"));
                           account->licenceImg = image;
                           return success(QJsonObject{{QStringLiteral("msg"), QStringLiteral("修改成功")}});
                       }));

    backend.setHandler(
        QStringLiteral("/mt/fillShopInfo"),
        signedEndpointFailing(beforeLogin(), [&data, served](const RecordedRequest &request) {
            DemoAccount *account =
                data.findById(LegacyNumber::longLongValue(text(request, QStringLiteral("id"))));
            if (!account || account->userType != QLatin1String("2"))
                return fail(QStringLiteral("终端信息不存在"));
            const QString image = text(request, QStringLiteral("licenceImg"));
            if (!validLicencePath(image, *served))
                return fail(QStringLiteral("请上传营业执照照片"));
            QJsonObject &details = data.shopDetails(*account);
            for (const char *key : {"taxId", "businessLicence", "entityIdentity", "monopolizeManager"}) {
                if (request.fields.contains(QLatin1String(key)))
                    details.insert(QLatin1String(key), text(request, QLatin1String(key)));
            }
            account->address = text(request, QStringLiteral("shopAddress"));
            account->licenceImg = image;
            // Clears the incomplete state that registration set for the terminal.
            account->detailsComplete = true;
            return success(QJsonObject{{QStringLiteral("msg"), QStringLiteral("信息补全成功")}});
        }));
}
