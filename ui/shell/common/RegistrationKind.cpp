/*
 * Holds the one table of the six terminal kinds that can register, plus the lookups over it. all
 * builds the list once. forCode, forButton and forTerminalKind each scan it in order and return
 * the first matching entry or null. segueFor picks the form screen. Each entry's values follow
 * RegistrationKind's member order, so the table has to change together with the struct.
 */
#include "RegistrationKind.h"

const QList<RegistrationKind> &RegistrationKinds::all() {
    using B = RegistrationBranch;
    using C = RegistrationCode;
    using F = RegistrationFormKind;
    using T = TerminalKind;
    // These locals only feed the first build of the static list; on later calls they are created
    // again, but the list's initializer does not run again.
    const QString licence = QStringLiteral("营业执照号");
    const QString practice = QStringLiteral("医疗机构执业许可证号");
    // The list is a function-local static that is never modified, so the pointers returned by the
    // lookups stay valid. Each branch has three entries with buttons 1 to 3, so forButton(Medical,
    // 2), for example, gives the village health room, whose form is Second.
    static const QList<RegistrationKind> kinds{
        {C::ChainHeadquarters,
         QStringLiteral("连锁总部"),
         B::Drugstore,
         1,
         F::First,
         QStringLiteral("连锁总部注册"),
         QStringLiteral("/mt/chainStoreInsert"),
         T::ChainHeadquarters,
         QStringLiteral("to_ter1percentre_new"),
         QStringLiteral("* 连锁总部法人或负责人手机号:"),
         QStringLiteral("连锁总部法人或负责人手机号"),
         {},
         {},
         {},
         QStringLiteral("* 连锁总部标准名称:"),
         QStringLiteral("连锁总部标准名称"),
         QStringLiteral("* ") + licence,
         licence},
        {C::ChainStore,
         QStringLiteral("连锁门店"),
         B::Drugstore,
         2,
         F::Second,
         QStringLiteral("连锁门店注册"),
         QStringLiteral("/mt/chainDoorStoreInsert"),
         T::ChainStore,
         QStringLiteral("to_doorshop"),
         QStringLiteral("* 注册人手机号:"),
         {},
         QStringLiteral("* 所属连锁总部手机号:"),
         QStringLiteral("所属连锁总部手机号"),
         QStringLiteral("请输入正确的所属连锁总部手机号!"),
         QStringLiteral("* 药店名称:"),
         QStringLiteral("药店名称"),
         QStringLiteral("* ") + licence,
         licence},
        {C::SingleDrugstore,
         QStringLiteral("单体药店"),
         B::Drugstore,
         3,
         F::First,
         QStringLiteral("单体药店注册"),
         QStringLiteral("/mt/monomerStoreInsert"),
         T::SingleDrugstore,
         QStringLiteral("to_ter1percentre_new"),
         QStringLiteral("* 药店法人或负责人手机号:"),
         QStringLiteral("药店法人或负责人手机号"),
         {},
         {},
         {},
         QStringLiteral("* 药店名称:"),
         QStringLiteral("药店名称"),
         QStringLiteral("* ") + licence,
         licence},
        {C::TownshipHealthCentre,
         QStringLiteral("乡镇卫生院"),
         B::Medical,
         1,
         F::First,
         QStringLiteral("乡镇卫生院注册"),
         QStringLiteral("/mt/townshipInsert"),
         T::TownshipHealthCentre,
         QStringLiteral("to_ter2percentre_new"),
         QStringLiteral("* 乡镇卫生院法人或负责人手机号:"),
         QStringLiteral("乡镇卫生院法人或负责人手机号"),
         {},
         {},
         {},
         QStringLiteral("* 乡镇卫生院标准名称:"),
         QStringLiteral("乡镇卫生院标准名称"),
         QStringLiteral("* ") + practice,
         practice},
        {C::VillageHealthRoom,
         QStringLiteral("乡镇一体化村卫生室"),
         B::Medical,
         2,
         F::Second,
         QStringLiteral("乡镇一体化村卫生室注册"),
         QStringLiteral("/mt/villageClinicInsert"),
         T::VillageHealthRoom,
         QStringLiteral("to_yitihua"),
         QStringLiteral("* 村卫生室负责人手机号:"),
         {},
         QStringLiteral("* 所属乡镇卫生院手机号:"),
         QStringLiteral("所属乡镇卫生院手机号"),
         QStringLiteral("请输入正确的所属乡镇卫生院手机号!"),
         QStringLiteral("* 村卫生室标准名称:"),
         QStringLiteral("村卫生室标准名称"),
         QStringLiteral("* ") + practice,
         practice},
        {C::OtherMedicalInstitution,
         QStringLiteral("其他医疗机构"),
         B::Medical,
         3,
         F::First,
         QStringLiteral("其他医疗机构注册"),
         QStringLiteral("/mt/otherStoreInsert"),
         T::OtherMedicalInstitution,
         QStringLiteral("to_ter2percentre_new"),
         QStringLiteral("* 医疗机构法人或负责人手机号:"),
         QStringLiteral("医疗机构法人或负责人手机号"),
         {},
         {},
         {},
         QStringLiteral("* 医疗机构标准名称:"),
         QStringLiteral("医疗机构标准名称"),
         QStringLiteral("* ") + practice,
         practice},
    };
    return kinds;
}

// The search compares registration codes, not terminal kinds: forCode(4) gives the chain
// headquarters, while forTerminalKind(4) gives the township health centre.
const RegistrationKind *RegistrationKinds::forCode(int code) {
    for (const RegistrationKind &kind : all()) {
        if (int(kind.code) == code)
            return &kind;
    }
    return nullptr;
}

// A button outside 1 to 3 matches no entry, so the result is null.
const RegistrationKind *RegistrationKinds::forButton(RegistrationBranch branch, int button) {
    for (const RegistrationKind &kind : all()) {
        if (kind.branch == branch && kind.button == button)
            return &kind;
    }
    return nullptr;
}

// Values 6 to 8 are not terminal kinds, so forTerminalKind(6) is null; 9 serves both as a code and
// as a terminal kind for other medical institutions.
const RegistrationKind *RegistrationKinds::forTerminalKind(int type) {
    for (const RegistrationKind &kind : all()) {
        if (int(kind.terminalKind) == type)
            return &kind;
    }
    return nullptr;
}

// Any form other than First gets the second form's segue.
QString RegistrationKinds::segueFor(RegistrationFormKind form) {
    return form == RegistrationFormKind::First ? QStringLiteral("to_registernew1")
                                               : QStringLiteral("to_registernew2");
}
