#include "PointsScenes.h"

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
    board.registerScene(QStringLiteral("IntegralRuleViewController"),
                        [] { return new IntegralRuleViewController(); });
    board.registerScene(QStringLiteral("CodeRecordViewController"),
                        [] { return new CodeRecordViewController(); });
}
