/*
 * Builds the variant for one kind, starting from the struct's defaults and the drug-corporation ID
 * field and caption names, then overriding only what that kind differs in.
 */
#include "TerminalCentreVariant.h"

TerminalCentreVariant TerminalCentreVariant::of(Kind kind) {
    TerminalCentreVariant variant;
    variant.kind = kind;
    variant.idFieldName = QStringLiteral("shopDrugCorporationField");
    variant.idLabelName = QStringLiteral("idCardNoLabel");
    // Drugstore and chain store keep the drug-corporation ID names, while health centre and
    // integration switch both to the corporation names. Only the chain store restricts ID
    // characters, only the drugstore retries after a failed load, and chain store and integration
    // move the progress bar and its text lower, to 25 and 50 instead of 15 and 40.
    switch (kind) {
    case Kind::Drugstore:
        variant.sceneId = QStringLiteral("TerPersonCentreViewController");
        variant.operateRow = true;
        variant.loadLogFormat = QStringLiteral("总店和单体药店终端信息=%1");
        variant.retryAfterLoadFailure = true;
        variant.loadErrorSeconds = 2.5;
        break;
    case Kind::ChainStore:
        variant.sceneId = QStringLiteral("TerDoorShopViewController");
        variant.superiorRows = true;
        variant.operateRow = true;
        variant.loadLogFormat = QStringLiteral("连锁门店=%1");
        variant.idCharactersRestricted = true;
        variant.progressBarY = 25;
        variant.progressTextY = 50;
        break;
    case Kind::HealthCentre:
        variant.sceneId = QStringLiteral("Ter2PersonCentreViewController");
        variant.rawIdLoad = true;
        variant.idFieldName = QStringLiteral("shopCorporationField");
        variant.idLabelName = QStringLiteral("shopCorporationLabel");
        variant.loadLogFormat = QStringLiteral("乡镇卫生院和医疗机构终端信息=%1");
        variant.uploadLogFormat = QStringLiteral("上传图片成功==%1");
        break;
    case Kind::Integration:
        variant.sceneId = QStringLiteral("TerIntegrationViewController");
        variant.superiorRows = true;
        variant.idFieldName = QStringLiteral("shopCorporationField");
        variant.idLabelName = QStringLiteral("shopCorporationLabel");
        variant.loadLogFormat = QStringLiteral("一体化=%1");
        // Integration reports the same title whether or not anything changed.
        variant.unchangedTitle = QStringLiteral("保存成功!");
        variant.savedTitle = QStringLiteral("保存成功!");
        variant.progressBarY = 25;
        variant.progressTextY = 50;
        break;
    }
    return variant;
}
