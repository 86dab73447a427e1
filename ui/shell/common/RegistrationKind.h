#pragma once

#include <QList>
#include <QString>

// The registration branch chosen on the entry screen.
enum class RegistrationBranch { Drugstore = 0, Medical = 1 };

// The registration kind code a terminal registration form works with. It is a code space of its own: the
// back end assigns the terminal kind when it accepts a registration, and the client never converts one
// into the other.
enum class RegistrationCode : int {
    ChainHeadquarters = 4,
    ChainStore = 5,
    SingleDrugstore = 6,
    TownshipHealthCentre = 7,
    VillageHealthRoom = 8,
    OtherMedicalInstitution = 9,
};

// The terminal kind the back end stores and returns at login ("type", "shopType").
enum class TerminalKind : int {
    SingleDrugstore = 1,
    ChainHeadquarters = 2,
    ChainStore = 3,
    TownshipHealthCentre = 4,
    VillageHealthRoom = 5,
    OtherMedicalInstitution = 9,
};

// Which of the two terminal forms serves a kind: the second names a superior terminal by its phone number.
enum class RegistrationFormKind { First, Second };

// One terminal kind that can register, with everything the entry screens and the forms show of it.
struct RegistrationKind {
    RegistrationCode code;
    QString caption; // as the personal centres show "shopType"
    RegistrationBranch branch;
    int button; // 1 to 3 on the kind-choice screen
    RegistrationFormKind form;
    QString title;
    QString path; // the registration request
    TerminalKind terminalKind;
    QString personalCentreSegue;

    // The form's texts.
    QString telLabel;
    QString telPlaceholder; // empty: the second form leaves the field's own placeholder
    QString masterCodeLabel;
    QString masterCodePlaceholder;
    QString masterCodeAlert; // a superior phone that is not 11 characters long
    QString terminalName;
    QString terminalNamePlaceholder;
    QString licenceNumber;
    QString licenceNumberPlaceholder;
};

// The one table of terminal kinds: the registration screens, the home page's personal-centre tile and the
// personal centres' kind caption all read it.
class RegistrationKinds {
public:
    static const QList<RegistrationKind> &all();
    // Null for a code that is not a registration kind code.
    static const RegistrationKind *forCode(int code);
    // The kind behind a button of the kind-choice screen; null outside 1 to 3.
    static const RegistrationKind *forButton(RegistrationBranch branch, int button);
    // The kind the back end stores as "type" ("shopType"); null for a value that is not a terminal kind.
    static const RegistrationKind *forTerminalKind(int type);
    // The segue that opens the form of a kind on the kind-choice screen.
    static QString segueFor(RegistrationFormKind form);
};
