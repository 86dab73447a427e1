#include "PointsScenes.h"

#include "ui/points/centre/IntegralViewController.h"
#include "ui/points/records/CodeRecordViewController.h"
#include "ui/points/rules/IntegralRuleViewController.h"
#include "ui/points/scan/ScanCodeViewController.h"

#include "platform/screens/Storyboard.h"
#include "ui/shell/PlaceholderViewController.h"

namespace {
// A stand-in for a scene whose screen is not built yet; a real registration made earlier is kept.
void registerPlaceholder(Storyboard &board, const QString &sceneId, const QString &title) {
    if (!board.hasScene(sceneId))
        board.registerScene(sceneId, [title] { return new PlaceholderViewController(title); });
}
} // namespace

void registerPointsScenes() {
    Storyboard &board = Storyboard::main();
    board.registerScene(QStringLiteral("scancodesid"), [] { return new ScanCodeViewController(); });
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
    const struct {
        const char *segue;
        const char *scene;
        const char *title;
    } chainTargets[] = {
        {"doorDetail", "CheckDoorIntegerVC", "门店积分"},
        {"doorIntegeDetail", "GetDetailViewController", "归集明细"},
        {"postInteger", "GetIntergerViewController", "积分归集"},
        {"masterIntegerDetail", "DoorPostDetailVC", "归集明细"},
    };
    for (const auto &target : chainTargets) {
        registerPlaceholder(board, QString::fromLatin1(target.scene), QString::fromUtf8(target.title));
        board.registerSegue(QString::fromLatin1(target.segue), QString::fromLatin1(target.scene),
                            SegueKind::Push);
    }
    board.registerScene(QStringLiteral("IntegralRuleViewController"),
                        [] { return new IntegralRuleViewController(); });
    board.registerScene(QStringLiteral("CodeRecordViewController"),
                        [] { return new CodeRecordViewController(); });
}
