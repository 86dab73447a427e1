#pragma once

#include "tests/support/backend/FakeBackend.h"

#include <QMap>
#include <QString>

class DemoData;
struct DemoAccount;

// The back end's web pages: "/mt/pageView" (the signed POST whose values are each encrypted) answers the page
// its "path" names; the learning field's list and detail pages; the site's home page "/".
void installWebEndpoints(FakeBackend &backend, DemoData &data);

namespace WebPages {

// The values of a "/mt/pageView" body, decrypted: name=<Base64 cipher>&... (the cipher text is not
// percent-encoded, so the body is split by hand). A value that does not decrypt is left out.
QMap<QString, QString> pageViewFields(const BackendCrypto &crypto, const QByteArray &body);

// A phone-sized HTML page with the site's style; title and body are HTML (escape what is text).
BackendReply page(const QString &title, const QString &bodyHtml, int status = 200);
QString escaped(const QString &text);

} // namespace WebPages
