#pragma once

class FakeBackend;

// The notice pages that the demo push messages link to ("/mt/notice/<n>.html", plain GET).
void installMessageEndpoints(FakeBackend &backend);
