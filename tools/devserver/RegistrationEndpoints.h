#pragma once

class DemoData;
class FakeBackend;

// Registration: the SMS code "/mt/smsCode" (the code is printed, as if sent, and accepted once), the six
// terminal registration paths and the shop assistant's, the franchisees of an area
// "/mt/getFranchiseesByArea" and the province check "/mt/isFranchieseesRace". Registered phones can log in.
void installRegistrationEndpoints(FakeBackend &backend, DemoData &data);
