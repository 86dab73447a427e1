#pragma once

#include "tests/support/backend/FakeBackend.h"

#include <QMap>
#include <QString>

class DemoData;

// The settings' pages: feedback (a form that "/mt/feedback/save" takes) and contact; the feedback given is
// kept for the run and listed on the feedback page.
void installSettingsEndpoints(FakeBackend &backend, DemoData &data);

// The "/mt/pageView" page for "feedback" or "contactus", from the decrypted page fields.
BackendReply settingsPage(const QString &path, const QMap<QString, QString> &fields, DemoData &data,
                          const RecordedRequest &request);
