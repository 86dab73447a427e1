#pragma once

#include <QString>

// What sets the four terminal personal centres apart; everything else they share.
struct TerminalCentreVariant {
    enum class Kind { Drugstore, ChainStore, HealthCentre, Integration };

    Kind kind = Kind::Drugstore;
    QString sceneId;           // the class name the storyboard knows the centre by
    bool superiorRows = false; // the superior terminal's phone, code and name
    bool operateRow = false;   // the operating licence number ("businessLicence")
    bool rawIdLoad = false;    // the load sends the encrypted user id itself as the form field "id"
    QString idFieldName;       // object names of the ID number's field and caption
    QString idLabelName;
    QString loadLogFormat; // %1: what the log keeps of the record
    bool retryAfterLoadFailure = false;
    double loadErrorSeconds = 1.5;
    bool idCharactersRestricted = false; // digits and x, y, X, Y only
    QString unchangedTitle = QStringLiteral("保存成功");
    QString savedTitle = QStringLiteral("修改成功!");
    QString uploadLogFormat = QStringLiteral("上传图片成功:%1");
    int progressBarY = 15;
    int progressTextY = 40;

    static TerminalCentreVariant of(Kind kind);
};
