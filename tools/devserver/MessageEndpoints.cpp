/*
 * Serves each demo notice from 1 to DemoMessages::noticeCount() as a plain HTML page with status
 * 200 at that notice's path.
 */
#include "MessageEndpoints.h"

#include "DemoMessages.h"

#include "tests/support/backend/FakeBackend.h"

void installMessageEndpoints(FakeBackend &backend) {
    for (int number = 1; number <= DemoMessages::noticeCount(); ++number) {
        backend.setReply(
            DemoMessages::noticePath(number),
            BackendReply::raw(200, DemoMessages::noticePage(number), "text/html; charset=utf-8"));
    }
}
