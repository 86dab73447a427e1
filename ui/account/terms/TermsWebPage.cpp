/*
 * A web page that accepts navigation only to the bundled terms document, with or without a
 * fragment.
 */
#include "TermsWebPage.h"

TermsWebPage::TermsWebPage(QObject *parent)
    : QWebEnginePage(parent) {}

QUrl TermsWebPage::documentUrl() {
    return QUrl(QStringLiteral("qrc:/provision/provision.html"));
}

bool TermsWebPage::isAllowed(const QUrl &url) {
    // The document itself and its own anchors.
    return url.adjusted(QUrl::RemoveFragment) == documentUrl();
}

// The navigation type and frame are ignored; the URL alone decides.
bool TermsWebPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool) {
    return isAllowed(url);
}
