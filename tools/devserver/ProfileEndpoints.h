#pragma once

class DemoData;
class FakeBackend;

// The terminal record and its changes ("/mt/queryShopInfo", "/mt/psCode", "/mt/updateShopInfo",
// "/mt/fillShopInfo"), the required registration options, and the licence photo upload, whose files are
// kept and served back at the path the upload answers.
void installProfileEndpoints(FakeBackend &backend, DemoData &data);
