#pragma once

class DemoData;
class FakeBackend;

// The forgotten-password code and reset, the login-password and exchange-password changes.
void installPasswordEndpoints(FakeBackend &backend, DemoData &data);
