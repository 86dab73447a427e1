#include "TermsDocument.h"

QUrl TermsDocument::url() {
    return QUrl(QStringLiteral("qrc:/provision/provision.html"));
}

bool TermsDocument::isAllowed(const QUrl &target) {
    // The document itself and its own anchors.
    return target.adjusted(QUrl::RemoveFragment) == url();
}
