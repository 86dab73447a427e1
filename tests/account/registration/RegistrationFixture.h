#pragma once

#include "tests/support/launch/LaunchedApp.h"

#include <QPointer>

#include <memory>

class PickerView;
class QLineEdit;

// A registration under test: the application with its engine pointed at a fake back end, a login stand-in
// at the root of the window and the account scenes registered.
class RegistrationFixture {
public:
    RegistrationFixture();

    AppHarness &harness() const { return m_app->harness(); }
    FakeBackend &backend() const { return m_app->backend(); }
    ViewController *login() const { return m_login; }

    // Opens the registration stack over the login stand-in; its root is returned.
    ViewController *openRegistration();
    // Whether a stack is still presented over the login stand-in (after transitions end).
    bool registrationShows() const;
    // Waits until every request sent so far has had its reply handled (see AccountScreenFixture).
    bool waitForReplies(int timeoutMs = 15000) const;

    // Gives the field the focus (its picker shows), then picks the row with the given title.
    static bool pick(QLineEdit *field, PickerView *picker, const QString &title);
    static void focus(QLineEdit *field);

private:
    std::unique_ptr<LaunchedApp> m_app;
    QPointer<ViewController> m_login;
};
