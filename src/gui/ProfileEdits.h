#pragma once
// Which settings edit shows each profile value: the one place that pairs the rows of the
// profile table with the edits of the settings window.

#include <iterator>

#include "core/Profile.h"
#include "ui_FrmSet.h"

namespace mizuka {

// ProfileEdits[i] is the edit of ProfileTable()[i].
inline constexpr QLineEdit* Ui::TForm2::*ProfileEdits[] = {
    &Ui::TForm2::zPostNum,       &Ui::TForm2::zTodoufu,    &Ui::TForm2::zKuOrShi,
    &Ui::TForm2::zMachi,         &Ui::TForm2::zManson,     &Ui::TForm2::zSeiname,
    &Ui::TForm2::zName, // 全角
    &Ui::TForm2::fPostNum,       &Ui::TForm2::fTodoufu,    &Ui::TForm2::fKuOrShi,
    &Ui::TForm2::fMachi,         &Ui::TForm2::fManson,     &Ui::TForm2::fSeiname,
    &Ui::TForm2::fName, // ふりがな
    &Ui::TForm2::kPostNum,       &Ui::TForm2::kTodoufu,    &Ui::TForm2::kKuOrShi,
    &Ui::TForm2::kMachi,         &Ui::TForm2::kManson,     &Ui::TForm2::kSeiname,
    &Ui::TForm2::kName, // ｶﾀｶﾅ
    &Ui::TForm2::cTelnumb,       &Ui::TForm2::cKeinumb,    &Ui::TForm2::cEmain1,
    &Ui::TForm2::cEmain2,        &Ui::TForm2::cUrl,        &Ui::TForm2::cOther,
    &Ui::TForm2::cPfile, // 連絡
    &Ui::TForm2::mPanynam,       &Ui::TForm2::mPostnam,    &Ui::TForm2::mSectnam,
    &Ui::TForm2::mTelnumb,       &Ui::TForm2::mFaxnumb,    &Ui::TForm2::mEmail,
    &Ui::TForm2::mUrl,                                     // 会社
    &Ui::TForm2::fRomajiSeiname, &Ui::TForm2::fRomajiName, // ローマ字, on the page ふりがな
};
static_assert(std::size(ProfileEdits) == ProfileRowCount);

} // namespace mizuka
