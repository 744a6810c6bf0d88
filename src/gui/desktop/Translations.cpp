#include "gui/desktop/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace mizuka {

namespace {

// The toolkit's texts that the program's Japanese windows show and Qt's translations lack,
// in every locale, as the windows' own texts are.
class HouseTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override {
        if (qstrcmp(context, "QKeySequenceEdit") == 0 && qstrcmp(source, "Press shortcut") == 0)
            return QStringLiteral("キーを押してください");
        return {};
    }
};

} // namespace

void LoadToolkitTranslation() {
    QCoreApplication* app = QCoreApplication::instance();
    const QString name = QStringLiteral("qtbase");
    if (app == nullptr || app->findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* translator = new QTranslator(app);
    translator->setObjectName(name);
    if (translator->load(QLocale(), name, QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    QCoreApplication::installTranslator(new HouseTexts(app)); // asked first: installed last
}

} // namespace mizuka
