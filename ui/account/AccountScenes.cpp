/*
 * Registers every account scene in the main storyboard as a factory that builds a new controller
 * on each instantiation, and links scenes with named segues that either push onto the current
 * navigation stack or present a new one. A segue refers to its target only by identifier string,
 * so that string must match a registered scene exactly. The terminal centre scenes are not listed
 * by name: a loop builds one per kind from its variant. This must run before any of these
 * identifiers is instantiated or a segue to them is performed.
 */
#include "AccountScenes.h"

#include "ui/account/assistant/ChangeTerminalViewController.h"
#include "ui/account/assistant/PersonCentreViewController.h"
#include "ui/account/assistant/ShopAssistantViewController.h"
#include "ui/account/location/NewLoactionViewController.h"
#include "ui/account/passwords/ExChangePwdViewController.h"
#include "ui/account/passwords/ModifiPwdViewController.h"
#include "ui/account/passwords/ResetPasswordViewController.h"
#include "ui/account/registration/Drugstore_MedicalRegister1ViewController.h"
#include "ui/account/registration/Drugstore_MedicalRegister2ViewController.h"
#include "ui/account/registration/Register1NewViewController.h"
#include "ui/account/registration/Register2NewViewController.h"
#include "ui/account/terms/UserClauseViewController.h"
#include "ui/account/profiles/TerminalCentreViewController.h"
#include "ui/account/profiles/UserInfoViewController.h"

#include "platform/screens/Storyboard.h"

void registerAccountScenes() {
    // The shared main registry is the one the scene renderer and every segue look identifiers up
    // in.
    Storyboard &board = Storyboard::main();

    // Password forms and the store location; the settings screens open them.
    board.registerScene(QStringLiteral("resetpwd"), [] { return new ResetPasswordViewController(); });
    // The identifier is the class name here, while the reset form above is known as resetpwd, so
    // callers must use each string as registered.
    board.registerScene(QStringLiteral("ModifiPwdViewController"),
                        [] { return new ModifiPwdViewController(); });
    board.registerScene(QStringLiteral("ExChangePwdViewController"),
                        [] { return new ExChangePwdViewController(); });
    board.registerScene(QStringLiteral("NewLoactionViewController"),
                        [] { return new NewLoactionViewController(); });
    // Two segue names lead to the same password form, so a screen using either one reaches it.
    board.registerSegue(QStringLiteral("to_modifi"), QStringLiteral("ModifiPwdViewController"),
                        SegueKind::Push);
    board.registerSegue(QStringLiteral("to_modifi2"), QStringLiteral("ModifiPwdViewController"),
                        SegueKind::Push);
    board.registerSegue(QStringLiteral("to_location"), QStringLiteral("NewLoactionViewController"),
                        SegueKind::Push);

    // Registration: a stack of its own, presented over the login screen.
    board.registerScene(QStringLiteral("registernew"), [] { return new Register1NewViewController(); });
    board.registerSegue(QStringLiteral("to_registernew"), QStringLiteral("registernew"), SegueKind::Present);
    board.registerScene(QStringLiteral("Register2NewViewController"),
                        [] { return new Register2NewViewController(); });
    board.registerSegue(QStringLiteral("to_register2new"), QStringLiteral("Register2NewViewController"),
                        SegueKind::Push);
    // Both registration steps use their class names as identifiers; the renderer's preparations in
    // main find them under these exact strings.
    board.registerScene(QStringLiteral("Drugstore_MedicalRegister1ViewController"),
                        [] { return new Drugstore_MedicalRegister1ViewController(); });
    board.registerSegue(QStringLiteral("to_registernew1"),
                        QStringLiteral("Drugstore_MedicalRegister1ViewController"), SegueKind::Push);
    board.registerScene(QStringLiteral("Drugstore_MedicalRegister2ViewController"),
                        [] { return new Drugstore_MedicalRegister2ViewController(); });
    board.registerSegue(QStringLiteral("to_registernew2"),
                        QStringLiteral("Drugstore_MedicalRegister2ViewController"), SegueKind::Push);

    // Registered with a push segue like the other forms, so it opens on the stack of the screen
    // that performs to_shopassistant.
    board.registerScene(QStringLiteral("ShopAssistantViewController"),
                        [] { return new ShopAssistantViewController(); });
    board.registerSegue(QStringLiteral("to_shopassistant"), QStringLiteral("ShopAssistantViewController"),
                        SegueKind::Push);

    // A shop assistant's personal centre (the home page's tile) and the change of store.
    board.registerScene(QStringLiteral("PersonCentreViewController"),
                        [] { return new PersonCentreViewController(); });
    // Pushed, not presented: the centre stays on the home page's stack and its back button returns
    // there.
    board.registerSegue(QStringLiteral("to_percentre_new"), QStringLiteral("PersonCentreViewController"),
                        SegueKind::Push);
    board.registerScene(QStringLiteral("ChangeTerminalViewController"),
                        [] { return new ChangeTerminalViewController(); });
    // PersonCentreViewController's right bar button performs this segue, so the change of store is
    // pushed above the centre.
    board.registerSegue(QStringLiteral("to_changeshop_new"), QStringLiteral("ChangeTerminalViewController"),
                        SegueKind::Push);

    // The user terms: over the form that opens them, so that closing them returns to it untouched.
    board.registerScene(QStringLiteral("UserClauseViewController"),
                        [] { return new UserClauseViewController(); });
    board.registerSegue(QStringLiteral("to_clause"), QStringLiteral("UserClauseViewController"),
                        SegueKind::Present);

    // Details completion after login, and the personal centre of each terminal kind (the home page's segues).
    board.registerScene(QStringLiteral("userinfonew"), [] { return new UserInfoViewController(); });
    using Kind = TerminalCentreVariant::Kind;
    // Four kinds, one scene each; the scene identifier comes from TerminalCentreVariant::of, so it
    // is defined there and not in this file.
    for (Kind kind : {Kind::Drugstore, Kind::ChainStore, Kind::HealthCentre, Kind::Integration}) {
        const TerminalCentreVariant variant = TerminalCentreVariant::of(kind);
        // The variant is captured by value, so each factory keeps building the centre for its own
        // kind after the loop has ended.
        board.registerScene(variant.sceneId, [variant] { return new TerminalCentreViewController(variant); });
    }
}
