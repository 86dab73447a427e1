#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

struct MultipartPart {
    QString name;
    QString fileName; // empty for a text field
    QByteArray contentType;
    QByteArray data;
};

// Everything the fake back end saw of one request, decoded and checked.
struct RecordedRequest {
    enum class SignCheck {
        Absent,  // no "signHeader"
        Valid,   // decrypted, and "sign" matches the one recomputed from its own fields
        Invalid, // present but not decryptable, not JSON, or a wrong "sign"
    };
    enum class SignVariant { None, LoginSuccess, LoginBefore };

    QByteArray method;
    QString path; // without the query
    QString query;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    QMap<QString, QString> form;    // urlencoded body, decoded
    QString envelopeField;          // "parm", "param" or "parma" when one is present
    bool envelopeDecrypted = false; // the envelope decrypted to a JSON object
    QJsonObject fields;             // the decrypted request fields

    QJsonObject signHeader; // decrypted "signHeader"
    SignCheck signCheck = SignCheck::Absent;
    SignVariant signVariant = SignVariant::None;

    QList<MultipartPart> parts;
    QDateTime received;

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    bool signValid() const { return signCheck == SignCheck::Valid; }
};
