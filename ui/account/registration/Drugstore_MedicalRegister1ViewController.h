#pragma once

#include "TerminalRegistrationForm.h"

// The first terminal form: registration kind codes 4, 6, 7 and 9.
class Drugstore_MedicalRegister1ViewController : public TerminalRegistrationForm {
    Q_OBJECT
public:
    explicit Drugstore_MedicalRegister1ViewController(QWidget *parent = nullptr)
        : TerminalRegistrationForm(RegistrationFormKind::First, parent) {}
};
