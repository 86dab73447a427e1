#pragma once

class DemoData;
class FakeBackend;

// "/mt/mobileLogin" and the version check "/mt/updateBySet".
void installLoginEndpoints(FakeBackend &backend, const DemoData &data);
