#pragma once

#include <QUrl>

// The user-terms document bundled with the app. Its page shows that document and nothing else, so a link in
// it never navigates away (to the network or anywhere on the device).
class TermsDocument {
public:
    static QUrl url();
    static bool isAllowed(const QUrl &url);
};
