#pragma once

class DemoData;
class FakeBackend;

// The shop assistant's personal centre: the record "/mt/getSellerInfo", the code for a change of details
// "/mt/psCode", the change "/mt/updateSellerInfo" and the change of store "/mt/exchangeShop" (visible at the
// next login).
void installAssistantEndpoints(FakeBackend &backend, DemoData &data);
