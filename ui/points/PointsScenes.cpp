/*
 * Fills the main storyboard with the points screens. Each scene name is bound to a factory that
 * creates a new controller, and each segue name to a target scene shown by a push. A segue only
 * names its target, so the order here registers several segues before their scenes. One target,
 * SettingTableViewController, is not registered in this function at all.
 */
#include "PointsScenes.h"

#include "ui/points/centre/IntegralViewController.h"
#include "ui/points/chain/ChainIntegerDetailVC.h"
#include "ui/points/chain/CheckDoorIntegerVC.h"
#include "ui/points/chain/DoorPostDetailVC.h"
#include "ui/points/chain/GetDetailViewController.h"
#include "ui/points/chain/GetIntergerViewController.h"
#include "ui/points/mall/IntegralShopViewController.h"
#include "ui/points/records/CodeRecordViewController.h"
#include "ui/points/rules/IntegralRuleViewController.h"
#include "ui/points/scan/ScanCodeViewController.h"

#include "platform/screens/Storyboard.h"

// Most scene names match the class they build, but the scan screen is registered as "scancodesid".
void registerPointsScenes() {
    Storyboard &board = Storyboard::main();
    board.registerScene(QStringLiteral("IntegralShopViewController"),
                        [] { return new IntegralShopViewController(); });
    board.registerSegue(QStringLiteral("to_integralshop"), QStringLiteral("IntegralShopViewController"),
                        SegueKind::Push);
    board.registerScene(QStringLiteral("scancodesid"), [] { return new ScanCodeViewController(); });
    // The targets of these three segues are registered further down, or, for scan_to_set, not in
    // this function.
    board.registerSegue(QStringLiteral("to_rule"), QStringLiteral("IntegralRuleViewController"),
                        SegueKind::Push);
    board.registerSegue(QStringLiteral("to_coderecord"), QStringLiteral("CodeRecordViewController"),
                        SegueKind::Push);
    board.registerSegue(QStringLiteral("scan_to_set"), QStringLiteral("SettingTableViewController"),
                        SegueKind::Push);
    board.registerScene(QStringLiteral("IntegralViewController"),
                        [] { return new IntegralViewController(); });
    board.registerSegue(QStringLiteral("to_intergral"), QStringLiteral("IntegralViewController"),
                        SegueKind::Push);
    // The chain screens of the points centre.
    board.registerScene(QStringLiteral("CheckDoorIntegerVC"), [] { return new CheckDoorIntegerVC(); });
    board.registerScene(QStringLiteral("ChainIntegerDetailVC"), [] { return new ChainIntegerDetailVC(); });
    board.registerScene(QStringLiteral("GetDetailViewController"),
                        [] { return new GetDetailViewController(); });
    board.registerScene(QStringLiteral("GetIntergerViewController"),
                        [] { return new GetIntergerViewController(); });
    board.registerScene(QStringLiteral("DoorPostDetailVC"), [] { return new DoorPostDetailVC(); });
    // Each pair is a segue name and its target scene, all targets being the five scenes registered
    // just above.
    const std::pair<const char *, const char *> chainSegues[] = {
        {"doorDetail", "CheckDoorIntegerVC"},
        {"to_detail", "ChainIntegerDetailVC"},
        {"doorIntegeDetail", "GetDetailViewController"},
        {"postInteger", "GetIntergerViewController"},
        {"masterIntegerDetail", "DoorPostDetailVC"},
    };
    // fromLatin1 is enough because every name in the table is plain ASCII.
    for (const auto &[segue, scene] : chainSegues)
        board.registerSegue(QString::fromLatin1(segue), QString::fromLatin1(scene), SegueKind::Push);
    board.registerScene(QStringLiteral("IntegralRuleViewController"),
                        [] { return new IntegralRuleViewController(); });
    board.registerScene(QStringLiteral("CodeRecordViewController"),
                        [] { return new CodeRecordViewController(); });
}

// Of the points screens, only the shop controller's command scheme is set up at this stage.
void preparePointsBeforeApplication() {
    IntegralShopViewController::registerCommandScheme();
}
