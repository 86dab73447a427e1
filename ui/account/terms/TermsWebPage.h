#pragma once

#include <QWebEnginePage>

// The page of the user terms: it shows the bundled document and nothing else, so a link in it never
// navigates away (to the network or anywhere on the device).
class TermsWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit TermsWebPage(QObject *parent = nullptr);

    static QUrl documentUrl();
    static bool isAllowed(const QUrl &url);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
};
